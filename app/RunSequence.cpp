#include "app/RunSequence.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "app/ArgumentScan.h"
#include "app/CoverFiles.h"
#include "app/EncoderNames.h"
#include "app/FailurePath.h"
#include "app/LeftOutItems.h"
#include "app/OutputInference.h"
#include "app/OutputAside.h"
#include "app/OwnEncoder.h"
#include "app/Report.h"
#include "app/EncoderLaunch.h"
#include "app/TagSources.h"
#include "app/StdoutTag.h"
#include "app/Texts.h"
#include "app/YearRule.h"

namespace zorbant {
namespace {

// Holds the requests to end the program (POSIX: signals) for as long as an
// old output is aside, so that it is back before the program ends.
class TEndRequestsHeld {
 public:
  explicit TEndRequestsHeld(Env& env) : env_(env) { env_.HoldEndRequests(); }
  ~TEndRequestsHeld() { env_.ReleaseEndRequests(); }
  TEndRequestsHeld(const TEndRequestsHeld&) = delete;
  TEndRequestsHeld& operator=(const TEndRequestsHeld&) = delete;

  // Ends the run by the request that came, if one did.
  void Check() const {
    if (const int request = env_.PendingEndRequest(); request != 0) throw TEndRequest{request};
  }

 private:
  Env& env_;
};

// "An earlier run left out.mpc.zorbant-old behind: ...", one line for all
// the asides of one file.
std::string EarlierAsidesLine(const TOutputAside& aside) {
  const std::vector<std::string>& earlier = aside.Earlier();
  std::string line(earlier.size() == 1 ? kEarlierRunLeft : kEarlierRunsLeft);
  line += earlier.front();
  if (earlier.size() > 1) line += " to " + earlier.back();
  line += kLeftBehind;
  line += aside.FileName();
  line += kRenameBackByHand;
  return line;
}

// The failure of a file the encoder did not make: why the system cannot
// open it (a folder that does not exist, a name it does not take), or
// simply that it is not there.
[[noreturn]] void ThrowNotMade(Env& env, const std::string& file, const std::string& name) {
  std::unique_ptr<File> opened;
  Status why = env.OpenExisting(file, FileAccess::kReadOnly, &opened);
  if (why.ok() || why.code() == kAccessDenied) why = Status::Error(kFileNotFound);
  ThrowAbout(EInOutError(why), name);
}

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
  TakeCoversFromFiles(state, env);
  MergeTagSources(state, env);
  FitCoversIntoTheTag(state, env);

  const bool has_log = state.LogArgIndex != -1;
  if (state.ConsoleOk) {
    WriteBanner(channel);
  } else {
    state.Verbose = state.Verbose && has_log;  // without a console, only into a log
  }
  if (has_log) OpenLogFile(state, arguments, channel, env);
  if (state.TagMode != 0) {
    if (const std::string line = DamagedSourceTagLine(state); !line.empty()) channel.WriteLine(line);
    WarnOfLeftOutCovers(state, channel);
    WarnOfLeftOutItems(*state.Tag, TKeylessItems{state.LooseWords, state.KeylessValues,
                                                 state.TagMode == 1 ? "--tags" : "--tags2"},
                       channel);
  }
  const ProgramSearch encoder = FindEncoder(env, EncoderCommandOf(state));
  state.EncoderFile = encoder.file;
  if (const std::string line = PassedOverLine(encoder); !line.empty()) channel.WriteLine(line);
  if (state.Verbose && (state.ConsoleOk || has_log)) WriteReport(state, channel);

