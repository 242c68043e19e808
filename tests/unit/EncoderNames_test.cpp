// The names an encoder built for the system's code page takes, decided
// against a system in memory whose code page is ASCII alone: which files
// exist, and which short names they have.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/ArgumentScan.h"
#include "app/EncoderNames.h"
#include "app/FileNames.h"
#include "platform/CommandLine.h"
#include "app/OutputInference.h"
#include "platform/Failure.h"

namespace zorbant {
namespace {

const std::string kSep(kPathDelimiters.substr(0, 1));
const std::string kJapan = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本

class NamesEnv final : public Env {
 public:
  std::set<std::string> files;
  std::map<std::string, std::string> short_names;  // a file without one keeps its name
  // What the encoder does: its exit code, and the file it writes.
  std::uint32_t exit_code = 0;
  std::string writes;
  std::string command_line, err;
  std::vector<std::string> renamed, deleted;

  bool FitsAnsiCodePage(const std::string& name) override {
    for (char c : name) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  }
  std::string ShortName(const std::string& name) override {
    if (files.count(name) == 0) return std::string();
    const auto found = short_names.find(name);
    return found != short_names.end() ? found->second : name;
  }
  bool Exists(const std::string& name) override { return files.count(name) != 0; }
  bool IsPlainFile(const std::string& name) override { return Exists(name); }
  Status Rename(const std::string& from, const std::string& to) override {
    if (files.count(from) == 0) return Status::Error(kFileNotFound);
    if (files.count(to) != 0) return Status::AlreadyExists(183);
    files.erase(from);
    files.insert(to);
    renamed.push_back(from + " > " + to);
    return Status::OK();
  }
  Status Delete(const std::string& name) override {
    if (files.erase(name) == 0) return Status::Error(kFileNotFound);
    deleted.push_back(name);
    return Status::OK();
  }
  ProcessOutcome RunAndWait(const ProcessLaunch& launch) override {
    command_line = CommandLineOf(launch.arguments, launch.plain_arguments);
    if (!writes.empty()) files.insert(writes);
    ProcessOutcome outcome;
    outcome.started = true;
    outcome.exit_code = exit_code;
    return outcome;
  }
  Status WriteStderr(std::string_view bytes) override {
    err += bytes;
    return Status::OK();
  }

