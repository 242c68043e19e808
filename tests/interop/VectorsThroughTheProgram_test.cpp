// The tag vectors through the program, as the ".ape" source and as the file
// the encoder wrote, each read by TagLib and mutagen.  Where the two read a
// vector alike, the output holds what they read there, and the command
// line's item; whatever they make of the vector, they read the output alike.
// Written into a vector, our tag is the one they read.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>

#include "apetag/ApeTag.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/interop/ThirdParty.h"
#include "tests/vectors/TagVectors.h"

namespace zorbant::interop {
namespace {

// Vectors that the program knowingly reads otherwise than TagLib and mutagen
// do when they agree, and why.
const std::map<std::string, std::string> kKnownDifferences = {
    {"corrupt-key-invalid",
     "a key with a byte outside 0x20-0x7E is carried over with \"_\" for it; both readers drop the item"},
    {"corrupt-value-not-utf8",
     "text that is not UTF-8 is read as Windows-1252; TagLib gives no text for it, mutagen refuses the tag"},
};

// Items as a reader sees them, in the terms in which our tag may differ from
// what it read by the rules we keep: keys without regard to letter case (the
// first spelling stays), no item without a value, a version 1.0 value up to
// its first zero byte (TagLib drops the zero at the end of a value, mutagen
// keeps it), and no read-only flag (mutagen knows none).  Sorted by key.
std::vector<SeenItem> Comparable(std::vector<SeenItem> items, bool version1) {
  std::vector<SeenItem> out;
  for (SeenItem& item : items) {
    for (char& c : item.key) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    item.read_only.reset();
    if (!item.binary) {
      if (version1) item.value = item.value.substr(0, item.value.find('\0'));
      while (!item.value.empty() && item.value.back() == '\0') item.value.pop_back();
    }
    if (!item.value.empty()) out.push_back(std::move(item));
  }
  std::sort(out.begin(), out.end(), [](const SeenItem& a, const SeenItem& b) { return a.key < b.key; });
  return out;
}

std::string Listed(const std::vector<SeenItem>& items) {
  std::string out;
  for (const SeenItem& item : items) out += "\n  " + ::testing::PrintToString(item);
  return out.empty() ? " none" : out;
}

const SeenItem kComment{"COMMENT", "C", false, std::nullopt};

class VectorsThroughTheProgram : public testing::E2eTest,
                                 public ::testing::WithParamInterface<vectors::Vector> {
 protected:
  std::vector<SeenItem> ByTagLib(const std::string& name, bool version1 = false) {
    return Comparable(ReadWithTagLib(Work(name)), version1);
  }
  std::vector<SeenItem> ByMutagen(const std::string& name, bool version1 = false) {
    return Comparable(ReadWithMutagen(Work(name)), version1);
  }

  // What both readers read in the vector, with the command line's Comment
  // in place of one there: the items of an output made of it.  None where
  // they read it otherwise, or where we knowingly do.
  std::optional<std::vector<SeenItem>> TheirItemsAndTheComment(const vectors::Vector& v) {
    WriteWork("vector.ape", v.bytes);
    TApeTag ours;
    ours.ReadFromFile(Work("vector.ape"));
    const bool version1 = ours.Exists && ours.Version == 1.0f;
    const std::vector<SeenItem> taglib = ByTagLib("vector.ape", version1);
    if (taglib != ByMutagen("vector.ape", version1) || kKnownDifferences.count(v.name) != 0) return std::nullopt;
    std::vector<SeenItem> expected = taglib;
    expected.erase(
        std::remove_if(expected.begin(), expected.end(), [](const SeenItem& i) { return i.key == "COMMENT"; }),
        expected.end());
    expected.insert(std::upper_bound(expected.begin(), expected.end(), kComment,
                                     [](const SeenItem& a, const SeenItem& b) { return a.key < b.key; }),
                    kComment);
    return expected;
  }
};

TEST_P(VectorsThroughTheProgram, AsTheSource) {
  const vectors::Vector& v = GetParam();
  const std::optional<std::vector<SeenItem>> expected = TheirItemsAndTheComment(v);
  WriteWork("x.ape", v.bytes);
  const testing::ProcessResult r = Run({"x.ape", "out.mpc", "--tags2", "Comment=C"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::vector<SeenItem> out = ByTagLib("out.mpc");
  EXPECT_EQ(out, ByMutagen("out.mpc")) << "TagLib and mutagen read the output otherwise; TagLib:" << Listed(out);
  if (expected) {
    EXPECT_EQ(out, *expected) << "in the output:" << Listed(out);
  }
}

// The vector as the encoder's own output, with the encoder's own tag: its
// items are kept as a source's are.
TEST_P(VectorsThroughTheProgram, AsTheOutput) {
  const vectors::Vector& v = GetParam();
  const std::optional<std::vector<SeenItem>> expected = TheirItemsAndTheComment(v);
  WriteWork("stream.bin", v.bytes);
  env_.push_back("STAND_IN_CONTENT_FILE=" + Work("stream.bin"));
  const testing::ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Comment=C"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::vector<SeenItem> out = ByMutagen("out.mpc");
  if (expected) {
    EXPECT_EQ(out, *expected) << "in the output:" << Listed(out);
  }
  EXPECT_NE(std::find(out.begin(), out.end(), kComment), out.end());
  // TagLib looks for a tag right before an ID3v1 tag only, not before a
  // Lyrics3v2 block, and finds none in a file that holds nothing else; it
  // takes "TAG" 128 bytes before the end for an ID3v1 tag even where it is
  // part of another block (the "APETAGEY" of corrupt-header may end there).
  const std::string written = ReadWork("out.mpc");
  const bool tag_at_id3v1 = written.size() >= 128 && written.compare(written.size() - 128, 3, "TAG") == 0;
  if (v.after.find("LYRICS200") == std::string::npos && !(v.before.empty() && v.after.empty()) &&
      (tag_at_id3v1 == (v.after.size() >= 128))) {
    EXPECT_EQ(ByTagLib("out.mpc"), out);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, VectorsThroughTheProgram, ::testing::ValuesIn(vectors::All()),
                         [](const auto& info) { return vectors::TestName(info.param); });

}  // namespace
}  // namespace zorbant::interop
