#include "platform/Utf8CodePage.h"

#include <cstdint>

#include "platform/Utf8Sequence.h"

namespace zorbant {
namespace {

// Writes |cp| at |out| in one or two units; gives the units written.
std::size_t PutCodePoint(char16_t* out, std::uint32_t cp) {
  if (cp < 0x10000) {
    out[0] = static_cast<char16_t>(cp);
    return 1;
  }
  cp -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

}  // namespace

std::u16string DecodeUtf8Strict(std::string_view bytes) {
  // A sequence never gives more units than it has bytes.
  std::u16string out(bytes.size(), u'\0');
  char16_t* const units = out.data();
  const std::size_t n = bytes.size();
  // Text is mostly ASCII: a run of it costs a copy.
  std::size_t i = 0;
  for (; i < n && static_cast<unsigned char>(bytes[i]) < 0x80; ++i) units[i] = static_cast<unsigned char>(bytes[i]);
  std::size_t at = i;
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      units[at++] = b0;
      ++i;
      continue;
    }
    const Utf8Sequence sequence = ReadUtf8Sequence(bytes, i);
    if (sequence.well_formed) {
      at += PutCodePoint(units + at, sequence.code_point);
    } else {
      units[at++] = u'\uFFFD';
    }
    i += sequence.length;  // past the maximal subpart when ill-formed
  }
  out.resize(at);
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
