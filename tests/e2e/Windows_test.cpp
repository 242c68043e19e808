// What the Windows build does that only Windows shows: the encoder's command
// line and window, files locked by another process, and the code page that
// text on the command line arrives in.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <thread>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

using Args = std::vector<std::string>;

const std::string kEncoderLine = "stand-in encoder ran\r\n";
// STARTF_USESHOWWINDOW with SW_HIDE, and nothing else.
const std::string kHiddenWindow = "flags=1 show=0";

class WindowsRun : public E2eTest {};

struct CommandCase {
  const char* name;
  Args args;
  std::string command;  // what the encoder's GetCommandLineA gives
  Args encoder_args;    // what its C runtime cuts from it
  std::string report;   // where the report goes: a log file, or "" for standard error
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

class EncoderCommand : public E2eTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(EncoderCommand, IsTheCommandLineByteForByteInAHiddenWindow) {
  const CommandCase& c = GetParam();
  MakeDirectory(Work("music"));
  const ProcessResult r = Run(c.args);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(EncoderCommandLine(), c.command);
  EXPECT_EQ(EncoderArgs(), c.encoder_args);
  EXPECT_EQ(EncoderName(), "mppenc.exe");
  EXPECT_EQ(EncoderStartup(), kHiddenWindow);
  // The report shows the same line.
  const std::string report = c.report.empty() ? r.err : ReadWork(c.report);
  EXPECT_NE(report.find("mppenc string: " + c.command + "\r\n"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderCommand,
    ::testing::Values(
        CommandCase{"InputAndOutput", {"--verbose", "in.wav", "out.mpc", "--tags2", "Title=T"},
                    "mppenc.exe \"--verbose\" \"in.wav\" \"out.mpc\"", {"--verbose", "in.wav", "out.mpc"}, ""},
        CommandCase{"LogFileFirst", {"--verbose", "in.wav", "out.mpc", "--stderr", "log.txt"},
                    "mppenc.exe --stderr \"log.txt\" \"--verbose\" \"in.wav\" \"out.mpc\"",
                    {"--stderr", "log.txt", "--verbose", "in.wav", "out.mpc"}, "log.txt"},
        CommandCase{"LogBesideTheOutput", {"--stderr", "log.txt", "--verbose", "in.wav", "music\\out.mpc"},
                    "mppenc.exe --stderr \"music\\log.txt\" \"--verbose\" \"in.wav\" \"music\\out.mpc\"",
                    {"--stderr", "music\\log.txt", "--verbose", "in.wav", "music\\out.mpc"}, "music\\log.txt"},
        CommandCase{"BlanksAndOptions", {"--verbose", "--quality", "7", "my track.wav", "--tags", "Artist=A"},
                    "mppenc.exe \"--verbose\" \"--quality\" \"7\" \"my track.wav\"",
                    {"--verbose", "--quality", "7", "my track.wav"}, ""},
        // Backslashes before a closing quote are doubled, as the C runtime
        // reads them in pairs there; others stay single.
        CommandCase{"Backslashes",
                    {"--verbose", "--dir", "C:\\rips\\", "a\\\\b\\", "\\\\server\\share\\", "in.wav", "out.mpc"},
                    "mppenc.exe \"--verbose\" \"--dir\" \"C:\\rips\\\\\" \"a\\\\b\\\\\" \"\\\\server\\share\\\\\" "
                    "\"in.wav\" \"out.mpc\"",
                    {"--verbose", "--dir", "C:\\rips\\", "a\\\\b\\", "\\\\server\\share\\", "in.wav", "out.mpc"},
                    ""},
        // An empty argument is no word of the program's command line.
        CommandCase{"BlanksAndAnEmptyArgument",
                    {"--verbose", " lead", "two  blanks ", "", "\\ x\\", "in.wav", "out.mpc"},
                    "mppenc.exe \"--verbose\" \" lead\" \"two  blanks \" \"\\ x\\\\\" \"in.wav\" \"out.mpc\"",
                    {"--verbose", " lead", "two  blanks ", "\\ x\\", "in.wav", "out.mpc"}, ""},
        CommandCase{"TextInAnyScript", {"--verbose", "Bj\xC3\xB6rk \xE6\x97\xA5\xE6\x9C\xAC.wav", "--tags2", "Tt=1"},
                    "mppenc.exe \"--verbose\" \"Bj\xC3\xB6rk \xE6\x97\xA5\xE6\x9C\xAC.wav\"",
                    {"--verbose", "Bj\xC3\xB6rk \xE6\x97\xA5\xE6\x9C\xAC.wav"}, ""}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// The program cuts its own command line: quoted runs that touch make one
// argument, pairs of quotes in front of one are skipped, and there is no
// escape character.
TEST_F(WindowsRun, ProgramCutsItsOwnCommandLine) {
  ProcessOptions options;
  options.raw_arguments = "\"\"  in\".wav\"\t\"out\"\".mpc\" \"\"\"\" --tags2 Title=\"a  b\"\\ c\\\"";
  const ProcessResult r = Run({}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(EncoderCommandLine(), "mppenc.exe \"in.wav\" \"out.mpc\"");
  // The word after the blank has no key: it is left out, and said so.
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "a  b\\"}}));
  EXPECT_NE(r.err.find("Left out of the tag: words without a key: \"c\\\"."), std::string::npos) << r.err;
}

// A file of the encoder's name that Windows cannot run: the user learns
// which file it is and why, not that none was found.
TEST_F(WindowsRun, AFileFoundThatCannotBeStartedIsNamed) {
  WriteFileBytes(encoder_file_, "not a program\r\n");
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags", "Tt=1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("The encoder " + encoder_file_ +
                               " was found but cannot be started: I/O error 193 (not a program this Windows can run)"));
  EXPECT_FALSE(FileExists(Work("out.mpc")));
}

// Another process holds a file for the whole run: what its handle shares
// decides.  The program shares reading and writing of the files it opens,
// its log file included; a file held without sharing fails once the tries
// are over.
TEST_F(WindowsRun, FileHeldByAnotherProcess) {
  struct Case {
    const char* what;
    std::string file;
    DWORD access, share;
    Args args;
    bool encoder_runs;
    std::string out;  // empty: a normal run
  };
  const auto locked = [](const std::string& name) {
    return FailureText("I/O error 32: " + name + " (the file is in use by another program)");
  };
  const Case cases[] = {
      // An old output that cannot be moved aside would meet the encoder,
      // which would ask to overwrite it: the run fails before it.
      {"locked output", "out.mpc", GENERIC_READ, 0, {"in.wav", "out.mpc", "--tags", "Tt=1"}, false,
       locked("out.mpc")},
      // A player holds it: reading and writing shared, deleting not.
      {"output held by a player", "out.mpc", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
       {"in.wav", "out.mpc", "--tags", "Tt=1"}, false, locked("out.mpc")},
      {"locked log file", "log.txt", GENERIC_READ, 0, {"--stderr", "log.txt", "in.wav", "out.mpc"}, false,
       locked("log.txt")},
      {"locked source", "x.ape", GENERIC_READ, 0, {"x.ape", "out.mpc", "--tags2", "Tt=1"}, false,
       locked("x.ape")},
      {"log file held for writing", "log.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
       {"--stderr", "log.txt", "in.wav", "out.mpc"}, true, ""},
      {"output held for writing, deleting shared", "out.mpc", GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, {"in.wav", "out.mpc", "--tags", "Tt=1"}, true, ""},
  };
  for (const Case& c : cases) {
    WriteWork(c.file, "");
    HANDLE held = ::CreateFileA(Work(c.file).c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.what;
    std::filesystem::remove(In(root_, "record"));
    const ProcessResult r = Run(c.args);
    ::CloseHandle(held);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.exit_code, c.out.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(EncoderArgs().has_value(), c.encoder_runs) << c.what;
    std::filesystem::remove(Work(c.file));
  }
}

// A name that Windows does not take: the system's own code and words, not
// "File not found".
TEST_F(WindowsRun, AnOutputNameWindowsDoesNotTakeIsToldByItsCode) {
  env_ = {"STAND_IN_NO_STREAM=1"};
  const ProcessResult r = Run({"in.wav", "out|x.mpc", "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("I/O error 123: out|x.mpc (the file name is not valid)"));
}

// The log is compared with the encoder's files by full name, as Windows
// compares names: in any letter case, whether or not the file is there yet.
TEST_F(WindowsRun, ALogNamedAsTheOutputInAnyLetterCaseIsRefused) {
  MakeDirectory(Work("music"));
  for (const Args& args : {Args{"--stderr", "NEW.MPC", "in.wav", "new.mpc"},
                           Args{"--stderr", ".\\music\\..\\New.mpc", "in.wav", "new.mpc"},
                           Args{"--stderr", "OUT.mpc", "in.wav", "music\\out.mpc"}}) {
    SCOPED_TRACE(args[1]);
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("Invalid filename: ", 0), 0u) << r.out;
    EXPECT_FALSE(EncoderArgs());
    EXPECT_FALSE(FileExists(Work("new.mpc")));
    EXPECT_FALSE(FileExists(Work("music\\out.mpc")));
  }
}

// The manifest makes the code page UTF-8: what a ripper hands over in
// UTF-16 reaches the version 2.0 tag whole, and so do file names.
TEST_F(WindowsRun, TextInAnyScriptReachesTheTag) {
  const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
  const std::string artist = "Bj\xC3\xB6rk", title = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80";
  ProcessResult r = Run({"--verbose", name + ".wav", "--tags2", "Artist=" + artist, "Title=" + title});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadWork(name + ".mpc"), kStream + ApeTagBytes(2, {{"Artist", artist}, {"Title", title}}));
  EXPECT_NE(r.err.find("Title        = " + title + "\r\n"), std::string::npos) << r.err;
  // A version 1.0 tag holds the code page's bytes, the same here.
  r = Run({name + ".wav", name + ".mpc", "--tags", "Artist=" + artist, "Title=" + title});
  EXPECT_EQ(ReadWork(name + ".mpc"), kStream + ApeTagBytes(1, {{"Artist", artist}, {"Title", title}}));
}

// A file that another program holds for a moment after the encoder has
// written it (a virus scanner, the search indexer): the program tries again
// for about 1.5 s, and then fails naming the file.
TEST_F(WindowsRun, OutputHeldForAMomentAfterTheEncoder) {
  struct Case {
    int hold_ms;
    bool succeeds;
  };
  for (const Case c : {Case{300, true}, Case{5000, false}}) {
    SCOPED_TRACE(c.hold_ms);
    const std::string pid_file = In(root_, "encoder.pid");
    std::filesystem::remove(pid_file);
    env_ = {"STAND_IN_PID_FILE=" + pid_file, "STAND_IN_LINGER_MS=100"};
    std::atomic<bool> held{false};
    std::chrono::steady_clock::time_point encoder_end;
    // Takes the output, without sharing, once the encoder has written it
    // and until |hold_ms| after it has ended.
    std::thread holder([&] {
      for (int i = 0; i < 10000 && !FileExists(pid_file); ++i) ::Sleep(1);
      ::Sleep(5);  // the pid is in the file
      HANDLE encoder = ::OpenProcess(SYNCHRONIZE, FALSE, std::stoul(ReadFileBytes(pid_file)));
      HANDLE file = ::CreateFileA(Work("out.mpc").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      held = encoder != nullptr && file != INVALID_HANDLE_VALUE;
      if (encoder != nullptr) ::WaitForSingleObject(encoder, 10000), ::CloseHandle(encoder);
      encoder_end = std::chrono::steady_clock::now();
      ::Sleep(static_cast<DWORD>(c.hold_ms));
      if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    });
    const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - encoder_end).count();
    holder.join();
    ASSERT_TRUE(held);
    if (c.succeeds) {
      EXPECT_EQ(r.exit_code, 0) << r.out;
      EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
    } else {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_NE(r.out.find("error 32"), std::string::npos) << r.out;  // ERROR_SHARING_VIOLATION
      EXPECT_NE(r.out.find("out.mpc"), std::string::npos) << r.out;
      // It gave up well before the other program let go, after trying for a while.
      EXPECT_GT(seconds, 1.0);
      EXPECT_LT(seconds, 4.0);
      EXPECT_EQ(ReadWork("out.mpc"), kStream);
    }
  }
}

// The ripper's parallel encodes with one log: every run is encoded and
// every report is in the log, none overwriting another.
TEST_F(WindowsRun, ParallelRunsShareOneLog) {
  constexpr int kRuns = 6;
  std::vector<ProcessResult> results(kRuns);
  std::latch start(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    threads.emplace_back([&, i] {
      ProcessOptions options;
      options.env = {"STAND_IN_SLEEP_MS=100"};
      const std::string n = std::to_string(i);
      start.arrive_and_wait();
      results[i] = Run({"--verbose", "--stderr", "rip.log", "in" + n + ".wav", "out" + n + ".mpc", "--tags2", "Title=T" + n},
                       options);
    });
  }
  for (std::thread& t : threads) t.join();
  const std::string log = ReadWork("rip.log");
  for (int i = 0; i < kRuns; ++i) {
    const std::string n = std::to_string(i);
    SCOPED_TRACE(n);
    EXPECT_EQ(results[i].exit_code, 0) << results[i].out;
    EXPECT_EQ(ReadWork("out" + n + ".mpc"), kStream + ApeTagBytes(2, {{"Title", "T" + n}}));
    EXPECT_EQ(CountOf(log, "\"out" + n + ".mpc\"\r\n"), 1) << log;
    EXPECT_EQ(CountOf(log, "= T" + n + "\r\n"), 1) << log;
  }
  EXPECT_EQ(CountOf(log, kEncoderLine), kRuns) << log;
}

// Command lines past 64 KiB of UTF-8, up to the 32,767 characters that
// Windows allows with the line's end: every item reaches the tag.
TEST_F(WindowsRun, LongCommandLinesReachTheTagWhole) {
  const std::string euro = "\xE2\x82\xAC", cjk = "\xE4\xB8\xAD";  // €, 中: 3 bytes, 1 character each
  const std::string head = "in.wav out.mpc ";
  struct Case {
    int length;     // of the whole command line
    bool in_bytes;  // of UTF-8, else in UTF-16 characters
    const char* option;
  };
  const Case cases[] = {{60000, true, "--tags2"}, {70000, true, "--tags2"}, {32766, false, "--tags2"},
                        {32766, false, "--tags"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.in_bytes ? " bytes " : " characters ") + c.option);
    const std::string fixed = "\"" + program_ + "\" " + head + c.option + " Aa= Bb= Zz=end";
    const int characters = (c.length - static_cast<int>(fixed.size())) / (c.in_bytes ? 3 : 1);
    std::string a, b;
    for (int i = 0; i < characters; ++i) (i % 2 == 0 ? a : b) += i % 2 == 0 ? euro : cjk;
    // The rest in ASCII, to the exact length.
    const int used = static_cast<int>(fixed.size()) + characters * (c.in_bytes ? 3 : 1);
    a.append(static_cast<std::size_t>(c.length - used), 'x');
    ProcessOptions options;
    options.raw_arguments = head + c.option + " Aa=" + a + " Bb=" + b + " Zz=end";
    const ProcessResult r = Run({}, options);
    EXPECT_EQ(r.exit_code, 0) << r.out.substr(0, 300);
    const int version = std::string(c.option) == "--tags" ? 1 : 2;
    const std::string written = ReadWork("out.mpc");
    const std::string expected = kStream + ApeTagBytes(version, {{"Aa", a}, {"Bb", b}, {"Zz", "end"}});
    EXPECT_EQ(written.size(), expected.size()) << r.err.substr(0, 300);
    EXPECT_TRUE(written == expected);
  }
}

// Every encoder argument gains its quotes, so a command line within the
// limit can give an encoder line past it.  Windows takes 32,767 characters
// with the line's end: one more and the run fails before the encoder starts,
// saying by how much.
TEST_F(WindowsRun, AnEncoderCommandLinePastTheLimitStartsNoEncoder) {
  for (const int length : {32766, 32767, 32800}) {
    SCOPED_TRACE(length);
    std::filesystem::remove(In(root_, "record"));
    // "mppenc.exe", a blank and "a" in quotes for each short argument, one
    // longer one to the exact length, then the input and output.
    const std::string fixed = "mppenc.exe \"in.wav\" \"out.mpc\"";
    const int shorts = (length - static_cast<int>(fixed.size()) - 4) / 4;
    const std::string longer(static_cast<std::size_t>(length - static_cast<int>(fixed.size()) - 4 * shorts - 3), 'b');
    ProcessOptions options;
    for (int i = 0; i < shorts; ++i) options.raw_arguments += "a ";
    options.raw_arguments += longer + " in.wav out.mpc --tags2 Title=T";
    const ProcessResult r = Run({}, options);
    if (length <= 32766) {
      EXPECT_EQ(r.exit_code, 0) << r.out;
      EXPECT_EQ(EncoderCommandLine().size(), static_cast<std::size_t>(length));
      ASSERT_TRUE(EncoderArgs().has_value());
      EXPECT_EQ(EncoderArgs()->size(), static_cast<std::size_t>(shorts + 3));
      EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
    } else {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, FailureText("The encoder's command line is " + std::to_string(length) + " characters long, " +
                                   std::to_string(length - 32766) + " more than Windows allows"));
      EXPECT_FALSE(EncoderArgs().has_value());
      EXPECT_FALSE(FileExists(Work("out.mpc")));
    }
    std::filesystem::remove(Work("out.mpc"));
  }
}

