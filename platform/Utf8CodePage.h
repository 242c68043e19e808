// UTF-8 as a system code page: strict, unlike the tag's lenient decoder.
// Ill-formed input decodes to U+FFFD per maximal ill-formed subpart, and an
// unpaired surrogate encodes as U+FFFD, as Windows does for CP_UTF8.
#pragma once

#include <string>
#include <string_view>

namespace zorbant {

std::u16string DecodeUtf8Strict(std::string_view bytes);
std::string EncodeUtf8Strict(std::u16string_view text);

}  // namespace zorbant
