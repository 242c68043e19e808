// Text conversion on Windows: the system's 8-bit code page and UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace zorbant::win32 {

std::u16string CodePageToWide(std::string_view text);
std::string WideToCodePage(std::u16string_view text);
bool IsLeadByte(char byte);

}  // namespace zorbant::win32
