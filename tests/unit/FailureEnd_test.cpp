// How a failed run ends, through the program's whole sequence in this
// process: what it shows, whether it waits, and a fault that no real run
// can be made to meet on demand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestFiles.h"
#include "app/FailurePath.h"
#include "app/RunSequence.h"
#include "platform/Env.h"

#ifndef _WIN32
#include <sys/wait.h>

#include <cerrno>

#include "platform/posix/env_posix.h"
#endif

namespace zorbant {
namespace {

// The platform's own Env, with standard output and error caught, the
// console's kind chosen, and the reads of standard input counted.  Programs
// run through |processes|.
class ConsoleEnv final : public Env {
 public:
  explicit ConsoleEnv(bool closes_with_program, Env* processes = Env::Default())
      : closes_(closes_with_program), processes_(processes) {}

  Status OpenExisting(const std::string& name, FileAccess access, std::unique_ptr<File>* file) override {
    return base_->OpenExisting(name, access, file);
  }
  Status Create(const std::string& name, std::unique_ptr<File>* file) override { return base_->Create(name, file); }
  Status Rename(const std::string& from, const std::string& to) override {
    if (!refused_rename_from.empty() && from == refused_rename_from) return Status::Error(kAccessDenied);
    return base_->Rename(from, to);
  }
  Status Delete(const std::string& name) override { return base_->Delete(name); }
  bool Exists(const std::string& name) override { return base_->Exists(name); }
  Status CopyAttributes(const std::string& from, const std::string& to) override {
    return base_->CopyAttributes(from, to);
  }
  std::u16string CodePageToWide(std::string_view text) override { return base_->CodePageToWide(text); }
  std::string WideToCodePage(std::u16string_view text) override { return base_->WideToCodePage(text); }

  bool ProbeStdout() override { return true; }
  Status WriteStdout(std::string_view bytes) override {
    out += bytes;
    return Status::OK();
  }
  Status WriteStderr(std::string_view bytes) override {
    err += bytes;
    return Status::OK();
  }
  bool ConsoleClosesWithProgram() override { return closes_; }
  std::string ReadStdinLine() override {
    ++lines_read;
    return std::string();
  }
  ProcessOutcome RunAndWait(const ProcessLaunch& launch) override { return processes_->RunAndWait(launch); }

  std::string out, err;
  int lines_read = 0;
  std::string refused_rename_from;  // a rename of this file fails

 private:
  Env* base_ = Env::Default();
  bool closes_;
  Env* processes_;
};

// The prompt and the wait go together, and only where the console would
// close with the program: a terminal, a shared console, a pipe or a file
// keeps the message, and a ripper that holds one must never stall.
TEST(FailureEnd, WaitsForEnterOnlyWhereTheConsoleClosesWithTheProgram) {
  const std::vector<std::string> outcome = {"the previous out.mpc was put back"};
  for (const bool closes : {false, true}) {
    SCOPED_TRACE(closes);
    ConsoleEnv env(closes);
    EXPECT_EQ(ReportFailure(env, TFailureTarget{true, false}, "Disk full: out.mpc", outcome), 1);
    EXPECT_EQ(env.out, std::string("Disk full: out.mpc\r\nthe previous out.mpc was put back\r\n") +
                           (closes ? "Press Enter to exit\r\n" : ""));
    EXPECT_EQ(env.lines_read, closes ? 1 : 0);
    // With the stream on standard output, the same on standard error.
    ConsoleEnv streaming(closes);
    ReportFailure(streaming, TFailureTarget{true, true}, "Disk full: standard output");
    EXPECT_EQ(streaming.out, "");
    EXPECT_EQ(streaming.err,
              std::string("Disk full: standard output\r\n") + (closes ? "Press Enter to exit\r\n" : ""));
  }
}

#ifndef _WIN32
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    const char* old = std::getenv("PATH");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() { had_ ? ::setenv("PATH", old_.c_str(), 1) : ::unsetenv("PATH"); }

 private:
  bool had_ = false;
  std::string old_;
};

// A wait that someone else's wait came before: the child has ended, and
// waitpid tells of no such child.
pid_t ReapedBeforeUs(pid_t pid, int* status, int options) {
  int ignored = 0;
  while (::waitpid(pid, &ignored, options) < 0 && errno == EINTR) {
  }
  *status = 0;
  errno = ECHILD;
  return -1;
}

// An encoder whose end cannot be waited for (someone else reaped it) has
// not been seen to succeed: the run fails with the system's reason, and
// whatever the encoder wrote gets no tag.
TEST(FailureEnd, AnEncoderWhoseEndCannotBeWaitedForFailsTheRunWithoutATag) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.File("bin"));
  const std::string encoder = dir.File("bin") + "/mppenc";
  std::filesystem::copy_file(STAND_IN_EXE, encoder);
  const ScopedPath path(dir.File("bin"));
  const std::string out = dir.File("out.mpc");
  const std::unique_ptr<Env> reaped = posix::NewEnvWaitingBy(ReapedBeforeUs);
  ConsoleEnv env(false, reaped.get());
  EXPECT_EQ(RunProgram(env, {dir.File("in.wav"), out, "--tags2", "Title=T"}), 1);
  EXPECT_EQ(env.out, "The encoder " + encoder +
                         " ran, but its end could not be waited for: I/O error 10 (no such child process)\r\n");
  EXPECT_EQ(test::ReadAll(out), "MPCK stand-in stream\n") << "the encoder's bytes, and no tag";

  // The platform's own Env waits as ever.
  ConsoleEnv again(false);
  EXPECT_EQ(RunProgram(again, {dir.File("in.wav"), out, "--tags2", "Title=T"}), 0) << again.out;
}

// A failed re-rip whose old file cannot be put back (its rename refused)
// says where that file is, in place of "was put back".
TEST(FailureEnd, AnOldFileThatCannotBePutBackIsToldWhereItIs) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.File("bin"));
  std::filesystem::copy_file(STAND_IN_EXE, dir.File("bin") + "/mppenc");
  const ScopedPath path(dir.File("bin"));
  ::setenv("STAND_IN_EXIT", "2", 1);
  const std::string out = dir.File("out.mpc"), aside = out + ".zorbant-old";
  test::WriteAll(out, "old rip");
  ConsoleEnv env(false);
  env.refused_rename_from = aside;
  EXPECT_EQ(RunProgram(env, {dir.File("in.wav"), out, "--tags2", "Title=T"}), 1);
  ::unsetenv("STAND_IN_EXIT");
  EXPECT_EQ(env.out, "The encoder failed with exit code 2: " + dir.File("bin") + "/mppenc\r\nthe previous " + out +
                         " is kept as " + aside + "\r\n");
  EXPECT_EQ(test::ReadAll(aside), "old rip");
}
#endif

}  // namespace
}  // namespace zorbant
