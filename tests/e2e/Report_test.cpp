// The banner, the report and the --stderr log file.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

using Args = std::vector<std::string>;

const std::string kEncoderLine = "stand-in encoder ran\r\n";

class Report : public E2eTest {};

TEST_F(Report, VerboseReportFollowsTheBannerOnStandardError) {
  // The two long keys sit on either side of the column width. Keys are padded to 12 characters
  // before " = ", so the 12-letter key just fits, the 13-letter one is printed whole and pushes
  // its value one column on, and "Artist" gets six blanks of padding.
  const ProcessResult r = Run({"--verbose", "in.wav", "out.mpc", "--tags2", "ABCDEFGHIJKL=12", "ABCDEFGHIJKLM=13",
                               "=empty key", "Artist=Björk", "Year=0"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  // The item with no key is not written, but the report shows what was asked.
  const std::string left_out =
      "Left out of the tag: key \"\" is empty, value \"empty key\". Give the field a name.\r\n";
  // The order is fixed: banner, warnings, report. Year=0 has already lost its value here, because
  // the year rule is applied before the report is made.
  EXPECT_EQ(r.err, kBanner + left_out + ExpectedReport("mppenc.exe \"--verbose\" \"in.wav\" \"out.mpc\"", 2,
                                            {"ABCDEFGHIJKL = 12", "ABCDEFGHIJKLM = 13", "             = empty key",
                                             "Artist       = Bj\xC3\xB6rk", "Year         = "}));
}

TEST_F(Report, WithoutTagOptionTheTagTypeIsNone) {
  const ProcessResult r = Run({"in.wav", "out.mpc", "--verbose"});
  // Type 0 with no items stands for a run without a tag option. --verbose is still listed, in the
  // place it was given, because it stays among the encoder's arguments.
  EXPECT_EQ(r.err, kBanner + ExpectedReport("mppenc.exe \"in.wav\" \"out.mpc\" \"--verbose\"", 0, {}));
}

TEST_F(Report, WithoutStandardOutputThereIsNoBannerAndNoReport) {
  ProcessOptions options;
  options.close_stdout = true;
  const ProcessResult r = Run({"--verbose", "in.wav", "out.mpc", "--tags", "Tt=1"}, options);
  EXPECT_EQ(r.exit_code, 0);
  // Standard error is open in this run and still stays empty, though --verbose asks for a report.
  // Only the messages depend on standard output; the tag is written as usual.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(1, {{"Tt", "1"}}));
}

TEST_F(Report, LogBesideTheOutputTakesTheReportAndTheEncodersLines) {
  MakeDirectory(Work("music"));
  // A bare log name is moved into the output's folder: log.txt with music/out.mpc becomes
  // music/log.txt. The encoder and the report must both get the moved name, and no log.txt may be
  // left in the working folder.
  const std::string out = "music" + kSep + "out.mpc", log = "music" + kSep + "log.txt";
  const ProcessResult r = Run({"--stderr", "log.txt", "--verbose", "in.wav", out, "--tags2", "Artist=A"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kBanner);
  EXPECT_EQ(EncoderArgs(), Args({"--stderr", log, "--verbose", "in.wav", out}));
  EXPECT_EQ(ReadWork(log), ExpectedReport("mppenc.exe --stderr \"" + log + "\" \"--verbose\" \"in.wav\" \"" + out + "\"",
                                          2, {"Artist       = A"}) +
                               kEncoderLine);
  EXPECT_FALSE(FileExists(Work("log.txt")));
}

TEST_F(Report, LogNameWithAFolderIsTakenAsItIs) {
  MakeDirectory(In(root_, "logs"));
  MakeDirectory(Work("music"));
  const std::string log = In(In(root_, "logs"), "x.txt"), out = "music" + kSep + "out.mpc";
  Run({"in.wav", out, "--stderr", log});
  // --stderr and its name were given last but reach the encoder first. The name has a folder of
  // its own, so the output's folder is not put before it.
  EXPECT_EQ(EncoderArgs(), Args({"--stderr", log, "in.wav", out}));
  EXPECT_EQ(ReadFileBytes(log), kEncoderLine);
}

TEST_F(Report, LogForStandardOutputIsInTheCurrentDirectory) {
  const ProcessResult r = Run({"in.wav", "-", "--stderr", "log.txt", "--tags", "Tt=1"});
  // An output of "-" has no folder to lend to the log, so the bare name stays as given. The log's
  // line must not turn up in the stream.
  EXPECT_EQ(r.out, kStream + ApeTagBytes(1, {{"Tt", "1"}}));
  EXPECT_EQ(ReadWork("log.txt"), kEncoderLine);
}

TEST_F(Report, WithoutStandardOutputTheReportGoesIntoTheLog) {
  ProcessOptions options;
  options.close_stdout = true;
  const ProcessResult r = Run({"--verbose", "--stderr", "log.txt", "in.wav", "out.mpc"}, options);
  EXPECT_EQ(r.err, "");
  // A closed standard output silences the report only where it would go to standard error. With a
  // log it is still written, ahead of the encoder's line.
  EXPECT_EQ(ReadWork("log.txt"),
            ExpectedReport("mppenc.exe --stderr \"log.txt\" \"--verbose\" \"in.wav\" \"out.mpc\"", 0, {}) +
                kEncoderLine);
}

TEST_F(Report, LogNameThatIsAnOptionActsAsBoth) {
  // The argument after --stderr is taken as the log's name even when it is an option. Here --tags2
  // names the log file and also starts the tag items, so Title=T goes into the tag and not to the
  // encoder.
  Run({"in.wav", "out.mpc", "--stderr", "--tags2", "Title=T"});
  EXPECT_EQ(EncoderArgs(), Args({"--stderr", "--tags2", "in.wav", "out.mpc"}));
  EXPECT_EQ(ReadWork("--tags2"), kEncoderLine);
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
}

struct LogCase {
  const char* name;
  std::string before;
  std::string kept;  // what of it stays ahead of the appended lines
  // Without this GoogleTest would print a failing parameter as the raw bytes of the struct.
  friend void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }
};

class ExistingLog : public E2eTest, public ::testing::WithParamInterface<LogCase> {};

// The end mark is the byte 0x1A. If the last 128 bytes of an old log hold one, the log is cut at
// the first mark found there, and the new lines follow the cut; otherwise they follow the whole
// file.
TEST_P(ExistingLog, IsAppendedToAfterAnEndMarkInItsLast128Bytes) {
  const LogCase& c = GetParam();
  WriteWork("log.txt", c.before);
  Run({"in.wav", "out.mpc", "--stderr", "log.txt"});
  EXPECT_EQ(ReadWork("log.txt"), c.kept + kEncoderLine);
}

// The two long cases meet at the limit. With 127 y's the file has 129 bytes, the last 128 begin at
// the mark, and only "x" is kept; with 128 y's the mark lies one byte too early and nothing is
// cut. The literals in FirstMarkCuts are split because b and c would otherwise be read as more
// hexadecimal digits.
INSTANTIATE_TEST_SUITE_P(
    Marks, ExistingLog,
    ::testing::Values(LogCase{"Plain", "earlier run\r\n", "earlier run\r\n"},
                      LogCase{"MarkAtEnd", "earlier run\r\n\x1a", "earlier run\r\n"},
                      LogCase{"FirstMarkCuts", "a\x1a" "b\x1a" "c", "a"},
                      LogCase{"MarkInLast128", "x\x1a" + std::string(127, 'y'), "x"},
                      LogCase{"MarkBeforeLast128", "x\x1a" + std::string(128, 'y'), "x\x1a" + std::string(128, 'y')}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return info.param.name; });

TEST_F(Report, LogThatCannotBeMadeEndsTheRunBeforeTheEncoder) {
  const ProcessResult r = Run({"in.wav", "out.mpc", "--stderr", "nowhere" + kSep + "log.txt"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, kBanner);
  EXPECT_EQ(r.out, FailureText("Invalid filename: nowhere" + kSep + "log.txt (the folder does not exist)"));
  EXPECT_FALSE(EncoderArgs());
}

// The report channel writes no file but the log: an empty name (the next
// argument would be taken) or one of the encoder's own files is refused
// before anything runs, and those files keep every byte.
TEST_F(Report, LogThatIsNoLogEndsTheRunBeforeTheEncoder) {
  // 241 bytes with an end mark at offset 220, inside the last 128. Opened as a log, this file
  // would be cut at the mark and get lines appended, so the comparison below would notice.
  const std::string wav = "RIFF wave of the rip" + std::string(200, 'w') + "\x1a" + std::string(20, 'w');
  struct Case {
    const char* what;
    Args args;
    std::string message;
  } cases[] = {
#ifndef _WIN32
      // A Windows command line holds no empty argument.
      {"an empty name", {"--stderr", "", "in.wav", "out.mpc", "--tags", "Tt=1"}, "Invalid filename"},
#endif
      {"the input", {"--stderr", "in.wav", "in.wav", "out.mpc"}, "Invalid filename: in.wav"},
      {"the output", {"in.wav", "out.mpc", "--stderr", "out.mpc"}, "Invalid filename: out.mpc"},
      {"the input under another name", {"--stderr", "other.wav", "in.wav", "out.mpc"}, "Invalid filename: other.wav"},
      {"the output an input alone names", {"--stderr", "in.mpc", "in.wav"}, "Invalid filename: in.mpc"},
      {"the input before a name of another extension", {"--stderr", "in.wav", "in.wav", "out.mpp"},
       "Invalid filename: in.wav"},
  };
  for (const Case& c : cases) {
    WriteWork("in.wav", wav);
    WriteWork("out.mpc", "old audio");
    WriteWork("in.mpc", "old audio");
    std::filesystem::remove(Work("other.wav"));
    // A hard link is the same file under a second name, so comparing names alone would not find
    // that the log is the input. The link of the round before is removed first, since creating one
    // over an existing name throws.
    std::filesystem::create_hard_link(Work("in.wav"), Work("other.wav"));
    const ProcessResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(r.out, FailureText(c.message)) << c.what;
    EXPECT_FALSE(EncoderArgs()) << c.what;
    EXPECT_EQ(ReadWork("in.wav"), wav) << c.what;
    EXPECT_EQ(ReadWork("out.mpc"), "old audio") << c.what;
    EXPECT_EQ(ReadWork("in.mpc"), "old audio") << c.what;
  }
}

TEST_F(Report, StderrAsTheLastArgumentEndsTheRunBeforeTheEncoder) {
  // Nothing follows --stderr that could be its name, so the run is refused instead of going on
  // without a log.
  const ProcessResult r = Run({"in.wav", "out.mpc", "--stderr"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("Missing log file name after --stderr"));
  EXPECT_FALSE(EncoderArgs());
}

}  // namespace
}  // namespace zorbant::testing
