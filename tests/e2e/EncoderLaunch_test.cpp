// How the encoder is found, started and waited for.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#endif

#include <filesystem>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

using Args = std::vector<std::string>;

class EncoderLaunch : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    std::filesystem::remove(In(bin_, "mppenc.exe"));
  }
};

#ifdef _WIN32
// A bare name is looked for in the program's own folder, the system
// folders, then PATH; never in the current directory.
TEST_F(EncoderLaunch, SearchFindsTheEncoderButNeverInTheCurrentDirectory) {
  const std::string tools = In(root_, "tools");
  MakeDirectory(tools);
  InstallEncoder(tools, "mppenc.exe");
  const std::string own_path = path_;
  path_ = tools + kPathListSep + own_path;
  Run({"in.wav", "out.mpc"});
  EXPECT_EQ(EncoderArgs(), Args({"in.wav", "out.mpc"})) << "on PATH";

  std::filesystem::remove(In(root_, "record"));
  path_ = own_path;
  InstallEncoder(work_, "mppenc.exe");
  path_ = own_path + kPathListSep + "." + kPathListSep + "work";
  const ProcessResult r = Run({"in.wav", "out2.mpc", "--tags", "Tt=1"});
  EXPECT_FALSE(EncoderArgs()) << "run from the current directory";
  EXPECT_EQ(r.out, FailureText(kEncoderNotStarted));
}
#else

TEST_F(EncoderLaunch, NamesAreTriedInOrderThroughTheWholePath) {
  const std::string second = root_ + "/bin2";
  std::filesystem::create_directory(second);
  path_ = second + ":" + bin_;
  // A name earlier in the list wins over a folder earlier in PATH.
  struct { std::string dir, name; std::string expected; } steps[] = {
      {second, "mpcenc", "mpcenc"}, {bin_, "mppenc", "mppenc"}, {bin_, "mppenc.exe", "mppenc.exe"}};
  for (const auto& step : steps) {
    InstallEncoder(step.dir, step.name);
    Run({"in.wav", "out.mpc"});
    EXPECT_EQ(EncoderName(), step.expected);
  }
}

TEST_F(EncoderLaunch, TheCurrentDirectoryIsNeverSearched) {
  InstallEncoder(work_, "mppenc.exe");
  path_ = ":.:work:" + bin_ + ":";
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags", "Tt=1"});
  EXPECT_FALSE(EncoderArgs());
  EXPECT_EQ(r.out, FailureText(kEncoderNotStarted));
}

TEST_F(EncoderLaunch, AFileThatCannotRunIsPassedOver) {
  const std::string second = root_ + "/bin2";
  std::filesystem::create_directory(second);
  InstallEncoder(bin_, "mppenc.exe");
  ASSERT_EQ(::chmod((bin_ + "/mppenc.exe").c_str(), 0644), 0);
  std::filesystem::create_directory(second + "/mppenc.exe");  // a folder of that name
  InstallEncoder(root_, "mppenc.exe");
  path_ = second + ":" + bin_ + ":" + root_;
  ProcessResult r = Run({"in.wav", "out.mpc"});
  EXPECT_EQ(EncoderArgs(), Args({"in.wav", "out.mpc"}));
  // Not without a word: the file that may not run is named, and why.
  const std::string passed_over = "The encoder " + bin_ + "/mppenc.exe was passed over: File access denied (it has "
                                  "no execute permission); " + root_ + "/mppenc.exe runs instead\r\n";
  EXPECT_EQ(r.err, kBanner + passed_over);
  // With no other, that file is the one the user meant.
  path_ = second + ":" + bin_;
  r = Run({"in.wav", "out.mpc", "--tags", "Tt=1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("The encoder " + bin_ + "/mppenc.exe was found but cannot be started: File access "
                               "denied (it has no execute permission)", {PutBack("out.mpc")}));
}

// A file of the encoder's name that the system cannot run: the user learns
// which file it is and why, not that none was found.
TEST_F(EncoderLaunch, AFileFoundThatCannotBeStartedIsNamed) {
  std::string other_machine = std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(9, '\0');
  other_machine += std::string("\x02\x00\x0f\x00\x01\x00\x00\x00", 8);  // executable, PA-RISC
  other_machine += std::string(64 - other_machine.size(), '\0');
  const struct { const char* what; std::string bytes; } files[] = {
      {"a script without #!", "echo not an encoder\n"},
      {"a program for another machine", other_machine},
  };
  for (const auto& f : files) {
    const std::string file = In(bin_, "mpcenc");
    WriteFileBytes(file, f.bytes);
    ASSERT_EQ(::chmod(file.c_str(), 0755), 0);
    const ProcessResult r = Run({"in.wav", "out.mpc", "--tags", "Tt=1"});
    EXPECT_EQ(r.exit_code, 1) << f.what;
    EXPECT_EQ(r.out, FailureText("The encoder " + file +
                                 " was found but cannot be started: I/O error 8 (not a program this system can run)"))
        << f.what;
    EXPECT_FALSE(FileExists(Work("out.mpc"))) << f.what;
  }
}

