#include <gtest/gtest.h>

#include "FaultEnv.h"
#include "TestFiles.h"
#include "apetag/ApeTag.h"

namespace zorbant {
namespace {

// DecodeBlock gets no length, so |bytes| must hold a whole block of 32 bytes.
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

// The reader decodes no block of fewer than 32 bytes: where the file ends
// inside the footer's place, the read fails as one beyond the end.
TEST(TagBlock, TheReaderNeedsThirtyTwoBytesOfABlock) {
  test::TempDir dir;
  const std::string path = dir.File("short");
  test::WriteAll(path, std::string(40, 'x'));
  for (const std::int64_t missing : {1, 24, 31}) {
    SCOPED_TRACE(missing);
    // Cut short by another program after its size was taken.
    FaultEnv env;
    env.SizeTellsMore(missing);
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

// An item is a 4-byte value size, 4 bytes of flags, the key, a zero byte and the value: 4 + 4 + 6
// + 1 + 3 = 18. The third argument of WriteItem adds a zero byte after the value. An empty key
// still gets its zero byte, giving 12.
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
