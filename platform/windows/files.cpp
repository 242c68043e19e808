// Win32 files: handles for reading and writing, and the names they live under.
#include "platform/windows/files.h"

#include <algorithm>
#include <optional>

#include "platform/windows/errors.h"
#include "platform/windows/services.h"
#include "platform/windows/text.h"

namespace zorbant::win32 {
namespace {

// ReadFile and WriteFile count in DWORDs.
constexpr std::size_t kMaxTransfer = 1u << 30;

// Below this length every call takes a name as it is (CreateDirectoryW's
// limit, the lowest of them).
constexpr std::size_t kShortName = MAX_PATH - 12;

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::wstring FullPathOf(const std::wstring& name) {
  const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  const DWORD n = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return std::wstring();
  full.resize(n);
  return full;
}

std::wstring SystemPath(const std::string& name) {
  std::wstring wide = WideOf(name);
  if (StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\")) return wide;
  // The limit is on the full name: a short name in a deep current folder
  // passes it too.
  const std::wstring full = FullPathOf(wide);
  if (full.empty()) return wide;
  if (full.size() < kShortName && wide.size() < kShortName) return wide;
  // \\?\ turns off the system's own clean-up of the name (".", "..", "/"),
  // so the name is cleaned up here first, the same way.
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  return wide;
}

bool DeletePending(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_ACCESS_DENIED;
}

bool MayPass(DWORD error, Paths paths) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_DELETE_PENDING) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  for (const std::wstring& path : paths)
    if (DeletePending(path)) return true;
  return false;
}

void WaitBeforeTry(int retry) { ::Sleep(static_cast<DWORD>(25 * (retry + 1))); }

Status ReadHandle(HANDLE handle, void* buffer, std::size_t n, std::size_t* bytes_read) {
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const DWORD want = static_cast<DWORD>(std::min(n - done, kMaxTransfer));
    DWORD got = 0;
    if (!::ReadFile(handle, out + done, want, &got, nullptr)) return LastError();
    if (got == 0) break;
    done += got;
  }
  *bytes_read = done;
  return Status::OK();
}

namespace {

// Taken around each write at a shared log's end.  Windows itself appends
// atomically at the end, but Wine finds the end and then writes, so that two
// runs writing at once can put their lines at the same place; the lock makes
// every writer of ours wait its turn.  It lies far past any end, where no
// reader ever is.
class EndLock {
 public:
  explicit EndLock(HANDLE handle) : handle_(handle) {
    ::ZeroMemory(&region_, sizeof region_);
    region_.Offset = 0xFFFFFFFE;
    region_.OffsetHigh = 0x7FFFFFFF;
    // A file system without locks still gets the write, as Windows does it.
    locked_ = ::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &region_) != FALSE;
  }
  ~EndLock() {
    if (locked_) ::UnlockFileEx(handle_, 0, 1, 0, &region_);
  }
  EndLock(const EndLock&) = delete;
  EndLock& operator=(const EndLock&) = delete;

 private:
  HANDLE handle_;
  OVERLAPPED region_;
  bool locked_ = false;
};

// |at_end|: each piece goes to the file's end as it is then, whatever this
// handle's position and whatever other handles wrote meanwhile.
Status WritePieces(HANDLE handle, const void* data, std::size_t n, bool at_end) {
  const char* in = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    const DWORD want = static_cast<DWORD>(std::min(n - done, kMaxTransfer));
    DWORD put = 0;
    OVERLAPPED end;
    ::ZeroMemory(&end, sizeof end);
    end.Offset = end.OffsetHigh = 0xFFFFFFFF;
    std::optional<EndLock> lock;
    if (at_end) lock.emplace(handle);
    if (!::WriteFile(handle, in + done, want, &put, at_end ? &end : nullptr)) return LastError();
    if (put == 0) return Status::Error(kDiskFull);
    done += put;
  }
  return Status::OK();
}

}  // namespace

Status WriteHandle(HANDLE handle, const void* data, std::size_t n) { return WritePieces(handle, data, n, false); }

namespace {

class WindowsFile final : public File {
 public:
  WindowsFile(HANDLE handle, bool appending) : handle_(handle), appending_(appending) {}
  ~WindowsFile() override { Close(); }

  Status Size(std::int64_t* size) override {
    LARGE_INTEGER li;
    if (!::GetFileSizeEx(handle_, &li)) return LastError();
    *size = li.QuadPart;
    return Status::OK();
  }

  Status Position(std::int64_t* position) override {
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    if (!::SetFilePointerEx(handle_, zero, &at, FILE_CURRENT)) return LastError();
    *position = at.QuadPart;
    return Status::OK();
  }

  Status Seek(std::int64_t position) override {
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return LastError();
    return Status::OK();
  }