  const bool to_stdout = state.OutputFile == "-";
  // Debian's mpcenc asks before it overwrites a file, and an encode that
  // fails half-way would destroy the previous rip.  It takes the last of two
  // names as its output whatever the extension, so the given name goes aside
  // too when it is that.  The inferred name is then the output only of an
  // encoder that infers it, as the stand-in of the tests does.
  const bool given_is_output = GivenNameIsOutput(state, env);
  const bool given_follows_input = GivenNameFollowsInput(state, env);
  const TEndRequestsHeld held(env);
  std::optional<TOutputAside> aside, given_aside;
  // The aside that the new file replaces, and the one that comes back as the
  // encoder did not write its name.
  TOutputAside* replaced = nullptr;
  TOutputAside* unused = nullptr;
  std::string target = state.OutputFile;
  bool encoded = false;
  try {
    if (!to_stdout) aside.emplace(env, state.OutputFile, !given_follows_input);
    if (given_is_output) given_aside.emplace(env, state.GivenOutputFile, true);
    replaced = aside ? &*aside : nullptr;
    unused = given_aside ? &*given_aside : nullptr;
    // The given name counts as the encoder's output only when this run made
    // it: one that is there still, not moved aside, may be the input.
    const bool given_is_new = !state.GivenOutputFile.empty() && !env.Exists(state.GivenOutputFile);
    for (const std::optional<TOutputAside>* found : {&aside, &given_aside}) {
      if (*found && !(*found)->Earlier().empty()) channel.WriteLine(EarlierAsidesLine(**found));
    }
    // The encoder appends to the log after us.
    if (has_log) channel.Close();
    held.Check();

    RunEncoderOnNamesItTakes(env, state);
    encoded = true;
    if (!to_stdout && given_is_new && env.Exists(state.GivenOutputFile)) {
      // The encoder wrote the name it was given: the inferred one is not its.
      target = state.GivenOutputFile;
      std::swap(replaced, unused);
    }
    if (unused != nullptr) unused->Restore();
    // A write to a link reaches the file it names.
    const std::string file = replaced != nullptr ? replaced->FileName() : target;
    const bool tag_option = state.TagMode == 1 || state.TagMode == 2;
    if (!to_stdout && !env.Exists(file)) {
      encoded = false;
      // Nothing new to tag: the file under that name now would be the old one.
      if (tag_option) ThrowNotMade(env, file, target);
      if (replaced != nullptr) replaced->Restore();
    }
    // Only a file the encoder wrote in this run has a tag of its own to keep:
    // one that stayed under the name, not moved aside, is an older rip.
    const bool written_now = replaced == nullptr || !replaced->Existed() || replaced->Moved();
    if (tag_option && !to_stdout && written_now) {
      const std::vector<std::string> lines = MergeEncoderTag(state, file, target, env);
      if (!lines.empty()) {
        channel.Reopen();
        for (const std::string& line : lines) channel.WriteLine(line);
        if (has_log) channel.Close();
      }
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
        AboutFile(target, [&] { tag.WriteToFile(file); });
      }
    }
    held.Check();
    // Only the aside of the file that was tagged goes: the other came back,
    // or stays aside where it could not.
    if (replaced != nullptr && replaced->SyncNew()) {
      held.Check();
      replaced->DropOld();
    }
  } catch (...) {
    // What became of the output, for the message.
    for (std::optional<TOutputAside>* moved : {&aside, &given_aside}) {
      if (!*moved || !(*moved)->Moved()) continue;
      const std::string kept = (*moved)->Aside();
      if ((*moved)->Restore()) {
        state.FailureOutcome.push_back(std::string(kThePrevious) + (*moved)->Name() + std::string(kWasPutBack));
      } else {
        state.FailureOutcome.push_back(std::string(kThePrevious) + (*moved)->Name() + std::string(kIsKeptAs) + kept);
      }
    }
    if (encoded && !to_stdout && state.FailureOutcome.empty()) {
      state.FailureOutcome.push_back(target + std::string(kEncodedNotTagged));
    }
    // A request to end outranks the failure it cut short.
    held.Check();
    throw;
  }
  held.Check();
  return 0;
}

}  // namespace

int RunProgram(Env& env, const std::vector<std::string>& arguments) {
  if (RefuseToRunAsOwnEncoder(env)) return 1;
  TRunState state;
  state.ConsoleOk = env.ProbeStdout();
  // Whatever failed, the run's state says where the message may go.
  auto fail = [&](const std::string& message) {
    return ReportFailure(env, TFailureTarget{state.ConsoleOk, state.OutputFile == "-"}, message,
                         state.FailureOutcome);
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
