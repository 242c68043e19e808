#include "app/EncoderLaunch.h"

#include <cstdint>

#include "app/RunState.h"
#include "app/Texts.h"
#include "platform/Failure.h"

namespace zorbant {
namespace {

// Debian's musepack-tools installs the encoder as "mpcenc".
std::vector<std::string> ProgramNames(const std::string& program) {
  if (program == kEncoderProgram) return {"mppenc.exe", "mppenc", "mpcenc"};
  return {program};
}

// How the encoder's window is shown: not at all.
constexpr std::uint16_t kHideWindow = 0;

ProcessLaunch LaunchOf(const TEncoderCommand& command) {
  ProcessLaunch launch;
  launch.arguments = command.Words();
  launch.plain_arguments = command.PlainWords();
  launch.program_names = ProgramNames(command.Program);
  launch.show_window = kHideWindow;
  return launch;
}

// "The encoder could not be started: looked for " the names, " in " where.
std::string EncoderNotStartedMessage(const std::vector<std::string>& names, const std::string& searched) {
  std::string message(kEncoderNotStarted);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) message += kNameSeparator;
    message += names[i];
  }
  if (!searched.empty()) {
    message += kLookedIn;
    message += searched;
  }
  return message;
}

}  // namespace

ProgramSearch FindEncoder(Env& env, const TEncoderCommand& command) {
  return env.FindProgram(LaunchOf(command));
}

std::string PassedOverLine(const ProgramSearch& search) {
  if (search.unusable_file.empty() || search.file.empty()) return std::string();
  return std::string(kEncoderFound) + search.unusable_file + std::string(kPassedOver) +
         EInOutError(search.unusable).what() + "; " + search.file + std::string(kRunsInstead);
}

void RunEncoder(Env& env, const TEncoderCommand& command, const std::string& encoder_file) {
  ProcessLaunch launch = LaunchOf(command);
  launch.program_file = encoder_file;
  const ProcessOutcome outcome = env.RunAndWait(launch);
  if (outcome.end_request != 0) throw TEndRequest{outcome.end_request};
  const std::string& file = outcome.program_file;
  const std::string about = file.empty() ? std::string() : std::string(kAboutFile) + file;
  if (outcome.command_line_limit != 0) {
    throw EFailure(std::string(kCommandLineIs) + std::to_string(outcome.command_line_length) +
                   std::string(kCharactersLong) +
                   std::to_string(outcome.command_line_length - outcome.command_line_limit) +
                   std::string(kMoreThanAllowed));
  }
  if (!outcome.start_failure.ok()) {
    throw EFailure(std::string(kEncoderFound) + file + std::string(kCannotBeStarted) +
                   EInOutError(outcome.start_failure).what());
  }
  if (!outcome.started) {
    throw EFailure(EncoderNotStartedMessage(outcome.looked_for, outcome.searched), outcome.where_to_get);
  }
  if (!outcome.wait_failure.ok()) {
    throw EFailure(std::string(kEncoderFound) + file + std::string(kEndNotWaitedFor) +
                   EInOutError(outcome.wait_failure).what());
  }
  // What it wrote is no finished track: it gets no tag.
  if (outcome.end_signal != 0) {
    std::string message = std::string(kEncoderEndedBySignal) + std::to_string(outcome.end_signal);
    const std::string name = env.SignalName(outcome.end_signal);
    if (!name.empty()) message += " (" + name + ")";
    throw EFailure(message + about);
  }
  if (outcome.exit_code != 0) throw EFailure(std::string(kEncoderFailed) + std::to_string(outcome.exit_code) + about);
}

}  // namespace zorbant
