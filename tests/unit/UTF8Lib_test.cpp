#include "utf8/UTF8Lib.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "TestFiles.h"

namespace zorbant {
namespace {

struct Utf8Case {
  std::u16string wide;
  std::string utf8;
  friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << test::HexOf(c.utf8); }
};

class Utf8RoundTrip : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8RoundTrip, EncodesAndDecodesBack) {
  EXPECT_EQ(WideToUtf8(GetParam().wide), GetParam().utf8);
  EXPECT_EQ(Utf8ToWide(GetParam().utf8), GetParam().wide);
  EXPECT_TRUE(IsWellFormedUtf8(GetParam().utf8));
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8RoundTrip,
                         ::testing::Values(Utf8Case{u"", ""}, Utf8Case{u"Abc", "Abc"},
                                           Utf8Case{u"\u00E9", "\xC3\xA9"}, Utf8Case{u"Bj\u00F6rk", "Bj\xC3\xB6rk"},
                                           Utf8Case{u"\u20AC", "\xE2\x82\xAC"},
                                           Utf8Case{u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
                                           Utf8Case{std::u16string(1, u'\0'), std::string(1, '\0')},
                                           Utf8Case{u"\u07FF\u0800\uFFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
                                           Utf8Case{u"\uD7FF\uE000\U00010000\U0010FFFF",
                                                    "\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"}));

struct DecodeCase {
  std::string utf8;
  std::u16string wide;
  friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << test::HexOf(c.utf8); }
};

class Utf8Decode : public ::testing::TestWithParam<DecodeCase> {};

// Unicode's table 3-7: one U+FFFD for each maximal ill-formed subpart, as
// Windows decodes CP_UTF8.
TEST_P(Utf8Decode, IllFormedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf8ToWide(GetParam().utf8), GetParam().wide);
  EXPECT_FALSE(IsWellFormedUtf8(GetParam().utf8));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decode,
    ::testing::Values(
        // A surrogate pair written as two three-byte sequences: no surrogate.
        DecodeCase{"\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        // A trailing byte where a lead byte belongs.
        DecodeCase{"\x80", u"\uFFFD"}, DecodeCase{"\xFF\xFE", u"\uFFFD\uFFFD"},
        // A trailing byte missing: the byte after it stays itself.
        DecodeCase{"\xC2\x41", u"\uFFFD\u0041"}, DecodeCase{"\xE2\x82" "A", u"\uFFFDA"},
        // No overlong form.
        DecodeCase{std::string("\xC0\x80", 2), u"\uFFFD\uFFFD"},
        DecodeCase{std::string("\xC1\x00", 2), std::u16string(u"\uFFFD") + u'\0'},
        DecodeCase{"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"}, DecodeCase{"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        // Nothing above U+10FFFF.
        DecodeCase{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        // Five and six byte forms.
        DecodeCase{"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        DecodeCase{"\xFC\x80\x80\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        // A sequence cut short at the end: one U+FFFD, and never a read past
        // the input.
        DecodeCase{"ab\xE2\x82", u"ab\uFFFD"}, DecodeCase{"\xE2\x82", u"\uFFFD"}, DecodeCase{"\xF0", u"\uFFFD"},
        DecodeCase{"\xF0\x9F\x98", u"\uFFFD"}, DecodeCase{"\xFC\x80\x80", u"\uFFFD\uFFFD\uFFFD"}));

TEST(Utf8, LoneSurrogatesAreWrittenAsReplacementCharacters) {
  EXPECT_EQ(WideToUtf8(u"\xD800"), "\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf8(u"\xDC00x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(WideToUtf8(u"\xD800x\xDC00"), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf8(u"\xDBFF\xDBFF\xDFFF"), "\xEF\xBF\xBD\xF4\x8F\xBF\xBF");
  EXPECT_EQ(WideToUtf8(u"Bj\u00F6rk \U0001F600"), "Bj\xC3\xB6rk \xF0\x9F\x98\x80");
}

TEST(Utf8, EveryUnitButASurrogateRoundTrips) {
  std::u16string all;
  for (char32_t u = 0; u <= 0xFFFF; ++u) all.push_back(static_cast<char16_t>(u));
  all += u"\xDBFF\xDFFF";
  std::u16string expected = all;
  // Each surrogate is alone, but for the last high one and the first low
  // one, which stand side by side: a pair.
  for (std::size_t u = 0xD800; u <= 0xDFFF; ++u) {
    if (u != 0xDBFF && u != 0xDC00) expected[u] = u'\uFFFD';
  }
  EXPECT_EQ(Utf8ToWide(WideToUtf8(all)), expected);
  for (char32_t cp : {0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::u16string text;
    if (cp < 0x10000) {
      text.push_back(static_cast<char16_t>(cp));
    } else {
      text.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text) << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(Utf8, NoSixteenBitLimit) {
  const std::u16string long_text(100000, u'\u20AC');
  const std::string utf8 = WideToUtf8(long_text);
  EXPECT_EQ(utf8.size(), 300000u);
  EXPECT_EQ(Utf8ToWide(utf8), long_text);
}

// The pieces WTF-8 is made of: any code point, a surrogate as its three
// bytes, and each sequence read as the decoder reads it.
TEST(Utf8, SequencesOneAtATime) {
  for (const std::uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0xD800u, 0xDFFFu, 0x1F600u, 0x10FFFFu}) {
    std::string bytes;
    AppendUtf8(bytes, cp);
    if (cp < 0x80) continue;
    const Utf8Sequence sequence = ReadUtf8Sequence(bytes, 0);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    // A surrogate's first byte alone is its maximal subpart.
    EXPECT_EQ(sequence.length, surrogate ? 1u : bytes.size()) << std::hex << cp;
    EXPECT_EQ(sequence.well_formed, !surrogate) << std::hex << cp;
    if (sequence.well_formed) {
      EXPECT_EQ(sequence.code_point, cp);
    }
  }
  std::string surrogate;
  AppendUtf8(surrogate, 0xD800);
  EXPECT_EQ(surrogate, "\xED\xA0\x80");
  EXPECT_EQ(ReadUtf8Sequence("x\xE2\x82\xAC", 1).code_point, 0x20ACu);
  EXPECT_EQ(ReadUtf8Sequence("\xE2\x82x", 0).length, 2u);
}

}  // namespace
}  // namespace zorbant
