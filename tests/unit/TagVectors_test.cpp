// The damaged and foreign tags of other libraries' test files, through the
// reader and through the writer (as the file a tag is written into).
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "apetag/ApeTag.h"
#include "tests/vectors/TagVectors.h"
#include "utf8/UTF8Lib.h"

namespace zorbant {
namespace {

// Runs each vector through two independent checks, with a new fixture and so a new file for each.
// The reader test stores the vector's bytes and compares the parsed tag with its expected fields;
// the writer test tags the same bytes and expects the vector's before and after parts around the
// new tag.
class TagVectors : public ::testing::TestWithParam<vectors::Vector> {
 protected:
  test::TempDir dir_;
  // Declared after dir_, since members initialize in that order.
  std::string path_ = dir_.File("x.ape");
};

TEST_P(TagVectors, ReaderGivesWhatCanBeReadAndNamesTheDamage) {
  const vectors::Vector& v = GetParam();
  test::WriteAll(path_, v.bytes);
  TApeTag tag;
  tag.ReadFromFile(path_);
  EXPECT_EQ(tag.Exists, v.exists);
  EXPECT_EQ(tag.Damage, v.damage);
  ASSERT_EQ(tag.Count(), static_cast<int>(v.items.size()));
  for (std::size_t i = 0; i < v.items.size(); ++i) {
    SCOPED_TRACE(i);
    const TApeTagItem& got = tag.Items[i];
    const vectors::Item& want = v.items[i];
    EXPECT_EQ(got.Key, want.key);
    EXPECT_EQ(got.Binary, (want.flags & 2) != 0);
    EXPECT_EQ(got.Locator, (want.flags & 6) == 4);
    EXPECT_EQ(got.ReadOnly, (want.flags & 1) != 0);
    if (got.Binary) {
      EXPECT_EQ(got.Bytes, want.value);
    } else {
      EXPECT_EQ(got.Value, Utf8ToWide(want.value));
    }
  }
}

TEST_P(TagVectors, WriterKeepsEveryByteThatIsNoTag) {
  const vectors::Vector& v = GetParam();
  TApeTag tag;
  tag.SetValue("Comment", TTagValue::AnsiText("new"));
  tag.SetVersionNumber(2);
  const std::string bytes = tag.ToBytes();
  for (bool at_start : {false, true}) {
    SCOPED_TRACE(at_start ? "with a tag at the start" : "at the end only");
    // Restores the input, which the previous pass has rewritten.
    test::WriteAll(path_, v.bytes);
    tag.TagAtStart = at_start;
    tag.WriteToFile(path_);
    // With both empty, the expected file is bytes once, not twice.
    const bool alone = v.before.empty() && v.after.empty();  // the new tag serves both ends
    const std::string start = at_start && !alone ? bytes : "";
    EXPECT_TRUE(test::ReadAll(path_) == start + v.before + bytes + v.after) << "the file is not as it should be";
    EXPECT_FALSE(test::FileExists(path_ + ".old"));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TagVectors, ::testing::ValuesIn(vectors::All()),
                         [](const auto& info) { return vectors::TestName(info.param); });

}  // namespace
}  // namespace zorbant
