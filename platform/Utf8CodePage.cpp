/*
 * Converts between UTF-8 and UTF-16 by replacement: what is ill-formed on either side becomes
 * U+FFFD, so neither direction reports an error and only well-formed text survives a round trip.
 */
#include "platform/Utf8CodePage.h"

#include <cstdint>

#include "platform/Utf8Sequence.h"

namespace zorbant {
namespace {

void AppendCodePoint(std::u16string& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 leaves 0xF600: its upper ten bits give 0xD83D, its lower ten 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

std::u16string DecodeUtf8Strict(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    const Utf8Sequence sequence = ReadUtf8Sequence(bytes, i);
    if (sequence.well_formed) {
      AppendCodePoint(out, sequence.code_point);
    } else {
      // E2 82 41 gives one U+FFFD, then "A": the length stops before the byte that does not fit.
      out.push_back(u'\uFFFD');
    }
    i += sequence.length;  // past the maximal subpart when ill-formed
  }
  return out;
}

std::string EncodeUtf8Strict(std::u16string_view text) {
  std::string out;
  // Three bytes per unit is the most needed: a surrogate pair takes four for its two.
  out.reserve(text.size() * 3);
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace zorbant
