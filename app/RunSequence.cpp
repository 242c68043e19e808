#include "app/RunSequence.h"

#include <algorithm>
#include <new>
#include <utility>

#include "app/ArgumentScan.h"
#include "app/CoverFiles.h"
#include "app/EncoderLaunch.h"
#include "app/EncoderNames.h"
#include "app/FailurePath.h"
#include "app/LeftOutItems.h"
#include "app/OutputInference.h"
#include "app/OwnEncoder.h"
#include "app/ReRip.h"
#include "app/Report.h"
#include "app/StdoutTag.h"
#include "app/TagSources.h"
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

// The failure of a file the encoder did not make: why the system cannot
// open it (a folder that does not exist, a name it does not take), or
// simply that it is not there.
[[noreturn]] void ThrowNotMade(Env& env, const std::string& file, const std::string& name) {
  std::unique_ptr<File> opened;
  Status why = env.OpenExisting(file, FileAccess::kReadOnly, &opened);
  if (why.ok() || why.Is(kAccessDenied)) why = Status::Error(kFileNotFound);
  ThrowAbout(EInOutError(why), name);
}

// Empty arguments alone ask for nothing.
bool AsksForNothing(const std::vector<std::string>& arguments) {
  return std::all_of(arguments.begin(), arguments.end(), [](const std::string& a) { return a.empty(); });
}

// --version or --help, as the only argument: its text on standard output.
bool AnswersVersionOrHelp(const TRunState& state, Env& env, const std::vector<std::string>& arguments) {
  if (arguments.size() != 1 || (arguments[0] != kVersionOption && arguments[0] != kHelpOption)) return false;
  const std::string text =
      arguments[0] == kHelpOption ? UsageText() : std::string(kBannerLine) + std::string(kLineEnd);
  if (state.ConsoleOk) env.WriteStdout(text);  // asked for, and nothing more to do
  return true;
}

bool HasLog(const TRunState& state) { return state.LogArgIndex != -1; }
bool HasTagOption(const TRunState& state) { return state.TagMode != 0; }

// The encoder's arguments, the files, and the tag of the command line's
// items and their sources.
void ReadTheArguments(TRunState& state, Env& env, const std::vector<std::string>& arguments) {
  state.Tag = std::make_unique<TApeTag>(&env);
  ScanArguments(state, arguments);
  ApplyYearRule(*state.Tag, env);
  InferOutputFile(state);
  TakeCoversFromFiles(state, env);
  MergeTagSources(state, env);
  FitCoversIntoTheTag(state, env);
}

// What is told before the encoder runs: the banner, then into the log once
// it is open, what is left out of the tag, an encoder file passed over, and
// with --verbose the report.
void TellBeforeTheEncoder(TRunState& state, Env& env, const std::vector<std::string>& arguments,
                          TReportChannel& channel) {
  if (state.ConsoleOk) {
    WriteBanner(channel);
  } else {
    state.Verbose = state.Verbose && HasLog(state);  // without a console, only into a log
  }
  if (HasLog(state)) OpenLogFile(state, arguments, channel, env);
  if (HasTagOption(state)) {
    if (const std::string line = DamagedSourceTagLine(state); !line.empty()) channel.WriteLine(line);
    WarnOfLeftOutCovers(state, channel);
    WarnOfLeftOutItems(*state.Tag, TKeylessItems{state.LooseWords, state.KeylessValues,
                                                 state.TagMode == 1 ? "--tags" : "--tags2"},
                       channel);
  }
  const ProgramSearch encoder = FindEncoder(env, EncoderCommandOf(state));
  state.EncoderFile = encoder.file;
  if (const std::string line = PassedOverLine(encoder); !line.empty()) channel.WriteLine(line);
  if (state.Verbose && (state.ConsoleOk || HasLog(state))) WriteReport(state, channel);
}

// The old files out of the encoder's way, said where earlier runs left some;
// the log closed, for the encoder appends to it after us.
void MakeWayForTheEncoder(const TRunState& state, TReRip& rerip, TReportChannel& channel) {
  rerip.MoveAside();
  for (const std::string& line : rerip.EarlierAsidesLines()) channel.WriteLine(line);
  if (HasLog(state)) channel.Close();
}

// An encoder that ended well but made no output: there is nothing new to
// tag, and the file under that name now would be the old one.  With a tag
// option that is a failure; without one the old file comes back.
void SettleNoOutput(const TRunState& state, Env& env, TReRip& rerip) {
  if (HasTagOption(state)) ThrowNotMade(env, rerip.OutputFile(), rerip.Output());
  rerip.PutBackOld();
}

// Takes into the run's tag the tag that the encoder wrote into the output,
// and tells what of it is left out, after the encoder's own lines.  Only a
// file that the encoder wrote in this run has a tag of its own to keep.
void KeepTheEncodersTag(TRunState& state, Env& env, const TReRip& rerip, TReportChannel& channel) {
  if (rerip.ToStdout() || !rerip.WrittenNow()) return;
  const std::vector<std::string> lines = MergeEncoderTag(state, rerip.OutputFile(), rerip.Output(), env);
  if (lines.empty()) return;
  channel.Reopen();
  for (const std::string& line : lines) channel.WriteLine(line);
  if (HasLog(state)) channel.Close();
}

// The tag in the version the tag option asks for, after the encoder's
// stream or at the end of the output.  Musepack readers refuse a file that
// begins with a tag, so a source tag that stood at the start of its file
// goes to the end of this one.
void WriteTheTag(TRunState& state, Env& env, const TReRip& rerip) {
  TApeTag& tag = *state.Tag;
  tag.SetVersionNumber(static_cast<float>(state.TagMode));
  tag.TagAtStart = false;
  if (rerip.ToStdout()) {
    SendTagToStdout(tag, env, state.ConsoleOk);
  } else {
    AboutFile(rerip.Output(), [&] { tag.WriteToFile(rerip.OutputFile()); });
  }
}

// The new output on disk, then the old one gone; a request to end that
// comes meanwhile leaves the old one aside, or ends the run with it put
// back.
void KeepTheNewOutput(TReRip& rerip, const TEndRequestsHeld& held) {
  held.Check();
  if (rerip.SyncNew()) {
    held.Check();
    rerip.DropOld();
  }
}

// The run, step by step: what was asked, what is told before the encoder,
// the old output moved aside, the encoder, the tag, the old output gone; on
// any failure the old output back.
int Run(TRunState& state, Env& env, const std::vector<std::string>& arguments) {
  TReportChannel channel(env, state.ConsoleOk);
  if (AsksForNothing(arguments)) {
    if (state.ConsoleOk) WriteUsage(channel);
    return 0;
  }
  if (AnswersVersionOrHelp(state, env, arguments)) return 0;

  ReadTheArguments(state, env, arguments);
  TellBeforeTheEncoder(state, env, arguments, channel);

  TReRip rerip(env, state);
  const TEndRequestsHeld held(env);
  try {
    MakeWayForTheEncoder(state, rerip, channel);
    held.Check();
    RunEncoderOnNamesItTakes(env, state, channel);
    rerip.TakeWhatTheEncoderWrote();
    if (!rerip.Encoded()) SettleNoOutput(state, env, rerip);
    if (HasTagOption(state)) {
      KeepTheEncodersTag(state, env, rerip, channel);
      WriteTheTag(state, env, rerip);
    }
    KeepTheNewOutput(rerip, held);
  } catch (...) {
    // What became of the output, for the message.
    for (std::string& line : rerip.PutBack()) state.FailureOutcome.push_back(std::move(line));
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