// A caller that ignores SIGCHLD (exec keeps that) would have the kernel
// reap the encoder, and its exit code would be lost.
TEST_F(EncoderLaunch, ACallerThatIgnoresSigchldStillGetsTheExitCode) {
  InstallEncoder(bin_, "mppenc.exe");
  ProcessOptions options;
  options.ignored_signals = {SIGCHLD};
  env_ = {"STAND_IN_EXIT=3"};
  ProcessResult r = Run({"in.wav", "out.mpc", "--tags", "Tt=1"}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("The encoder failed with exit code 3: " + encoder_file_));
  EXPECT_EQ(ReadWork("out.mpc"), kStream);

  env_ = {};
  r = Run({"in.wav", "out.mpc", "--tags", "Tt=1"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(1, {{"Tt", "1"}}));
}

// An encoder that crashes says so by the signal's name, not as an exit code
// of 128 and more.
TEST_F(EncoderLaunch, AnEncoderEndedByASignalIsToldSo) {
  InstallEncoder(bin_, "mppenc.exe");
  const struct { int signal; const char* name; } ends[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGKILL, "SIGKILL"}};
  for (const auto& e : ends) {
    env_ = {"STAND_IN_RAISE=" + std::to_string(e.signal)};
    const ProcessResult r = Run({"in.wav", "out.mpc", "--tags", "Tt=1"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, FailureText("The encoder was ended by signal " + std::to_string(e.signal) + " (" + e.name +
                                 "): " + encoder_file_));
    EXPECT_EQ(ReadWork("out.mpc"), kStream) << "no tag";
    std::filesystem::remove(Work("out.mpc"));  // a fresh rip each time
  }
}

#endif

TEST_F(EncoderLaunch, EncoderIsWaitedFor) {
  InstallEncoder(bin_, "mppenc.exe");
  env_ = {"STAND_IN_SLEEP_MS=1500"};
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags", "Tt=1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(1, {{"Tt", "1"}}));
}

// A re-rip over an old file: the old file keeps its bytes, and standard
// output gets nothing.
TEST_F(EncoderLaunch, EncoderThatCannotStartEndsTheRunWithoutATag) {
  WriteWork("out.mpc", "old audio");
  ProcessResult r = Run({"in.wav", "out.mpc", "--tags", "Tt=1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText(kEncoderNotStarted, {PutBack("out.mpc")}));
  EXPECT_EQ(r.err, kBanner);
  EXPECT_EQ(ReadWork("out.mpc"), "old audio");

  r = Run({"in.wav", "-", "--tags2", "Tt=1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kBanner + FailureText(kEncoderNotStarted));

  r = Run({"in.wav", "new.mpc"});  // no tag to write: a failure all the same
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText(kEncoderNotStarted));
}

struct FailedEncode {
  const char* name;
  std::string exit_code;
  bool writes;         // the encoder writes its stream before it fails
  std::string output;  // a file name or "-"
  bool tag_option;
  friend void PrintTo(const FailedEncode& c, std::ostream* os) { *os << c.name; }
};

class FailedEncoder : public E2eTest, public ::testing::WithParamInterface<FailedEncode> {};

// No tag anywhere: a file of the output's name keeps what it held before,
// whatever the encoder wrote, and standard output carries the encoder's own
// bytes and nothing else.
TEST_P(FailedEncoder, EndsTheRunWithItsExitCodeAndNoTag) {
  const FailedEncode& c = GetParam();
  WriteWork("out.mpc", "old audio");
  env_ = {"STAND_IN_EXIT=" + c.exit_code};
  if (!c.writes) env_.push_back("STAND_IN_NO_STREAM=1");
  Args args{"--stderr", "log.txt", "in.wav", c.output};
  if (c.tag_option) args.insert(args.end(), {"--tags2", "Title=T"});
  const ProcessResult r = Run(args);
  const std::string message = "The encoder failed with exit code " + c.exit_code + ": " + encoder_file_;
  const std::string failure = c.output == "-" ? FailureText(message) : FailureText(message, {PutBack(c.output)});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReadWork("log.txt"), "stand-in encoder ran\r\n");  // where its own messages went
  if (c.output == "-") {
    EXPECT_EQ(r.out, c.writes ? kStream : "");
    EXPECT_EQ(r.err, kBanner + failure);
  } else {
    EXPECT_EQ(r.out, failure);
    EXPECT_EQ(r.err, kBanner);
    EXPECT_EQ(ReadWork(c.output), "old audio");
    EXPECT_FALSE(FileExists(Work("out.mpc.zorbant-old"))) << "put back";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedEncoder,
    ::testing::Values(FailedEncode{"BeforeWritingOverAnOldFile", "3", false, "out.mpc", true},
                      FailedEncode{"AfterWritingAFile", "1", true, "out.mpc", true},
                      FailedEncode{"WithoutATagOption", "2", true, "out.mpc", false},
                      FailedEncode{"HighestPosixCode", "255", true, "out.mpc", true},
                      FailedEncode{"AfterItsStream", "1", true, "-", true},
                      FailedEncode{"BeforeItsStream", "4", false, "-", true}),
    [](const ::testing::TestParamInfo<FailedEncode>& info) { return info.param.name; });

}  // namespace
}  // namespace zorbant::testing
