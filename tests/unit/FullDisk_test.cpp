// The writer on a disk that really is full: a 256 KiB tmpfs, mounted for the
// test.  That needs root (and a system that lets it mount); elsewhere the
// tests are skipped and say why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apetag/ApeTag.h"
#include "tests/unit/ScratchDir.h"

namespace zorbant {
namespace {

constexpr std::size_t kPage = 4096;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "not root: cannot mount a small tmpfs to fill";
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs on " << dir_.path() << ": " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }

  // Takes all the free space but |leave| bytes (whole pages).
  void Fill(std::size_t leave) {
    const std::string filler = dir_ / "filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<char> page(kPage, 'f');
    off_t size = 0;
    for (;;) {
      const ssize_t put = ::write(fd, page.data(), page.size());
      if (put <= 0) break;
      size += put;
    }
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_GE(static_cast<std::size_t>(size), leave);
    ASSERT_EQ(::ftruncate(fd, size - static_cast<off_t>(leave)), 0);
    ::close(fd);
  }

  static TApeTag Tag(bool at_start) {
    TApeTag tag;
    tag.SetValue("Artist", TTagValue::AnsiText("Someone"));
    tag.SetValue("Title", TTagValue::AnsiText(std::string(300, 't')));
    tag.SetVersionNumber(2);
    tag.TagAtStart = at_start;
    return tag;
  }

  static std::string Failure(TApeTag& tag, const std::string& name) {
    try {
      tag.WriteToFile(name);
    } catch (const EFailure& error) {
      return error.what();
    }
    return "";
  }

  ScratchDir dir_;
  bool mounted_ = false;
};

TEST_F(FullDisk, InPlaceWriteStopsWithDiskFullAndPutsTheFileBack) {
  // The audio ends 40 bytes short of a page: the first 40 bytes of the tag
  // fit, the rest does not.  The old tag at the end, when there is one, is
  // overwritten first and must come back.
  const std::string name = dir_ / "song.mpc";
  const std::string audio = AudioBytes(16 * kPage - 40);
  for (const std::string& old_tag : {std::string(), Tag(false).ToBytes()}) {
    SCOPED_TRACE(old_tag.empty() ? "no tag before" : "a tag before");
    WriteWholeFile(name, audio + old_tag);
    Fill(0);
    TApeTag tag = Tag(false);
    tag.SetValue("Cover Art (Front)", StringToByteArray(std::string(3 * kPage, '\x89')));
    EXPECT_EQ(Failure(tag, name), "Disk full");
    EXPECT_TRUE(ReadWholeFile(name) == audio + old_tag) << "the file is not what it was";
    EXPECT_FALSE(FileExists(name + ".old"));
    std::remove((dir_ / "filler").c_str());
  }
}

class FullDiskRewrite : public FullDisk, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FullDiskRewrite, StopsWithDiskFullAndPutsTheFileBack) {
  const std::string name = dir_ / "song.mpc";
  const std::string old = AudioBytes(100 * 1024) + Tag(false).ToBytes();
  WriteWholeFile(name, old);
  Fill(GetParam());

  TApeTag tag = Tag(true);
  EXPECT_EQ(Failure(tag, name), "Disk full");
  EXPECT_TRUE(ReadWholeFile(name) == old) << "the file is not what it was";
  EXPECT_FALSE(FileExists(name + ".old"));
}

// No room even for the tag at the start, and room for part of the copy.
INSTANTIATE_TEST_SUITE_P(FreeBytes, FullDiskRewrite, ::testing::Values(0, 8 * kPage));

}  // namespace
}  // namespace zorbant
