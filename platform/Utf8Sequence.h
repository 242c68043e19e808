// One UTF-8 sequence, written from a code point or read strictly.
// Header-only, so that text code on either side of the seam can share it
// without a library between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorbant {

// Appends |cp| in one to four bytes.  A surrogate is written as it comes
// (three bytes); callers that must not keep one replace it first.
inline void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The sequence at |at| in |bytes|, whose first byte is 0x80 or above, read
// as Unicode's table 3-7 allows: shortest form only, no surrogate, nothing
// above U+10FFFF.  An ill-formed one has the length of its maximal subpart
// (at least one byte), which a decoder replaces by one U+FFFD.
struct Utf8Sequence {
  std::uint32_t code_point = 0;
  std::size_t length = 1;
  bool well_formed = false;
};

inline Utf8Sequence ReadUtf8Sequence(std::string_view bytes, std::size_t at) {
  Utf8Sequence sequence;
  const auto b0 = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  std::uint32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // no overlong form
    if (b0 == 0xED) high = 0x9F;  // no surrogate
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return sequence;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= bytes.size()) return sequence;
    const auto b = static_cast<unsigned char>(bytes[at + k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return sequence;
    cp = (cp << 6) | (b & 0x3F);
    sequence.length = k + 1;
  }
  sequence.code_point = cp;
  sequence.well_formed = true;
  return sequence;
}

}  // namespace zorbant
