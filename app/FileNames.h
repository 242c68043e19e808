// File names as 8-bit strings.  A name's folders end at the platform's
// delimiters (kPathDelimiters); the functions take the set as a parameter so
// that either platform's names can be handled anywhere.
// The search goes by characters of the system's code page: in a code page
// of double-byte characters, the second byte of one is never a dot or a
// delimiter, whatever its value.
#pragma once

#include <string>
#include <string_view>

#include "platform/Ascii.h"
#include "platform/Env.h"

namespace zorbant {

// Whether a byte opens a double-byte character.
using LeadByteTest = bool (*)(char byte);
// The system's code page: Env::Default()->IsLeadByte.
bool SystemLeadByte(char byte);

// From the last dot on, dot included, when that dot comes after the last
// delimiter; empty otherwise.
std::string GetFileExtension(const std::string& name, std::string_view delimiters = kPathDelimiters,
                             LeadByteTest lead_byte = SystemLeadByte);
// The name without its extension (see GetFileExtension), then |extension|.
std::string ReplaceFileExtension(const std::string& name, const std::string& extension,
                                 std::string_view delimiters = kPathDelimiters,
                                 LeadByteTest lead_byte = SystemLeadByte);
// Up to and including the last delimiter; empty when there is none.
std::string GetFileDirectory(const std::string& name, std::string_view delimiters = kPathDelimiters,
                             LeadByteTest lead_byte = SystemLeadByte);

}  // namespace zorbant
