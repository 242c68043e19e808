// Win32 files behind the Env's file methods: opening, renaming, deleting
// and the attributes a copy keeps.  Names are WTF-8 (win32_text.h).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Env.h"
#include "platform/Status.h"

namespace zorbant::win32 {

// The name as the system's W calls take it: UTF-16, and a long one made
// absolute, cleaned up as the system would and marked \\?\ so that no
// length limit applies.
std::wstring SystemPath(const std::string& name);

// Runs |call| (a Win32 call that tells success) again while it fails on
// |path| as it does when another program holds the file for a moment: a
// sharing or lock violation, or access denied to a file that is not
// read-only.  Ten more tries, each waiting 25 ms longer than the one
// before: about 1.4 s in all.  The last error stays that of the last try.
template <typename Call>
bool RetryWhileHeld(const std::wstring& path, Call call);
bool MayBeHeld(DWORD error, const std::wstring& path);
void WaitBeforeTry(int retry);
inline constexpr int kRetries = 10;

template <typename Call>
bool RetryWhileHeld(const std::wstring& path, Call call) {
  for (int retry = 0;; ++retry) {
    if (call()) return true;
    const DWORD error = ::GetLastError();
    if (retry == kRetries || !MayBeHeld(error, path)) {
      ::SetLastError(error);
      return false;
    }
    WaitBeforeTry(retry);
  }
}

// Reads up to |n| bytes; fewer only at the end.  Writes all |n| or fails.
Status ReadHandle(HANDLE handle, void* buffer, std::size_t n, std::size_t* bytes_read);
Status WriteHandle(HANDLE handle, const void* data, std::size_t n);

Status OpenExisting(const std::string& name, FileAccess access, std::unique_ptr<File>* file);
Status Create(const std::string& name, std::unique_ptr<File>* file);
Status Rename(const std::string& from, const std::string& to);
Status Delete(const std::string& name);
bool Exists(const std::string& name);
bool IsPlainFile(const std::string& name);
Status CopyAttributes(const std::string& from, const std::string& to);

}  // namespace zorbant::win32
