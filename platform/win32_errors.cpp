#include "platform/win32_errors.h"

namespace zorbant::win32 {

Status Win32Status(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      return Status::Error(kFileNotFound);
    case ERROR_PATH_NOT_FOUND:
      return Status::Error(kInvalidFilename);
    case ERROR_TOO_MANY_OPEN_FILES:
      return Status::Error(kTooManyOpenFiles);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:  // a read-only medium
      return Status::Error(kAccessDenied);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Status::Error(kDiskFull);
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return Status::AlreadyExists(static_cast<int>(err));
    case ERROR_SUCCESS:
      // A failed call that leaves no error must not read as success.
      return Status::Error(ERROR_GEN_FAILURE);
    default:
      return Status::Platform(static_cast<int>(err));
  }
}

// Call it straight after the failed call, since another Win32 call in between can replace the
// thread's error.
Status LastError() { return Win32Status(::GetLastError()); }

}  // namespace zorbant::win32