  Status OpenExisting(const std::string&, FileAccess, std::unique_ptr<File>*) override {
    return Status::Error(kFileNotFound);
  }
  Status Create(const std::string&, std::unique_ptr<File>*) override { return Status::Error(kAccessDenied); }
  Status CopyAttributes(const std::string&, const std::string&) override { return Status::Error(kAccessDenied); }
  std::u16string CodePageToWide(std::string_view) override { return {}; }
  std::string WideToCodePage(std::u16string_view) override { return {}; }
};

// The run's state for |args| (encoder arguments only), with |log| as its
// log file when it is given one.
TRunState StateOf(const std::vector<std::string>& args, const std::string& log = std::string()) {
  TRunState state;
  state.Tag = std::make_unique<TApeTag>(Env::Default());
  ScanArguments(state, args);
  InferOutputFile(state);
  if (!log.empty()) state.LogFileName = log;
  state.ConsoleOk = true;
  return state;
}

std::string Command(const std::vector<std::string>& words) {
  std::string line(kEncoderProgram);
  for (const std::string& word : words) line += (word == "--stderr" ? " " + word : " " + QuoteArgument(word));
  return line;
}

bool IsAsciiName(const std::string& name) {
  return name.rfind("zorbant-", 0) == 0 && name.size() == 20 && name.substr(16) == ".mpc" &&
         name.find_first_not_of("0123456789abcdef", 8) == 16;
}

struct NamesCase {
  const char* name;
  std::vector<std::string> args;
  std::string log;
  std::set<std::string> files;
  std::map<std::string, std::string> short_names;
  std::vector<std::string> command;  // empty: the run's own
  std::vector<std::string> untakable;
  std::string written, output;       // "*" for a name of the run's own there
  friend void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }
};

class EncoderNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(EncoderNames, AreTheNamesItTakes) {
  const NamesCase& c = GetParam();
  NamesEnv env;
  env.files = c.files;
  env.short_names = c.short_names;
  const TRunState state = StateOf(c.args, c.log);
  const TEncoderNames names = NamesTheEncoderTakes(env, state);
  std::vector<std::string> command = c.command;
  std::string written = c.written;
  const std::string::size_type star = written.find('*');
  if (star != std::string::npos) {
    // A name of the run's own, where the case puts it.
    ASSERT_EQ(names.Written.substr(0, star), written.substr(0, star));
    EXPECT_TRUE(IsAsciiName(names.Written.substr(star))) << names.Written;
    for (std::string& word : command) {
      const std::string::size_type at = word.find('*');
      if (at != std::string::npos) word.replace(at, 1, names.Written.substr(star));
    }
    written = names.Written;
  }
  EXPECT_EQ(names.Command.Line(), command.empty() ? EncoderCommandOf(state).Line() : Command(command));
  EXPECT_EQ(names.Untakable, c.untakable);
  EXPECT_EQ(names.Written, written);
  EXPECT_EQ(names.Output, c.output);
}

const std::string kShortJapan = "JP~1";
const std::string kJapanWav = kJapan + ".wav", kJapanMpc = kJapan + ".mpc";
const std::string kInJapan = kJapan + kSep;  // the folder 日本

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderNames,
    ::testing::Values(
        NamesCase{"NamesInTheCodePageStay", {"--quality", "5", "in.wav", "out.mpc"}, "log.txt", {}, {}, {}, {}, "", ""},
        NamesCase{"AnInputByItsShortName", {"--quality", "5", kJapanWav, "out.mpc"}, "", {kJapanWav},
                  {{kJapanWav, "JP~1.WAV"}}, {"--quality", "5", "JP~1.WAV", "out.mpc"}, {}, "", ""},
        NamesCase{"AnInputOnAVolumeWithoutShortNames", {kJapanWav, "out.mpc"}, "", {kJapanWav}, {}, {},
                  {kJapanWav}, "", ""},
        NamesCase{"AnInputThatIsNotThere", {kJapanWav, "out.mpc"}, "", {}, {}, {}, {kJapanWav}, "", ""},
        NamesCase{"ANewOutputUnderANameOfItsOwn", {"in.wav", kJapanMpc}, "", {}, {}, {"in.wav", "*"}, {}, "*",
                  kJapanMpc},
        NamesCase{"AnOutputThroughItsFoldersShortName", {"in.wav", kInJapan + "out.mpc"}, "", {kJapan},
                  {{kJapan, kShortJapan}}, {"in.wav", kShortJapan + kSep + "out.mpc"}, {}, "", ""},
        NamesCase{"ANewOutputInAFolderByItsShortName", {"in.wav", kInJapan + kJapanMpc}, "", {kJapan},
                  {{kJapan, kShortJapan}}, {"in.wav", kShortJapan + kSep + "*"}, {}, kInJapan + "*",
                  kInJapan + kJapanMpc},
        NamesCase{"AnOutputInAFolderWithoutAShortName", {"in.wav", kInJapan + kJapanMpc}, "", {kJapan}, {}, {},
                  {kInJapan + kJapanMpc}, "", ""},
        // A file that could not be moved aside would be in the way.
        NamesCase{"AnOutputThatIsThere", {"in.wav", kJapanMpc}, "", {kJapanMpc}, {}, {}, {kJapanMpc}, "", ""},
        NamesCase{"StandardOutput", {kJapanWav, "-"}, "", {kJapanWav}, {{kJapanWav, "JP~1.WAV"}},
                  {"JP~1.WAV", "-"}, {}, "", ""},
        // The encoder writes the name it gets with ".mpc".
        NamesCase{"AnInputAlone", {"--quality", "5", kJapanWav}, "", {kJapanWav}, {{kJapanWav, "JP~1.WAV"}},
                  {"--quality", "5", "JP~1.WAV"}, {}, "JP~1.mpc", kJapanMpc},
        NamesCase{"AnInputAloneInAFolderByItsShortName", {kInJapan + "a.wav"}, "", {kJapan, kInJapan + "a.wav"},
                  {{kJapan, kShortJapan}}, {kShortJapan + kSep + "a.wav"}, {}, "", ""},
        NamesCase{"AnInputAloneWhoseShortNameWithMpcIsTaken", {kJapanWav}, "", {kJapanWav, "JP~1.mpc"},
                  {{kJapanWav, "JP~1.WAV"}}, {}, {kJapanWav}, "", ""},
        NamesCase{"TheLogByItsShortName", {"in.wav", kInJapan + "out.mpc"}, kInJapan + "log.txt",
                  {kJapan, kInJapan + "log.txt"}, {{kJapan, kShortJapan}},
                  {"--stderr", kShortJapan + kSep + "log.txt", "in.wav", kShortJapan + kSep + "out.mpc"}, {}, "",
                  ""},
        NamesCase{"EveryNameWithoutOneIsTold", {kJapanWav, kInJapan + kJapanMpc}, kInJapan + "log.txt", {}, {}, {},
                  {kInJapan + "log.txt", kJapanWav, kInJapan + kJapanMpc}, "", ""}),
    [](const ::testing::TestParamInfo<NamesCase>& info) { return info.param.name; });

