// An ".APE" input's tag carried over into the output.
#include <gtest/gtest.h>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"
#include "tests/vectors/TagVectors.h"

namespace zorbant::testing {
namespace {

using Args = std::vector<std::string>;

const std::string kAudio = "Monkey's audio bytes";

// A source with a read-only and a binary item.
const std::vector<ExpectedItem> kSourceItems{{"Title", "Old"},
                                             {"Album", "Alb"},
                                             {"Genre", "Rock", 1},
                                             {"Cover", std::string("\x00\x01\xFF", 3), 2},
                                             {"Year", "1999"}};

class SourceTag : public E2eTest {};

TEST_F(SourceTag, CommandLineItemsAreMergedIntoTheSourceTag) {
  WriteWork("x.ape", kAudio + ApeTagBytes(2, kSourceItems));
  const ProcessResult r =
      Run({"--verbose", "x.ape", "out.mpc", "--tags2", "title=T", "Genre=Pop", "Comment=C"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kBanner + ExpectedReport("mppenc.exe \"--verbose\" \"x.ape\" \"out.mpc\"", 2,
                                            {"Title        = T", "Album        = Alb", "Genre        = Rock",
                                             "Cover        = <binary, 3 bytes>", "Year         = 1999",
                                             "Comment      = C"}));
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"},
                                                           {"Album", "Alb"},
                                                           {"Genre", "Rock", 1},
                                                           {"Cover", std::string("\x00\x01\xFF", 3), 2},
                                                           {"Year", "1999"},
                                                           {"Comment", "C"}}));
  EXPECT_EQ(ReadWork("x.ape"), kAudio + ApeTagBytes(2, kSourceItems));
}

// Larger than the reader's 64 KiB buffer, and no two neighbours alike.
std::string Cover(std::size_t n) {
  std::string bytes(n, '\0');
  std::uint32_t x = 1;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

TEST_F(SourceTag, LargeCoverComesThroughByteForByte) {
  const std::string cover = Cover(200000);
  WriteWork("x.ape", kAudio + ApeTagBytes(2, {{"Title", "Old"}, {"Cover Art (Front)", cover, 2}, {"Year", "1999"}}));
  const ProcessResult r = Run({"x.ape", "out.mpc", "--tags2", "Artist=A"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(ReadWork("out.mpc") ==
              kStream + ApeTagBytes(2, {{"Title", "Old"}, {"Cover Art (Front)", cover, 2}, {"Year", "1999"},
                                        {"Artist", "A"}}))
      << "the cover differs";
}

// Taggers leave an ID3v1 tag (128 bytes, "TAG" first) after the APE tag.
TEST_F(SourceTag, TagBeforeAnId3v1TagIsFound) {
  const std::string id3v1 = "TAG" + std::string("Old title") + std::string(116, '\0');
  WriteWork("x.ape", kAudio + ApeTagBytes(2, kSourceItems) + id3v1);
  const ProcessResult r = Run({"x.ape", "out.mpc", "--tags2", "Comment=C"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<ExpectedItem> merged = kSourceItems;
  merged.push_back({"Comment", "C"});
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, merged));
}

// Keys alike once written (a byte outside 0x20-0x7E as "_"), in any letter
// case, are one item to every reader: the source's last one wins, at the
// place of the first, and the command line's item replaces it.
TEST_F(SourceTag, KeysAlikeOnceWrittenAreOneItemThatTheCommandLineReplaces) {
  WriteWork("x.ape", kAudio + ApeTagBytes(2, {{"nAme", "first"}, {"Art\x01ist", "A"}, {"Album", "Alb"},
                                               {"name", "second"}, {"Art_ist", "B"}}));
  EXPECT_EQ(Run({"x.ape", "out.mpc", "--tags2"}).exit_code, 0);
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"nAme", "second"}, {"Art_ist", "B"}, {"Album", "Alb"}}));
  EXPECT_EQ(Run({"x.ape", "out.mpc", "--tags2", "NAME=ripper", "ART\xC3\xA9ist=C"}).exit_code, 0);
  // "é" is two bytes: another key.
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"nAme", "ripper"}, {"Art_ist", "B"}, {"Album", "Alb"},
                                                           {"ART__ist", "C"}}));
  EXPECT_EQ(Run({"x.ape", "out.mpc", "--tags2", "art\x7Fist=D"}).exit_code, 0);
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"nAme", "second"}, {"Art_ist", "D"}, {"Album", "Alb"}}));
}

TEST_F(SourceTag, YearRuleAppliesToTheCommandLineOnly) {
  WriteWork("x.ape", kAudio + ApeTagBytes(1, {{"Year", "1999"}}));
  Run({"x.ape", "out.mpc", "--tags", "Year=0"});
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(1, {}));

  WriteWork("y.ape", kAudio + ApeTagBytes(1, {{"Year", "0"}}));
  Run({"y.ape", "out.mpc", "--tags", "Title=T"});
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(1, {{"Year", "0"}, {"Title", "T"}}));
}

