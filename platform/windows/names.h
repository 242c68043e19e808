// Win32 names as places: what a name is, and whether two name one place.
// Names are WTF-8 (text.h).
#pragma once

#include <string>

namespace zorbant::win32 {

// Whether |name| is a folder.
bool IsFolder(const std::string& name);

// Whether the two full names (GetFullPathNameW) are one, in any letter
// case, whether or not a file is there.
bool SameFullName(const std::string& a, const std::string& b);

}  // namespace zorbant::win32
