// A ripper cancels a track by ending the program: the encoder ends with it,
// however the program ends, and no tag is written.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

struct CancelCase {
  const char* name;
  int signal;          // POSIX: how the program is ended; Windows: TerminateProcess
  std::string output;  // a file, or "-"
  bool in_a_job = false;  // the program runs in a job of its caller's, as a ripper may start it
  // POSIX: the signal that the stand-in records as the one that ends it (0:
  // none reaches it but SIGKILL), or the stand-in ignores every request to
  // end it.
  int recorded = 0;
  bool ignores_requests = false;
  friend void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }
};

class Cancel : public E2eTest, public ::testing::WithParamInterface<CancelCase> {
 protected:
  // The stand-in writes its stream, tells its pid and takes its time.
  ProcessOptions EndedWhileTheEncoderRuns(int signal, int linger_ms, bool ignores_requests = false) {
    env_ = {"STAND_IN_PID_FILE=" + PidFile(), "STAND_IN_LINGER_MS=" + std::to_string(linger_ms),
            ignores_requests ? "STAND_IN_IGNORE_SIGNALS=1" : "STAND_IN_SIGNAL_FILE=" + SignalFile()};
    ProcessOptions options;
    options.end_when_exists = PidFile();
    options.end_signal = signal;
    return options;
  }
  std::string PidFile() const { return In(root_, "pid"); }
  std::string SignalFile() const { return In(root_, "signals"); }

  // Whether the stand-in ended within a second; if not, it is ended here.
  bool StandInEnded() {
    const int pid = std::atoi(ReadFileBytes(PidFile()).c_str());
    if (pid <= 0) return false;
    for (int i = 0; i < 100 && ProcessRuns(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ProcessRuns(pid)) return true;
    KillProcess(pid);
    return false;
  }
};

TEST_P(Cancel, TheEncoderEndsWithTheProgramAndNoTagIsWritten) {
  const CancelCase& c = GetParam();
  ProcessOptions options = EndedWhileTheEncoderRuns(c.signal, 30000, c.ignores_requests);
  if (c.in_a_job) options.timeout_ms = 60000;  // a guarded run is one
  const ProcessResult r = Run({"in.wav", c.output, "--tags2", "Title=T"}, options);
  EXPECT_TRUE(StandInEnded());
  EXPECT_GE(r.seconds_after_end, 0.0);
  EXPECT_LT(r.seconds_after_end, 1.0) << "the encoder outlived the program";
  EXPECT_EQ(c.output == "-" ? r.out : ReadWork(c.output), kStream);
#ifndef _WIN32
  // It ends as the signal ends a program: the ripper sees it so.
  EXPECT_EQ(r.exit_code, 128 + c.signal);
  // The encoder was asked as we were.
  EXPECT_EQ(ReadFileBytes(SignalFile()), c.recorded != 0 ? std::to_string(c.recorded) + "\n" : "");
#endif
}

const CancelCase kEnds[] = {
#ifdef _WIN32
    {"TerminateProcess", 0, "out.mpc"},
    {"TerminateProcessOutputToStdout", 0, "-"},
    {"TerminateProcessInsideAJob", 0, "out.mpc", true},
#else
    {"SIGKILL", SIGKILL, "out.mpc"},
    {"SIGTERM", SIGTERM, "out.mpc", false, SIGTERM},
    {"SIGINT", SIGINT, "out.mpc", false, SIGINT},
    {"SIGHUP", SIGHUP, "out.mpc", false, SIGHUP},
    {"SIGKILLOutputToStdout", SIGKILL, "-"},
    {"SIGTERMOutputToStdout", SIGTERM, "-", false, SIGTERM},
    // Only SIGKILL ends an encoder that ignores the rest.
    {"SIGKILLWithAnEncoderThatIgnoresRequests", SIGKILL, "out.mpc", false, 0, true},
#endif
};
INSTANTIATE_TEST_SUITE_P(Ends, Cancel, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

#ifndef _WIN32
// Started with SIGHUP ignored, as nohup starts it: the encoder keeps that,
// and the run goes on to its end.
TEST_F(Cancel, ASignalIgnoredFromTheStartStaysIgnored) {
  ProcessOptions options = EndedWhileTheEncoderRuns(SIGHUP, 300);
  options.ignored_signals = {SIGHUP};
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
}

// At a terminal a Ctrl-C reaches the encoder by itself, as it is in our
// foreground group: it is not passed on a second time.
TEST_F(Cancel, CtrlCAtATerminalReachesTheEncoderOnce) {
  env_ = {"STAND_IN_SIGNAL_FILE=" + SignalFile(), "STAND_IN_SIGNAL_GRACE_MS=500", "STAND_IN_LINGER_MS=5000",
          "STAND_IN_CONTENT=encoding\n"};
  ProcessOptions options;
  options.stdin_terminal = true;
  options.terminal_session = true;
  options.type_after = "encoding\n";
  options.pause_ms = 100;
  options.terminal_line = "\x03";
  options.timeout_ms = 30000;
  const ProcessResult r = Run({"in.wav", "-", "--tags2", "Title=T"}, options);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(ReadFileBytes(SignalFile()), "2\n");
  EXPECT_EQ(r.exit_code, 128 + SIGINT);
  EXPECT_EQ(r.out, "encoding\n");
}
#endif

}  // namespace
}  // namespace zorbant::testing
