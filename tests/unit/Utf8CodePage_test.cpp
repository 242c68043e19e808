/*
 * Checks the strict UTF-8 conversions, where ill-formed input turns into U+FFFD instead of passing
 * through. A table drives the decoder, and a second test checks the encoder alone and then both
 * together, by encoding text and decoding it back.
 */
#include "platform/Utf8CodePage.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "TestFiles.h"

namespace zorbant {
namespace {

struct StrictCase {
  std::string bytes;
  std::u16string text;
  friend void PrintTo(const StrictCase& c, std::ostream* os) { *os << test::HexOf(c.bytes); }
};

class StrictDecode : public ::testing::TestWithParam<StrictCase> {};

TEST_P(StrictDecode, IllFormedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(DecodeUtf8Strict(GetParam().bytes), GetParam().text);
}

// The number of U+FFFD matters: E2 82 is a valid start cut short and gives one, while ED A0 80 can
// start no character and gives one for each byte.
INSTANTIATE_TEST_SUITE_P(
    Table, StrictDecode,
    ::testing::Values(StrictCase{"", u""}, StrictCase{"Bj\xC3\xB6rk", u"Bj\u00F6rk"},
                      StrictCase{"\xF0\x9F\x98\x80", u"\U0001F600"},
                      StrictCase{"\x80", u"\uFFFD"}, StrictCase{"\xC0\x80", u"\uFFFD\uFFFD"},
                      StrictCase{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // no surrogates
                      StrictCase{"\xE2\x82", u"\uFFFD"},                  // cut short
                      StrictCase{"\xE2\x82" "A", u"\uFFFDA"},
                      StrictCase{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      StrictCase{"\xFF\xFE", u"\uFFFD\uFFFD"}));

TEST(StrictEncode, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(EncodeUtf8Strict(u"Bj\u00F6rk \U0001F600"), "Bj\xC3\xB6rk \xF0\x9F\x98\x80");
  EXPECT_EQ(EncodeUtf8Strict(u"\xD800x\xDC00"), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  // These sit on both sides of each change in encoded length, from one byte to four. The last,
  // 0x10FFFF, becomes the pair DBFF DFFF.
  for (char32_t cp : {0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::u16string text;
    if (cp < 0x10000) {
      text.push_back(static_cast<char16_t>(cp));
    } else {
      text.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
    EXPECT_EQ(DecodeUtf8Strict(EncodeUtf8Strict(text)), text) << std::hex << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace zorbant