  Status Read(void* buffer, std::size_t n, std::size_t* bytes_read) override {
    return ReadHandle(handle_, buffer, n, bytes_read);
  }

  Status Write(const void* data, std::size_t n) override { return WritePieces(handle_, data, n, appending_); }

  Status Truncate() override {
    if (!::SetEndOfFile(handle_)) return LastError();
    return Status::OK();
  }

  Status Sync() override {
    if (!::FlushFileBuffers(handle_)) return LastError();
    return Status::OK();
  }

  Status Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::OK();
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) return LastError();
    return Status::OK();
  }

 private:
  HANDLE handle_;
  bool appending_;
};

Status OpenHandle(const std::string& name, DWORD access, DWORD share, DWORD disposition,
                  std::unique_ptr<File>* file, bool appending = false) {
  const std::wstring path = SystemPath(name);
  HANDLE handle = INVALID_HANDLE_VALUE;
  const bool opened = RetryWhileHeld({path}, [&] {
    handle = ::CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (!opened) return LastError();
  *file = std::make_unique<WindowsFile>(handle, appending);
  return Status::OK();
}

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

Status OpenExisting(const std::string& name, FileAccess access, std::unique_ptr<File>* file) {
  const DWORD rights = access == FileAccess::kReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  return OpenHandle(name, rights, kShareReadWrite, OPEN_EXISTING, file);
}

Status Create(const std::string& name, std::unique_ptr<File>* file) {
  return OpenHandle(name, GENERIC_READ | GENERIC_WRITE, kShareReadWrite, CREATE_ALWAYS, file);
}

Status Rename(const std::string& from, const std::string& to) {
  const std::wstring source = SystemPath(from), target = SystemPath(to);
  // Without MOVEFILE_REPLACE_EXISTING an existing |to| stays and the call
  // fails.  A |to| whose delete is pending is in the way until it is gone.
  if (!RetryWhileHeld({source, target}, [&] { return ::MoveFileExW(source.c_str(), target.c_str(), 0) != FALSE; }))
    return LastError();
  return Status::OK();
}

Status Delete(const std::string& name) {
  const std::wstring path = SystemPath(name);
  if (!RetryWhileHeld({path}, [&] { return ::DeleteFileW(path.c_str()) != FALSE; })) return LastError();
  return Status::OK();
}

bool Exists(const std::string& name) {
  return ::GetFileAttributesW(SystemPath(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsPlainFile(const std::string& name) {
  const DWORD attributes = ::GetFileAttributesW(SystemPath(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::string ShortName(const std::string& name) {
  const std::wstring path = SystemPath(name);
  const DWORD size = ::GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return std::string();
  std::wstring short_path(size, L'\0');
  const DWORD n = ::GetShortPathNameW(path.c_str(), short_path.data(), size);
  if (n == 0 || n >= size) return std::string();
  short_path.resize(n);
  // The \\?\ that a long name got here goes again where the short form is
  // short enough without it: a program may not take the marked form.
  if (path != WideOf(name)) {
    std::wstring plain;
    if (StartsWith(short_path, L"\\\\?\\UNC\\")) {
      plain = L"\\\\" + short_path.substr(8);
    } else if (StartsWith(short_path, L"\\\\?\\")) {
      plain = short_path.substr(4);
    }
    if (!plain.empty() && plain.size() < kShortName) short_path = plain;
  }
  return Utf8Of(short_path);
}

Status CopyAttributes(const std::string& from, const std::string& to) {
  // The attributes a program may set; the others (compressed, encrypted,
  // sparse, ...) belong to the file system.
  constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const std::wstring source_path = SystemPath(from), target_path = SystemPath(to);
  const DWORD source = ::GetFileAttributesW(source_path.c_str());
  if (source == INVALID_FILE_ATTRIBUTES) return LastError();
  const DWORD target = ::GetFileAttributesW(target_path.c_str());
  if (target == INVALID_FILE_ATTRIBUTES) return LastError();
  // The target's own settable attributes go: it ends with the source's.
  const DWORD wanted = (target & ~kSettable) | (source & kSettable);
  if (wanted == target) return Status::OK();
  const DWORD set = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
  if (!RetryWhileHeld({target_path}, [&] { return ::SetFileAttributesW(target_path.c_str(), set) != FALSE; }))
    return LastError();
  return Status::OK();
}

Status OpenLogFile(const std::string& name, LogFileOpen how, std::unique_ptr<File>* file) {
  // Shared for reading and writing, so that parallel runs and their
  // encoders all write into one log; every write goes to its end as it is
  // then, so that no report overwrites another.  A log is never emptied.
  const DWORD disposition = how == LogFileOpen::kExisting ? OPEN_EXISTING : OPEN_ALWAYS;
  return OpenHandle(name, GENERIC_READ | GENERIC_WRITE, kShareReadWrite, disposition, file, true);
}

}  // namespace zorbant::win32
