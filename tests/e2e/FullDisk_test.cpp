// The program on a disk that really is full: a small tmpfs mounted under
// the test's work folder.  That needs root; elsewhere the test is skipped
// and says why.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/e2e/E2eFixture.h"

namespace zorbant::testing {
namespace {

constexpr std::size_t kPage = 4096;

class FullDisk : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "not root: cannot mount a small tmpfs to fill";
    disk_ = Work("disk");
    std::filesystem::create_directory(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs on " << disk_ << ": " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
    E2eTest::TearDown();
  }

  // Takes every free page.
  void Fill() {
    const std::string filler = disk_ + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string page(kPage, 'f');
    while (::write(fd, page.data(), page.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
  }

  // A run whose encoder's |stream| fills whole pages: the room left takes
  // it, the tag after it needs a page more.
  ProcessResult RunWhereTheTagDoesNotFit(const std::string& output, const std::string& stream) {
    const std::string room = disk_ + "/room";
    WriteFileBytes(room, stream);
    Fill();
    std::filesystem::remove(room);
    env_.push_back("STAND_IN_CONTENT=" + stream);
    return Run({"in.wav", output, "--tags2", "Artist=Someone", "Title=" + std::string(200, 't')});
  }

  std::string disk_;
  bool mounted_ = false;
};

TEST_F(FullDisk, TagThatDoesNotFitEndsTheRunWithDiskFullAndKeepsTheStream) {
  const std::string stream(2 * kPage, 'a');
  const std::string output = disk_ + "/out.mpc";
  const ProcessResult r = RunWhereTheTagDoesNotFit(output, stream);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("Disk full: " + output, {output + " was encoded but not tagged"}));
  const std::string after = ReadFileBytes(output);
  EXPECT_EQ(after.substr(0, stream.size()), stream);
  EXPECT_FALSE(FileExists(output + ".old"));
}

// A re-rip whose tag does not fit: the previous rip comes back whole.
TEST_F(FullDisk, ReRipWhoseTagDoesNotFitPutsTheOldFileBack) {
  const std::string old(2 * kPage, 'o'), stream(2 * kPage, 'a');
  const std::string output = disk_ + "/out.mpc";
  WriteFileBytes(output, old);
  const ProcessResult r = RunWhereTheTagDoesNotFit(output, stream);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("Disk full: " + output, {PutBack(output)}));
  EXPECT_TRUE(ReadFileBytes(output) == old);
  EXPECT_FALSE(FileExists(output + ".zorbant-old"));
  EXPECT_FALSE(FileExists(output + ".old"));
}

}  // namespace
}  // namespace zorbant::testing