// Names past the 260 characters of the old limit.
TEST_F(WindowsRun, APathOf300Characters) {
  std::string folder = std::string(100, 'd') + "\\" + std::string(100, 'e') + "\\" + std::string(60, 'f');
  const std::string output = folder + "\\out.mpc";
  ASSERT_GT(Work(output).size(), 300u);
  std::filesystem::create_directories(std::filesystem::u8path(Work(folder)));
  const ProcessResult r = Run({"in.wav", output, "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::ifstream in(std::filesystem::u8path(Work(output)), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, kStream + ApeTagBytes(2, {{"Title", "T"}}));
}

// A copy of the program in |bin| whose manifest entry for the code page is
// disabled: it runs as on Windows before 10 version 1903, in the system's
// ANSI code page.
std::string ManifestDisabledCopy(const std::string& bin) {
  std::string exe = ReadFileBytes(BuiltProgram(ZORBANT_EXE));
  int disabled = 0;
  for (std::size_t at; (at = exe.find("activeCodePage")) != std::string::npos; ++disabled)
    exe.replace(at, 14, "disabledCodePg");
  EXPECT_EQ(disabled, 2);  // its opening and closing tag
  const std::string copy = bin + "\\zorbant_ansi.exe";
  WriteFileBytes(copy, exe);
  return copy;
}

// Text comes out exact all the same.  The others run this under 1252; a
// ctest entry under a Japanese locale, code page 932.
class AnsiCodePage : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    program_ = ManifestDisabledCopy(bin_);
  }
};

