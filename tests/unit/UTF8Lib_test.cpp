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
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8RoundTrip,
                         ::testing::Values(Utf8Case{u"", ""}, Utf8Case{u"Abc", "Abc"},
                                           Utf8Case{u"\u00E9", "\xC3\xA9"},
                                           Utf8Case{u"\u20AC", "\xE2\x82\xAC"},
                                           Utf8Case{u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
                                           // Lone surrogates go through as three bytes.
                                           Utf8Case{u"\xD800", "\xED\xA0\x80"},
                                           Utf8Case{u"\xDC00x", "\xED\xB0\x80x"},
                                           Utf8Case{std::u16string(1, u'\0'), std::string(1, '\0')},
                                           Utf8Case{u"\u07FF\u0800\uFFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"}));

struct DecodeCase {
  std::string utf8;
  std::u16string wide;
  friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << test::HexOf(c.utf8); }
};

class Utf8Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, LenientArithmetic) { EXPECT_EQ(Utf8ToWide(GetParam().utf8), GetParam().wide); }

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decode,
    ::testing::Values(
        // A surrogate pair written as two three-byte sequences.
        DecodeCase{"\xED\xA0\xBD\xED\xB8\x80", u"\xD83D\xDE00"},
        // A trailing byte where a lead byte belongs stands for itself.
        DecodeCase{"\x80", u"\u0080"},
        // Trailing bytes are not tested.
        DecodeCase{"\xC2\x41", u"\u0041"},
        // Overlong forms give their small value.
        DecodeCase{std::string("\xC0\x80", 2), std::u16string(1, u'\0')},
        DecodeCase{std::string("\xC1\x00", 2), u"\uFFFD"},
        DecodeCase{"\xF4\x90\x80\x80", u"\uFFFD"},
        // Five and six byte forms.
        DecodeCase{"\xF8\x88\x80\x80\x80", u"\uFFFD"},
        DecodeCase{"\xFC\x80\x80\x80\x80\xAF", u"/"},
        // A sequence cut short at the end: never read past the input.
        DecodeCase{"ab\xE2\x82", u"ab\uFFFD"}, DecodeCase{"\xF0", u"\uFFFD"},
        DecodeCase{"\xFC\x80\x80", u"\uFFFD"}));

TEST(Utf8, EveryUnitRoundTripsIncludingLoneSurrogates) {
  std::u16string all;
  for (char32_t u = 0; u <= 0xFFFF; ++u) all.push_back(static_cast<char16_t>(u));
  all += u"\xDBFF\xDFFF";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(all)), all);
}

TEST(Utf8, NoSixteenBitLimit) {
  const std::u16string long_text(100000, u'\u20AC');
  const std::string utf8 = WideToUtf8(long_text);
  EXPECT_EQ(utf8.size(), 300000u);
  EXPECT_EQ(Utf8ToWide(utf8), long_text);
}

}  // namespace
}  // namespace zorbant
