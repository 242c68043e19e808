// What the Windows build does that only Windows shows: the encoder's command
// line and window, files locked by another process, and the code page that
// text on the command line arrives in.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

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

// Another process holds a file: what its handle shares decides.  The
// program shares reading and writing of the files it opens, and only
// reading of its log file.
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
      // The encoder cannot write it either.
      {"locked output", "out.mpc", GENERIC_READ, 0, {"in.wav", "out.mpc", "--tags", "Tt=1"}, true,
       FailureText("The encoder failed with exit code 71: " + encoder_file_)},
      {"locked log file", "log.txt", GENERIC_READ, 0, {"--stderr", "log.txt", "in.wav", "out.mpc"}, false,
       locked("log.txt")},
      {"locked source", "x.ape", GENERIC_READ, 0, {"x.ape", "out.mpc", "--tags2", "Tt=1"}, false,
       locked("x.ape")},
      {"log file held for writing", "log.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
       {"--stderr", "log.txt", "in.wav", "out.mpc"}, false, locked("log.txt")},
      {"output held for writing", "out.mpc", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
       {"in.wav", "out.mpc", "--tags", "Tt=1"}, true, ""},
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

// The program without its manifest runs in the system's ANSI code page, as
// on Windows before 10 version 1903: text outside that code page is lost on
// the way in.  A ctest entry runs this under a Japanese locale, code page
// 932, whose double-byte characters can end in a backslash; the others run
// it under 1252.
class AnsiCodePage : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    program_ = In(bin_, "zorbant_ansi.exe");
    std::filesystem::copy_file(BuiltProgram(ZORBANT_ANSI_EXE), program_);
  }
};

TEST_F(AnsiCodePage, TextGoesThroughTheSystemCodePage) {
  char code_page[8] = {};
  ::GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, code_page, sizeof code_page);
  const std::string artist = "Bj\xC3\xB6rk", nihon = "\xE6\x97\xA5\xE6\x9C\xAC";  // Björk, 日本
  const Args items{"Artist=" + artist, "Title=" + nihon};
  auto run = [&](const char* option) {
    Args args{"in.wav", "out.mpc", option};
    args.insert(args.end(), items.begin(), items.end());
    EXPECT_EQ(Run(args).exit_code, 0);
    return ReadWork("out.mpc");
  };
  if (std::string(code_page) == "1252") {
    EXPECT_EQ(run("--tags2"), kStream + ApeTagBytes(2, {{"Artist", artist}, {"Title", "??"}}));
    EXPECT_EQ(run("--tags"), kStream + ApeTagBytes(1, {{"Artist", "Bj\xF6rk"}, {"Title", "??"}}));
  } else if (std::string(code_page) == "932") {
    // The command line reaches the program cut to the code page, with the
    // system's nearest letter for one it lacks.
    EXPECT_EQ(run("--tags2"), kStream + ApeTagBytes(2, {{"Artist", "Bjork"}, {"Title", nihon}}));
    EXPECT_EQ(run("--tags"), kStream + ApeTagBytes(1, {{"Artist", "Bjork"}, {"Title", "\x93\xFA\x96\x7B"}}));
    // 表 is 0x95 0x5C: its second byte is no folder's end, so the output
    // has no folder and the log goes into the current directory.
    const std::string hyou = "\xE8\xA1\xA8";
    const ProcessResult r = Run({"--stderr", "log.txt", "in.wav", hyou + ".mpc", "--tags2", "Tt=1"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(EncoderCommandLine(), "mppenc.exe --stderr \"log.txt\" \"in.wav\" \"" + hyou + ".mpc\"");
    EXPECT_EQ(ReadWork("log.txt"), kEncoderLine);
    EXPECT_EQ(ReadWork(hyou + ".mpc"), kStream + ApeTagBytes(2, {{"Tt", "1"}}));
  } else {
    GTEST_SKIP() << "no cases for code page " << code_page;
  }
}

}  // namespace
}  // namespace zorbant::testing
