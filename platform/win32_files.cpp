// Win32 files: handles for reading and writing, and the names they live under.
#include "platform/win32_files.h"

#include <algorithm>

#include "platform/win32_errors.h"
#include "platform/win32_services.h"

namespace zorbant::win32 {
namespace {

// ReadFile and WriteFile count in DWORDs.
constexpr std::size_t kMaxTransfer = 1u << 30;

}  // namespace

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

Status WriteHandle(HANDLE handle, const void* data, std::size_t n) {
  const char* in = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    const DWORD want = static_cast<DWORD>(std::min(n - done, kMaxTransfer));
    DWORD put = 0;
    if (!::WriteFile(handle, in + done, want, &put, nullptr)) return LastError();
    if (put == 0) return Status::Error(kDiskFull);
    done += put;
  }
  return Status::OK();
}

namespace {

class WindowsFile final : public File {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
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

  Status Write(const void* data, std::size_t n) override { return WriteHandle(handle_, data, n); }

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
};

Status OpenHandle(const std::string& name, DWORD access, DWORD share, DWORD disposition,
                  std::unique_ptr<File>* file) {
  HANDLE handle = ::CreateFileA(name.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  *file = std::make_unique<WindowsFile>(handle);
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
  // Without MOVEFILE_REPLACE_EXISTING an existing |to| stays and the call fails.
  if (!::MoveFileExA(from.c_str(), to.c_str(), 0)) return LastError();
  return Status::OK();
}

Status Delete(const std::string& name) {
  if (!::DeleteFileA(name.c_str())) return LastError();
  return Status::OK();
}

bool Exists(const std::string& name) { return ::GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

Status CopyAttributes(const std::string& from, const std::string& to) {
  // The attributes a program may set; the others (compressed, encrypted,
  // sparse, ...) belong to the file system.
  constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD source = ::GetFileAttributesA(from.c_str());
  if (source == INVALID_FILE_ATTRIBUTES) return LastError();
  const DWORD target = ::GetFileAttributesA(to.c_str());
  if (target == INVALID_FILE_ATTRIBUTES) return LastError();
  const DWORD wanted = (target & ~kSettable) | (source & kSettable);
  if (wanted == target) return Status::OK();
  if (!::SetFileAttributesA(to.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted)) return LastError();
  return Status::OK();
}

Status OpenLogFile(const std::string& name, LogFileOpen how, std::unique_ptr<File>* file) {
  if (how == LogFileOpen::kExisting)
    return OpenHandle(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, file);
  return OpenHandle(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, file);
}

}  // namespace zorbant::win32
