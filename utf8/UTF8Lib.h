// UTF-8, the text of version 2.0 tags and the program's code page on every
// platform: UTF-16 to UTF-8 and back, by Unicode's rules.  The decoder takes
// the shortest form alone, no surrogate and nothing above U+10FFFF, and
// gives one U+FFFD for each maximal ill-formed subpart (Unicode's table 3-7,
// as Windows decodes CP_UTF8); the encoder writes a lone surrogate as
// U+FFFD.  So every byte string gives some text, and all text gives
// well-formed UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorbant {

std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view bytes);

// Whether Utf8ToWide takes |bytes| as they are, with no U+FFFD for any.
bool IsWellFormedUtf8(std::string_view bytes);

// The pieces, for WTF-8 (platform/windows/text.h), which adds one thing to
// UTF-8: a lone surrogate as its own three bytes, so that any Windows file
// name comes back unchanged.

// The sequence at |at| in |bytes|, whose first byte is 0x80 or above, read
// as the decoder reads it.  An ill-formed one has the length of its maximal
// subpart (at least one byte), which the decoder replaces by one U+FFFD.
struct Utf8Sequence {
  std::uint32_t code_point = 0;
  std::size_t length = 1;
  bool well_formed = false;
};
Utf8Sequence ReadUtf8Sequence(std::string_view bytes, std::size_t at);

// Appends |code_point| (at most U+10FFFF) in one to four bytes, a surrogate
// as the three bytes that WTF-8 gives it.
void AppendUtf8(std::string& out, std::uint32_t code_point);

}  // namespace zorbant
