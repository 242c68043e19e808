// Win32 files behind the Env's file methods: opening, renaming, deleting
// and the attributes a copy keeps.  Names are WTF-8 (text.h).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/Env.h"
#include "platform/Status.h"

namespace zorbant::win32 {

// |name| made absolute and cleaned up as the system does it
// (GetFullPathNameW); empty where the system cannot tell.
std::wstring FullPathOf(const std::wstring& name);

// The name as the system's W calls take it: UTF-16, and a long one made
// absolute, cleaned up as the system would and marked \\?\ so that no
// length limit applies.
std::wstring SystemPath(const std::string& name);

// Runs |call| (a Win32 call that tells success) again while it fails as it
// does when another program holds a file of |paths| for a moment: a sharing
// or lock violation, or a file whose delete is pending, which stays until
// the last program that has it open lets go (a virus scanner, the search
// indexer).  Access denied for any other reason (no rights to the folder or
// the file, a read-only file, a folder) is for good.  Ten more tries, each
// waiting 25 ms longer than the one before: about 1.4 s in all.  The last
// error stays that of the last try.
using Paths = std::initializer_list<std::reference_wrapper<const std::wstring>>;
template <typename Call>
bool RetryWhileHeld(Paths paths, Call call);
bool MayPass(DWORD error, Paths paths);
// Whether the file under |path| is being deleted: Windows refuses every
// open of it, one for its attributes included, with access denied (its
// status STATUS_DELETE_PENDING has no error number of its own), while a
// file denied for good still shows its attributes.
bool DeletePending(const std::wstring& path);
void WaitBeforeTry(int retry);
inline constexpr int kRetries = 10;

template <typename Call>
bool RetryWhileHeld(Paths paths, Call call) {
  for (int retry = 0;; ++retry) {
    if (call()) return true;
    const DWORD error = ::GetLastError();
    if (retry == kRetries || !MayPass(error, paths)) {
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
// See Env::ShortName.
std::string ShortName(const std::string& name);
Status CopyAttributes(const std::string& from, const std::string& to);

}  // namespace zorbant::win32
