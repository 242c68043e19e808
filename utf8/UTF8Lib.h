// UTF-16 text to UTF-8 bytes and back, for the text values of APE tags
// version 2.0.  Decoding is lenient: every byte string gives some text.
#pragma once

#include <string>
#include <string_view>

namespace zorbant {

std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view bytes);

}  // namespace zorbant
