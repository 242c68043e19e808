// File names and command-line words as 8-bit strings.  A name's folders end
// at the platform's delimiters (kPathDelimiters); the functions take the set
// as a parameter so that either platform's names can be handled anywhere.
#pragma once

#include <string>
#include <string_view>

#include "platform/Env.h"

namespace zorbant {

// Only the ASCII letters a to z change; every other byte stays.
std::string UpperAscii(std::string text);

// From the last dot on, dot included, when that dot comes after the last
// delimiter; empty otherwise.
std::string GetFileExtension(const std::string& name, std::string_view delimiters = kPathDelimiters);
// The name without its extension (see GetFileExtension), then |extension|.
std::string ReplaceFileExtension(const std::string& name, const std::string& extension,
                                 std::string_view delimiters = kPathDelimiters);
// Up to and including the last delimiter; empty when there is none.
std::string GetFileDirectory(const std::string& name, std::string_view delimiters = kPathDelimiters);

// In double quotes, with every double quote inside doubled.
std::string QuoteArgument(const std::string& argument);

}  // namespace zorbant
