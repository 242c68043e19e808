#include <gtest/gtest.h>

#include "TestFiles.h"
#include "apetag/ApeTag.h"

namespace zorbant {
namespace {

TApeTagHeader FromBytes(const std::string& bytes) {
  return DecodeBlock(reinterpret_cast<const unsigned char*>(bytes.data()));
}

// Other readers take any block that begins "APETAGEX" for a footer: its
// flags and reserved bytes are not looked at.
TEST(TagBlock, RecognisedByThePreambleAlone) {
  for (std::int32_t version : {0, 1000, 2000, -7, 123456}) {
    for (std::uint32_t flags : {0u, 0x80000000u, 0xA0000000u, 0xFFFFFFFFu}) {
      EXPECT_TRUE(IsTagBlock(FromBytes(test::Block(version, -1, 99, flags))));
    }
  }
  for (int reserved = 24; reserved < 32; ++reserved) {
    std::string bytes = test::Block(2000, 50, 1, 0);
    bytes[reserved] = '\xFF';
    EXPECT_TRUE(IsTagBlock(FromBytes(bytes))) << reserved;
  }
  for (int preamble = 0; preamble < 8; ++preamble) {
    std::string bytes = test::Block(2000, 50, 1, 0);
    bytes[preamble] ^= 0x20;  // "aPETAGEX" ... "APETAGEx"
    EXPECT_FALSE(IsTagBlock(FromBytes(bytes))) << preamble;
  }
}

TEST(TagBlock, EncodesLittleEndian) {
  TApeTagHeader block;
  block.Version = 2000;
  block.TagSize = 50;
  block.ItemCount = 1;
  block.Flags = 0xA0000000u;
  EXPECT_EQ(EncodeBlock(block), test::Block(2000, 50, 1, 0xA0000000u));
  const TApeTagHeader back = DecodeBlock(reinterpret_cast<const unsigned char*>(EncodeBlock(block).data()));
  EXPECT_EQ(back.Version, 2000);
  EXPECT_EQ(back.TagSize, 50);
  EXPECT_EQ(back.ItemCount, 1);
  EXPECT_EQ(back.Flags, 0xA0000000u);
}

TEST(TagBlock, VersionTimesAThousand) {
  EXPECT_EQ(VersionToBlock(1.0f), 1000);
  EXPECT_EQ(VersionToBlock(2.0f), 2000);
  EXPECT_EQ(VersionToBlock(0.0f), 0);
  EXPECT_EQ(VersionToBlock(1.5f), 1500);
  EXPECT_EQ(VersionToBlock(0.0014f), 1);
  EXPECT_EQ(VersionFromBlock(1000), 1.0f);
  EXPECT_EQ(VersionFromBlock(2000), 2.0f);
  EXPECT_EQ(VersionFromBlock(1500), 1.5f);
  // Only 1000 has the version 1.0 layout; a number below it reads as 2.0.
  for (std::int32_t version : {0, 999, 1001, -1, INT32_MIN, INT32_MIN + 1000, 2000}) {
    SCOPED_TRACE(version);
    EXPECT_FALSE(IsVersion1Block(version));
    if (version < 1000) {
      EXPECT_EQ(VersionFromBlock(version), 2.0f);
    }
  }
  EXPECT_TRUE(IsVersion1Block(1000));
}

// A file that another program cut short after its size was taken: the
// handle's Size tells |missing| bytes more than there are.
class CutShortEnv final : public Env {
 public:
  explicit CutShortEnv(std::int64_t missing) : missing_(missing) {}

  Status OpenExisting(const std::string& name, FileAccess access, std::unique_ptr<File>* file) override {
    std::unique_ptr<File> inner;
    const Status status = base_->OpenExisting(name, access, &inner);
    if (status.ok()) *file = std::make_unique<CutShortFile>(std::move(inner), missing_);
    return status;
  }
  Status Create(const std::string& name, std::unique_ptr<File>* file) override { return base_->Create(name, file); }
  Status Rename(const std::string& from, const std::string& to) override { return base_->Rename(from, to); }
  Status Delete(const std::string& name) override { return base_->Delete(name); }
  bool Exists(const std::string& name) override { return base_->Exists(name); }
  Status CopyAttributes(const std::string& from, const std::string& to) override {
    return base_->CopyAttributes(from, to);
  }
  std::u16string CodePageToWide(std::string_view text) override { return base_->CodePageToWide(text); }
  std::string WideToCodePage(std::u16string_view text) override { return base_->WideToCodePage(text); }

 private:
  class CutShortFile final : public File {
   public:
    CutShortFile(std::unique_ptr<File> inner, std::int64_t missing) : inner_(std::move(inner)), missing_(missing) {}
    Status Size(std::int64_t* size) override {
      const Status status = inner_->Size(size);
      *size += missing_;
      return status;
    }
    Status Position(std::int64_t* position) override { return inner_->Position(position); }
    Status Seek(std::int64_t position) override { return inner_->Seek(position); }
    Status Read(void* buffer, std::size_t n, std::size_t* bytes_read) override {
      return inner_->Read(buffer, n, bytes_read);
    }
    Status Write(const void* data, std::size_t n) override { return inner_->Write(data, n); }
    Status Truncate() override { return inner_->Truncate(); }
    Status Sync() override { return inner_->Sync(); }
    Status Close() override { return inner_->Close(); }

   private:
    std::unique_ptr<File> inner_;
    std::int64_t missing_;
  };

  Env* base_ = Env::Default();
  std::int64_t missing_;
};

// The reader decodes no block of fewer than 32 bytes: where the file ends
// inside the footer's place, the read fails as one beyond the end.
TEST(TagBlock, TheReaderNeedsThirtyTwoBytesOfABlock) {
  test::TempDir dir;
  const std::string path = dir.File("short");
  test::WriteAll(path, std::string(40, 'x'));
  for (const std::int64_t missing : {1, 24, 31}) {
    SCOPED_TRACE(missing);
    CutShortEnv env(missing);
    TApeTag tag(&env);
    try {
      tag.ReadFromFile(path);
      ADD_FAILURE() << "read past the end";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), 100);
      EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
  }
}

TEST(TagBlock, ItemLayout) {
  Env& env = *Env::Default();
  TApeTagItem item;
  item.Key = "Artist";
  item.Value = u"Abc";
  std::string out;
  WriteItem(out, item, false, env);
  EXPECT_EQ(out, test::Item("Artist", "Abc"));
  EXPECT_EQ(out.size(), 18u);
  out.clear();
  WriteItem(out, item, true, env);
  EXPECT_EQ(out, test::Item("Artist", std::string("Abc\0", 4)));
  EXPECT_EQ(out.size(), 19u);
  item.Key.clear();
  out.clear();
  WriteItem(out, item, false, env);
  EXPECT_EQ(out, std::string("\x03\0\0\0\0\0\0\0\0Abc", 12));
}

}  // namespace
}  // namespace zorbant