// Names of the run's own that earlier runs left are passed over.
TEST(EncoderNames, ANameOfTheRunsOwnIsNeverOneThatIsThere) {
  NamesEnv env;
  const TRunState state = StateOf({"in.wav", kJapanMpc});
  std::set<std::string> seen;
  for (int n = 1; n <= 9; ++n) {
    const std::string written = NamesTheEncoderTakes(env, state).Written;
    ASSERT_FALSE(written.empty()) << n;
    EXPECT_TRUE(seen.insert(written).second) << written;
    EXPECT_EQ(written.find("-" + std::to_string(n) + ".mpc") != std::string::npos, n > 1) << written;
    env.files.insert(written);
  }
  EXPECT_EQ(NamesTheEncoderTakes(env, state).Untakable, std::vector<std::string>{kJapanMpc});
  // Another output of the folder gets a name of its own.
  EXPECT_EQ(NamesTheEncoderTakes(env, StateOf({"in.wav", kJapan + "2.mpc"})).Written.find(".mpc"), 16u);
}

// Around the encoder: what it may not take is told first; the file it wrote
// under a name of the run's own gets the output's name once it has ended
// well, and goes when it failed.
TEST(EncoderNames, TheWrittenFileGetsTheOutputsNameOrGoes) {
  for (const std::uint32_t exit_code : {0u, 1u}) {
    SCOPED_TRACE(exit_code);
    NamesEnv env;
    env.files = {kJapanWav};
    const TRunState state = StateOf({kJapanWav, kJapanMpc});
    const std::string written = NamesTheEncoderTakes(env, state).Written;
    env.writes = written;
    env.exit_code = exit_code;
    TReportChannel channel(env, state.ConsoleOk);
    if (exit_code == 0) {
      RunEncoderOnNamesItTakes(env, state, channel);
      EXPECT_EQ(env.renamed, std::vector<std::string>{written + " > " + kJapanMpc});
      EXPECT_TRUE(env.Exists(kJapanMpc));
    } else {
      EXPECT_THROW(RunEncoderOnNamesItTakes(env, state, channel), EFailure);
      EXPECT_TRUE(env.renamed.empty());
      EXPECT_EQ(env.deleted, std::vector<std::string>{written});
    }
    EXPECT_EQ(env.command_line, Command({kJapanWav, written}));
    EXPECT_EQ(env.err, UntakableNameLine(kJapanWav) + "\r\n");
    EXPECT_FALSE(env.Exists(written));
  }
}

}  // namespace
}  // namespace zorbant
