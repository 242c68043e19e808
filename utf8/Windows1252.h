// Windows-1252, the legacy 8-bit encoding of tag text that is not UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zorbant {

// One character per byte.  The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same
// number, as the WHATWG encoding standard decodes them.
std::u16string Windows1252ToWide(std::string_view bytes);

}  // namespace zorbant
