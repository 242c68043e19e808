#include "platform/windows/names.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/windows/files.h"
#include "platform/windows/text.h"

namespace zorbant::win32 {
namespace {

// The name made absolute and cleaned up as the system does it; the name as
// it is where that fails.
std::wstring FullName(const std::string& name) {
  const std::wstring wide = WideOf(name);
  const std::wstring full = FullPathOf(wide);
  return full.empty() ? wide : full;
}

}  // namespace

bool IsFolder(const std::string& name) {
  const DWORD attributes = ::GetFileAttributesW(SystemPath(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SameFullName(const std::string& a, const std::string& b) {
  const std::wstring first = FullName(a), second = FullName(b);
  // Letter case as the file system's own: the ordinal comparison that
  // ignores it.
  return ::CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace zorbant::win32
