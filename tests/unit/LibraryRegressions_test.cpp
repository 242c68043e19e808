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
  EXPECT_EQ(VersionToBlock(VersionFromBlock(INT32_MIN)), INT32_MIN);
}

// A footer without items whose TagSize is negative puts the items past the end
// of the file: there is nothing to read, and the read succeeds.
TEST(LibraryRegressions, NegativeTagSizeWithoutItemsIsAnEmptyTag) {
  ScratchDir dir;
  const std::string name = dir / "a.ape";
  WriteWholeFile(name, AudioBytes(100) + Footer(2000, -100, 0, kFlagHasHeader));
  TApeTag tag;
  tag.ReadFromFile(name);
  EXPECT_TRUE(tag.Exists);
  EXPECT_EQ(tag.Count(), 0);
  EXPECT_EQ(tag.Version, 2.0f);

  // With an item announced, the read still fails.
  WriteWholeFile(name, AudioBytes(100) + Footer(2000, -100, 1, kFlagHasHeader));
  EXPECT_THROW(tag.ReadFromFile(name), EInOutError);
}

}  // namespace
}  // namespace zorbant