// A Musepack file must not begin with a tag: its readers refuse it.
TEST_F(SourceTag, TagFromTheStartOfTheSourceGoesToTheEndOfTheOutput) {
  WriteWork("x.APE", ApeTagBytes(2, {{"Title", "Old"}}) + kAudio);
  Run({"x.APE", "out.mpc", "--tags2", "Artist=A"});
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "Old"}, {"Artist", "A"}}));
  const ProcessResult r = Run({"x.APE", "-", "--tags2", "Artist=A"});
  EXPECT_EQ(r.out, kStream + ApeTagBytes(2, {{"Title", "Old"}, {"Artist", "A"}}));
}

TEST_F(SourceTag, SourceIsReadWithoutATagOptionButNothingIsWritten) {
  WriteWork("x.ape", kAudio + ApeTagBytes(2, kSourceItems));
  const ProcessResult r = Run({"--verbose", "x.ape", "out.mpc"});
  EXPECT_EQ(r.err, kBanner + ExpectedReport("mppenc.exe \"--verbose\" \"x.ape\" \"out.mpc\"", 0, {}));
  EXPECT_EQ(ReadWork("out.mpc"), kStream);
}

TEST_F(SourceTag, MissingSourceEndsTheRunBeforeTheEncoder) {
  const ProcessResult r = Run({"x.ape", "out.mpc"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("File not found: x.ape"));
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(EncoderArgs());
}


// Other libraries' damaged and foreign tags, in the source and in the file
// the encoder made: the encoder runs, the command line's item is written,
// the source's items that can be read come along, and no byte of the output
// that is not part of a tag is lost.
class TagVectors : public E2eTest, public ::testing::WithParamInterface<vectors::Vector> {};

// The source's items as the writer puts them into a version 2.0 tag.
std::vector<ExpectedItem> AsWritten(const std::vector<vectors::Item>& items) {
  std::vector<ExpectedItem> out;
  for (const vectors::Item& item : items) {
    std::string upper = item.key;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const bool reserved = upper == "ID3" || upper == "TAG" || upper == "OGGS" || upper == "MP+";
    if (item.value.empty() || item.key.size() < 2 || item.key.size() > 255 || reserved) continue;
    std::string key = item.key;
    for (char& c : key) {
      if (c < 0x20 || c > 0x7E) c = '_';
    }
    // The kind is kept, but for the reserved one, which is written as binary.
    const std::uint32_t kind = item.flags & 6;
    out.push_back({key, item.value, (item.flags & 1) | (kind == 6 ? 2 : kind)});
  }
  return out;
}

// The vector's items as the output's tag holds them, with the command
// line's.
std::vector<ExpectedItem> ItemsAndTheComment(const vectors::Vector& v) {
  std::vector<ExpectedItem> items = AsWritten(v.items);
  items.push_back({"Comment", "C"});
  return items;
}

void ExpectDamageTold(const vectors::Vector& v, const std::string& file, const std::string& err) {
  const std::string warning = "Left out of the tag: the items of " + file;
  if (v.damage.empty()) {
    EXPECT_EQ(err.find(warning), std::string::npos) << err;
  } else {
    EXPECT_NE(err.find(warning + (v.exists ? " from the damaged one on" : "") + ": its APE tag is damaged (" +
                       v.damage + ")."),
              std::string::npos)
        << err;
  }
}

TEST_P(TagVectors, AsTheSource) {
  const vectors::Vector& v = GetParam();
  WriteWork("x.ape", v.bytes);
  const ProcessResult r = Run({"x.ape", "out.mpc", "--tags2", "Comment=C"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(EncoderArgs().has_value()) << "the encoder did not run";
  EXPECT_TRUE(ReadWork("out.mpc") == kStream + ApeTagBytes(2, ItemsAndTheComment(v)))
      << "the output's tag is not as it should be";
  ExpectDamageTold(v, "x.ape", r.err);
  EXPECT_TRUE(ReadWork("x.ape") == v.bytes);
}

// The encoder writes the vector as its output, as if the tag were its own:
// its items stay as a source's do, and only what is a tag is replaced.
TEST_P(TagVectors, AsTheOutput) {
  const vectors::Vector& v = GetParam();
  WriteWork("stream.bin", v.bytes);
  env_.push_back("STAND_IN_CONTENT_FILE=" + Work("stream.bin"));
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Comment=C"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(ReadWork("out.mpc") == v.before + ApeTagBytes(2, ItemsAndTheComment(v)) + v.after)
      << "the output is not as it should be";
  ExpectDamageTold(v, "out.mpc", r.err);
}

INSTANTIATE_TEST_SUITE_P(Files, TagVectors, ::testing::ValuesIn(vectors::All()),
                         [](const auto& info) { return vectors::TestName(info.param); });

}  // namespace
}  // namespace zorbant::testing
