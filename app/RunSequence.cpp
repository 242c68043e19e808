#include "app/RunSequence.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "app/ArgumentScan.h"
#include "app/EncoderNames.h"
#include "app/FailurePath.h"
#include "app/LeftOutItems.h"
#include "app/OutputInference.h"
#include "app/OutputAside.h"
#include "app/OwnEncoder.h"
#include "app/Report.h"
#include "app/RunAndWait.h"
#include "app/SourceTagMerge.h"
#include "app/StdoutTag.h"
#include "app/Texts.h"
#include "app/YearRule.h"

namespace zorbant {
namespace {

int Run(TRunState& state, Env& env, const std::vector<std::string>& arguments) {
  TReportChannel channel(env, state.ConsoleOk);
  // Empty arguments alone ask for nothing.
  if (std::all_of(arguments.begin(), arguments.end(), [](const std::string& a) { return a.empty(); })) {
    if (state.ConsoleOk) WriteUsage(channel);
    return 0;
  }

  if (arguments.size() == 1 && (arguments[0] == kVersionOption || arguments[0] == kHelpOption)) {
    const std::string text =
        arguments[0] == kHelpOption ? UsageText() : std::string(kBannerLine) + std::string(kLineEnd);
    if (state.ConsoleOk) env.WriteStdout(text);  // asked for, and nothing more to do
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
  if (has_log) OpenLogFile(state, arguments, channel, env);
  if (state.TagMode != 0) {
    if (const std::string line = DamagedSourceTagLine(state); !line.empty()) channel.WriteLine(line);
    WarnOfLeftOutItems(*state.Tag, state.LooseWords, channel);
  }
  if (state.Verbose && (state.ConsoleOk || has_log)) {
    state.EncoderFile = FindEncoder(env, state.EncoderCommand);
    WriteReport(state, channel);
  }
  // The encoder appends to the log after us.
  if (has_log) channel.Close();

  const bool to_stdout = state.OutputFile == "-";
  // Debian's mpcenc asks before it overwrites a file, and an encode that
  // fails half-way would destroy the previous rip.  It takes the last of two
  // names as its output whatever the extension, so the given name goes aside
  // too when it is that.
  const bool given_is_output = GivenNameIsOutput(state, env);
  std::optional<TOutputAside> aside, given_aside;
  if (!to_stdout) aside.emplace(env, state.OutputFile);
  if (given_is_output) given_aside.emplace(env, state.GivenOutputFile);
  // The given name counts as the encoder's output only when this run made it:
  // one that is there still may be the input.
  const bool given_is_new = !state.GivenOutputFile.empty() && !env.Exists(state.GivenOutputFile);
  // The aside that the new file replaces, and the one that comes back as the
  // encoder did not write its name.
  TOutputAside* replaced = aside ? &*aside : nullptr;
  TOutputAside* unused = given_aside ? &*given_aside : nullptr;
  try {
    RunEncoderOnNamesItTakes(env, state);

    std::string target = state.OutputFile;
    if (!to_stdout && given_is_new && env.Exists(state.GivenOutputFile)) {
      // The encoder wrote the name it was given: the inferred one is not its.
      target = state.GivenOutputFile;
      std::swap(replaced, unused);
    }
    if (unused != nullptr) unused->Restore();
    const bool tag_option = state.TagMode == 1 || state.TagMode == 2;
    if (!to_stdout && !env.Exists(target)) {
      // Nothing new to tag: the file under that name now would be the old one.
      if (tag_option) ThrowAbout(EInOutError(kFileNotFound), target);
      if (replaced != nullptr) replaced->Restore();
    }
    TApeTag& tag = *state.Tag;
    tag.SetVersionNumber(static_cast<float>(state.TagMode));
    if (tag_option) {
      // Musepack readers refuse a file that begins with a tag, so a source
      // tag that stood at the start of its file goes to the end of this one.
      tag.TagAtStart = false;
      if (to_stdout) {
        SendTagToStdout(tag, env, state.ConsoleOk);
      } else {
        AboutFile(target, [&] { tag.WriteToFile(target); });
      }
    }
  } catch (...) {
    if (aside) aside->Restore();
    if (given_aside) given_aside->Restore();
    throw;
  }
  // Only the aside of the file that was tagged goes: the other came back,
  // or stays aside where it could not.
  if (replaced != nullptr) replaced->Discard();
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
  } catch (const TEndRequest& end) {
    env.EndByRequest(end.request);
    return 1;
  } catch (const EFailure& failure) {
    return fail(failure.what());
  } catch (const std::bad_alloc&) {
    return fail(EOutOfMemory().what());
  } catch (const std::exception& failure) {
    return fail(failure.what());
  }
}

}  // namespace zorbant
