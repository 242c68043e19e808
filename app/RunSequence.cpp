#include "app/RunSequence.h"

#include <new>

#include "app/ArgumentScan.h"
#include "app/FailurePath.h"
#include "app/LeftOutItems.h"
#include "app/OutputInference.h"
#include "app/OwnEncoder.h"
#include "app/Report.h"
#include "app/RunAndWait.h"
#include "app/SourceTagMerge.h"
#include "app/StdoutTag.h"
#include "app/YearRule.h"

namespace zorbant {
namespace {

int Run(TRunState& state, Env& env, const std::vector<std::string>& arguments) {
  TReportChannel channel(env, state.ConsoleOk);
  if (arguments.empty()) {
    if (state.ConsoleOk) WriteUsage(channel);
    return 0;
  }

  state.Tag = std::make_unique<TApeTag>(&env);
  ScanArguments(state, arguments);
  ApplyYearRule(*state.Tag, env);
  InferOutputFile(state);
  if (IsApeInput(state)) MergeSourceTag(state, env);

  const bool has_log = state.LogArgIndex != -1;
  if (state.ConsoleOk) {
    WriteBanner(channel);
  } else {
    state.Verbose = state.Verbose && has_log;  // without a console, only into a log
  }
  if (has_log) OpenLogFile(state, arguments, channel);
  if (state.TagMode != 0) WarnOfLeftOutItems(*state.Tag, channel);
  if (state.Verbose && (state.ConsoleOk || has_log)) {
    state.EncoderFile = FindEncoder(env, state.EncoderCommand);
    WriteReport(state, channel);
  }
  // The encoder appends to the log after us.
  if (has_log) channel.Close();

  RunEncoder(env, state.EncoderCommand, kHideWindow, state.EncoderFile);

  TApeTag& tag = *state.Tag;
  tag.SetVersionNumber(static_cast<float>(state.TagMode));
  if (state.TagMode == 1 || state.TagMode == 2) {
    // Musepack readers refuse a file that begins with a tag, so a source
    // tag that stood at the start of its file goes to the end of this one.
    tag.TagAtStart = false;
    if (state.OutputFile == "-") {
      SendTagToStdout(tag, env, state.ConsoleOk);
    } else {
      AboutFile(state.OutputFile, [&] { tag.WriteToFile(state.OutputFile); });
    }
  }
  return 0;
}

}  // namespace

int RunProgram(Env& env, const std::vector<std::string>& arguments) {
  if (RefuseToRunAsOwnEncoder(env)) return 1;
  TRunState state;
  state.ConsoleOk = env.ProbeStdout();
  // Whatever failed, the run's state says where the message may go.
  auto fail = [&](const std::string& message) {
    return ReportFailure(env, TFailureTarget{state.ConsoleOk, state.OutputFile == "-"}, message);
  };
  try {
    return Run(state, env, arguments);
  } catch (const EFailure& failure) {
    return fail(failure.what());
  } catch (const std::bad_alloc&) {
    return fail(EOutOfMemory().what());
  } catch (const std::exception& failure) {
    return fail(failure.what());
  }
}

}  // namespace zorbant
