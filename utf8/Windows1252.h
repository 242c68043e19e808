// Windows-1252, the legacy 8-bit encoding of tag text that is not UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zorbant {

// Whether |bytes| are well-formed UTF-8: shortest forms only, no surrogate,
// nothing above U+10FFFF.
bool IsWellFormedUtf8(std::string_view bytes);

// One character per byte.  The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same
// number, as the WHATWG encoding standard decodes them.
std::u16string Windows1252ToWide(std::string_view bytes);

}  // namespace zorbant