TEST_F(AnsiCodePage, TextComesOutExactInAnyCodePage) {
  char code_page[8] = {};
  ::GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, code_page, sizeof code_page);
  if (std::string(code_page) != "1252" && std::string(code_page) != "932")
    GTEST_SKIP() << "code page " << code_page;
  struct Case {
    const char* script;
    std::string folder, title;
  };
  const Case cases[] = {
      {"Japanese", "\xE8\xA1\xA8\xE3\x82\xBD", "\xE8\xA1\xA8\xE3\x82\xBD \xE6\x97\xA5\xE6\x9C\xAC"},  // 表ソ 日本
      {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"emoji", "\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5 \xF0\x9F\x98\x80"},
      {"Latin", "Album \xCE\xA9 Bj\xC3\xB6rk", "Bj\xC3\xB6rk \xC5\x93 \xC4\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    MakeDirectory(Work(c.folder));
    for (const char* option : {"--tags2", "--tags"}) {
      const std::string output = c.folder + "\\" + c.title + ".mpc";
      const ProcessResult r = Run({"--verbose", "--stderr", "log.txt", "in.wav", output, option, "Title=" + c.title});
      EXPECT_EQ(r.exit_code, 0) << r.out;
      // A version 1.0 tag gets the same bytes as with the code page UTF-8.
      EXPECT_EQ(ReadWork(output), kStream + ApeTagBytes(option[6] == '2' ? 2 : 1, {{"Title", c.title}}));
      // The report names the files as they are (the encoder may get short
      // names for them: see AnsiEncoder).
      const std::string log = ReadWork(c.folder + "\\log.txt");
      const std::string command =
          "mppenc.exe --stderr \"" + c.folder + "\\log.txt\" \"--verbose\" \"in.wav\" \"" + output + "\"";
      EXPECT_NE(log.find("mppenc string: " + command + "\r\n"), std::string::npos) << log;
      EXPECT_NE(log.find("Title        = " + c.title + "\r\n"), std::string::npos);
    }
  }
}

