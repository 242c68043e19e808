// A user without write rights to a folder: what Windows denies for good is
// tried once and fails as before; a file that another program holds is
// still waited for.  without-write-rights.sh runs these under Wine as a user
// who may not write ZORBANT_NO_WRITE_FOLDER (which holds "out.mpc" and
// "log.txt"), with Wine's file trace in ZORBANT_FILE_TRACE, where the
// program's tries are counted.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

class WithoutWriteRights : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    const char* folder = std::getenv("ZORBANT_NO_WRITE_FOLDER");
    const char* trace = std::getenv("ZORBANT_FILE_TRACE");
    if (folder == nullptr || trace == nullptr) GTEST_SKIP() << "for without-write-rights.sh";
    folder_ = folder;
    trace_ = trace;
  }

  std::string NoWrite(const std::string& name) const { return folder_ + "\\" + name; }

  // Runs the program with |args| and counts the calls of Win32's |call| that
  // it made on a file named |name| (the first name a call's trace line
  // shows), with |then| after the name ("," for the source of a rename).
  int CountCalls(const std::vector<std::string>& args, const std::string& call, const std::string& name,
                 const std::string& then, ProcessResult* result) {
    const std::string::size_type before = ReadFileBytes(trace_).size();
    ProcessOptions options;
    options.env = {"WINEDEBUG=trace+file"};
    *result = Run(args, options);
    const std::string trace = ReadFileBytes(trace_).substr(before);
    const std::string mark = ":" + call + " ";
    // The name stands in quotes, after a folder's backslash (doubled there)
    // or alone.
    const std::string file = name + "\"" + then;
    int calls = 0;
    for (std::string::size_type start = 0, end; start < trace.size(); start = end + 1) {
      end = trace.find('\n', start);
      if (end == std::string::npos) end = trace.size();
      const std::string line = trace.substr(start, end - start);
      const std::string::size_type at = line.find(file);
      if (line.find(mark) != std::string::npos && at != std::string::npos && at > 0 &&
          (line[at - 1] == '\\' || line[at - 1] == '"'))
        ++calls;
    }
    return calls;
  }

  std::string folder_, trace_;
};

// The re-rip's old file cannot be moved aside: one try, and the run fails
// before the encoder starts, saying why.
TEST_F(WithoutWriteRights, AFolderTheUserMayNotWriteIsTriedOnce) {
  ProcessResult r;
  EXPECT_EQ(CountCalls({"in.wav", NoWrite("out.mpc"), "--tags2", "Title=T"}, "MoveFileWithProgressW", "out.mpc", ",",
                       &r),
            1);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("File access denied: " + NoWrite("out.mpc") + " (the folder may not be written)"));
  EXPECT_FALSE(EncoderArgs().has_value());
  EXPECT_EQ(ReadFileBytes(NoWrite("out.mpc")), "old rip");
  EXPECT_FALSE(FileExists(NoWrite("out.mpc.zorbant-old")));
}

// A log the user may not write: opened once, created once, and the message
// of before.
TEST_F(WithoutWriteRights, ALogTheUserMayNotWriteIsTriedOnce) {
  ProcessResult r;
  EXPECT_EQ(CountCalls({"--stderr", NoWrite("log.txt"), "in.wav", "out.mpc", "--tags2", "Title=T"}, "CreateFileW",
                       "log.txt", " GENERIC", &r),
            2);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("File access denied: " + NoWrite("log.txt")));
  EXPECT_EQ(ReadFileBytes(NoWrite("log.txt")), "earlier log\r\n");
  EXPECT_FALSE(EncoderArgs().has_value());
}

// A log that another program holds for a moment, in a folder the user may
// write: tried again until it is let go.
TEST_F(WithoutWriteRights, AFileHeldForAMomentIsStillWaitedFor) {
  WriteWork("log.txt", "");
  HANDLE held = ::CreateFileA(Work("log.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([&] {
    ::Sleep(300);
    ::CloseHandle(held);
  });
  ProcessResult r;
  const int opens = CountCalls({"--stderr", "log.txt", "in.wav", "out.mpc", "--tags2", "Title=T"}, "CreateFileW",
                               "log.txt", " GENERIC", &r);
  release.join();
  EXPECT_GT(opens, 1);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadWork("log.txt"), "stand-in encoder ran\r\n");
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
}

}  // namespace
}  // namespace zorbant::testing
