// How the encoder is found, started and waited for.
#include <gtest/gtest.h>

#ifndef _WIN32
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
  EXPECT_EQ(r.out, "File not found\r\nPress Enter to exit\r\n");
}

TEST_F(EncoderLaunch, EncoderFoundNowhereLeavesTheTagWithoutAFile) {
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags", "Tt=1"});
  EXPECT_FALSE(EncoderArgs());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "File not found\r\nPress Enter to exit\r\n");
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
  EXPECT_EQ(r.out, "File not found\r\nPress Enter to exit\r\n");
}

TEST_F(EncoderLaunch, AFileThatCannotRunIsPassedOver) {
  const std::string second = root_ + "/bin2";
  std::filesystem::create_directory(second);
  InstallEncoder(bin_, "mppenc.exe");
  ASSERT_EQ(::chmod((bin_ + "/mppenc.exe").c_str(), 0644), 0);
  std::filesystem::create_directory(second + "/mppenc.exe");  // a folder of that name
  InstallEncoder(root_, "mppenc.exe");
  path_ = second + ":" + bin_ + ":" + root_;
  Run({"in.wav", "out.mpc"});
  EXPECT_EQ(EncoderArgs(), Args({"in.wav", "out.mpc"}));
}

#endif

TEST_F(EncoderLaunch, EncoderIsWaitedForAndItsExitCodeIgnored) {
  InstallEncoder(bin_, "mppenc.exe");
  env_ = {"STAND_IN_SLEEP_MS=1500", "STAND_IN_EXIT=3"};
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags", "Tt=1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(1, {{"Tt", "1"}}));
}

}  // namespace
}  // namespace zorbant::testing
