// Inputs that once broke the tag library.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "apetag/ApeTag.h"
#include "tests/unit/ScratchDir.h"

namespace zorbant {
namespace {

std::string Footer(std::int32_t version, std::int32_t tag_size, std::int32_t item_count, std::uint32_t flags) {
  TApeTagHeader block;
  block.Version = version;
  block.TagSize = tag_size;
  block.ItemCount = item_count;
  block.Flags = flags;
  return EncodeBlock(block);
}

// A tag read with a block Version at either end of its range, written back in
// its own version: the float comes back just outside the range (found by the
// round-trip fuzz target, as undefined behaviour).
TEST(LibraryRegressions, VersionAtTheEndsOfTheBlockRangeWritesBackWithinIt) {
  for (const std::int32_t version : {INT32_MAX, INT32_MIN}) {
    ScratchDir dir;
    const std::string name = dir / "a.ape";
    WriteWholeFile(name, AudioBytes(100) + Footer(version, 32, 0, 0));
    TApeTag tag;
    tag.ReadFromFile(name);
    tag.WriteToFile(name);
    TApeTag back;
    back.ReadFromFile(name);
    EXPECT_EQ(back.Version, tag.Version) << version;
  }
  EXPECT_EQ(VersionToBlock(VersionFromBlock(INT32_MAX)), INT32_MAX);
}

// A footer whose TagSize is negative once sent the writer 2 GiB past the end
// of the file.  It is no tag: the reader finds none and says why, and the
// writer keeps its bytes.
TEST(LibraryRegressions, NegativeTagSizeIsNoTag) {
  ScratchDir dir;
  const std::string name = dir / "a.ape";
  for (std::int32_t count : {0, 1}) {
    const std::string before = AudioBytes(100) + Footer(2000, -100, count, kFlagHasHeader);
    WriteWholeFile(name, before);
    TApeTag tag;
    tag.ReadFromFile(name);
    EXPECT_FALSE(tag.Exists);
    EXPECT_EQ(tag.Damage, "its size is smaller than its footer");
    tag.SetValue("Artist", TTagValue::AnsiText("A"));
    tag.WriteToFile(name);
    EXPECT_EQ(ReadWholeFile(name), before + tag.ToBytes());
  }
}

// A tag at the start whose last value holds "TAG" 128 bytes before the end of
// the file: no ID3v1 tag stands there, so nothing after the tag at the start
// is kept twice (found by the round-trip fuzz target).
TEST(LibraryRegressions, IdThreeMarkInsideTheTagAtTheStartIsNoId3v1Tag) {
  ScratchDir dir;
  const std::string name = dir / "a.ape";
  const std::string audio = AudioBytes(200);
  TApeTag leading;
  leading.SetValue("Comment", TTagValue::AnsiText(std::string(40, 'c') + "TAG" + std::string(40, 'c')));
  leading.SetVersionNumber(2);
  const std::string start = leading.ToBytes();
  // "TAG" 128 bytes before the end.
  const std::size_t mark = start.find("cTAGc") + 1;
  const std::string before = start + audio.substr(0, 128 - (start.size() - mark));
  ASSERT_EQ(before.substr(before.size() - 128, 3), "TAG");
  WriteWholeFile(name, before);
  TApeTag tag;
  tag.ReadFromFile(name);
  EXPECT_TRUE(tag.Exists && tag.TagAtStart && !tag.TagAtEnd);
  tag.TagAtStart = false;
  tag.WriteToFile(name);
  EXPECT_EQ(ReadWholeFile(name), before.substr(start.size()) + tag.ToBytes());
}

}  // namespace
}  // namespace zorbant