// An encoder built for the system's code page alone gets a "?" for each
// character outside it and cannot open such a name: the program hands it
// short names, and a name of its own for a new output, with the program as
// it is and with the copy that runs in the ANSI code page.  The others run
// this under 1252; a ctest entry under a Japanese locale, code page 932.
class AnsiEncoder : public E2eTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    std::filesystem::copy_file(BuiltProgram(STAND_IN_ANSI_EXE), encoder_file_,
                               std::filesystem::copy_options::overwrite_existing);
    if (GetParam()) program_ = ManifestDisabledCopy(bin_);
  }

  // The names in |folder| of work/.
  std::set<std::string> FilesIn(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(Work(folder)))) {
      const std::u8string name = entry.path().filename().u8string();
      names.insert(std::string(name.begin(), name.end()));
    }
    return names;
  }

  // Whether the encoder got every word whole: a character its code page
  // lacks becomes "?".
  bool EncoderGotWholeWords() const {
    const auto words = EncoderArgs();
    if (!words) return false;
    for (const std::string& word : *words)
      if (word.find('?') != std::string::npos) return false;
    return true;
  }
};

TEST_P(AnsiEncoder, NamesInAnyScriptEncodeAndAreTagged) {
  struct Case {
    const char* script;
    std::string folder, name;
  };
  const Case cases[] = {
      {"Japanese", "\xE8\xA1\xA8\xE3\x82\xBD", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E 01"},  // 表ソ, 日本語 01
      // Привет, Мир 02
      {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\x9C\xD0\xB8\xD1\x80 02"},
      {"emoji", "\xF0\x9F\x8E\xB5", "\xF0\x9F\x98\x80 03"},
      {"folder only", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 2", "track 04"},
      {"Latin", "Bj\xC3\xB6rk", "J\xC3\xB3ga 05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    MakeDirectory(Work(c.folder));
    const std::string input = c.folder + "\\" + c.name + ".wav", output = c.folder + "\\" + c.name + ".mpc";
    WriteWork(input, "RIFF");
    const std::set<std::string> expected_files{c.name + ".wav", c.name + ".mpc", "log.txt"};
    // The input and the output given, the log beside the output; the input
    // alone (the output is its name with ".mpc"); a re-rip, and one whose
    // encoder fails, which leaves the old file.
    struct Call {
      const char* what;
      std::vector<std::string> args;
      int version;
      int exit_code;
    };
    const Call calls[] = {
        {"input and output", {"--stderr", "log.txt", input, output, "--tags2", "Title=" + c.name}, 2, 0},
        {"input alone", {"--stderr", "log.txt", input, "--tags", "Title=" + c.name}, 1, 0},
        {"re-rip", {"--stderr", "log.txt", input, output, "--tags2", "Title=" + c.name}, 2, 0},
        {"failed re-rip", {"--stderr", "log.txt", input, output, "--tags", "Title=" + c.name}, 2, 1},
    };
    for (const Call& call : calls) {
      SCOPED_TRACE(call.what);
      std::filesystem::remove(In(root_, "record"));
      ProcessOptions options;
      if (call.exit_code != 0) options.env = {"STAND_IN_EXIT=3"};
      const ProcessResult r = Run(call.args, options);
      EXPECT_EQ(r.exit_code, call.exit_code) << r.out << r.err;
      EXPECT_TRUE(EncoderGotWholeWords());
      EXPECT_EQ(ReadWork(output), kStream + ApeTagBytes(call.version, {{"Title", c.name}}));
      EXPECT_EQ(CountOf(ReadWork(c.folder + "\\log.txt"), "stand-in encoder ran\r\n"), 1);
      EXPECT_EQ(FilesIn(c.folder), expected_files);
      std::filesystem::remove(std::filesystem::u8path(Work(c.folder + "\\log.txt")));
    }
  }
}

// A name outside every ANSI code page that has no short name (here: no file
// of that name) is told before the encoder runs, where the report goes.
TEST_P(AnsiEncoder, ANameWithoutAShortOneIsToldBeforeTheEncoderRuns) {
  const std::string input = "\xEC\x9D\x8C\xEC\x95\x85 \xF0\x9F\x98\x80.wav";  // 음악 😀
  const std::string line =
      "This name holds characters outside the system's code page that the encoder may not take, and no short name "
      "can stand in for it: " + input + "\r\n";
  ProcessResult r = Run({input, "out.mpc", "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("The encoder failed with exit code 1: " + encoder_file_));
  const std::string::size_type told = r.err.find(line), failed = r.err.find("ansienc: cannot open '");
  EXPECT_NE(told, std::string::npos) << r.err;
  EXPECT_LT(told, failed) << r.err;
  r = Run({"--stderr", "log.txt", input, "out.mpc", "--tags2", "Title=T"});
  EXPECT_EQ(ReadWork("log.txt"), line + "stand-in encoder ran\r\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, AnsiEncoder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ManifestDisabled" : "AsBuilt";
                         });

}  // namespace
}  // namespace zorbant::testing
