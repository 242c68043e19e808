#include "platform/windows/errors.h"

namespace zorbant::win32 {

// The words for the errors a user may meet; the number alone for the rest.
std::string_view Win32Reason(DWORD err) {
  switch (err) {
    case ERROR_INVALID_HANDLE: return "not open";
    case ERROR_SHARING_VIOLATION: return "the file is in use by another program";
    case ERROR_LOCK_VIOLATION: return "part of the file is locked by another program";
    case ERROR_DELETE_PENDING: return "the file is being deleted";
    case ERROR_NOT_READY: return "the drive is not ready";
    case ERROR_CRC: return "the disk has a data error";
    case ERROR_GEN_FAILURE: return "the device does not work";
    case ERROR_IO_DEVICE: return "the device reported an error";
    case ERROR_NOT_SUPPORTED: return "not supported by the file system";
    case ERROR_BAD_NETPATH: return "the network path was not found";
    case ERROR_NETNAME_DELETED: return "the network name is no longer there";
    case ERROR_UNEXP_NET_ERR: return "the network failed";
    case ERROR_INVALID_PARAMETER: return "not possible for this file";
    case ERROR_INVALID_NAME: return "the file name is not valid";
    case ERROR_FILENAME_EXCED_RANGE: return "the name is too long";
    case ERROR_DIRECTORY: return "the folder name is not valid";
    case ERROR_BROKEN_PIPE: return "the reader has gone away";
    case ERROR_NO_DATA: return "the pipe is being closed";
    case ERROR_BAD_EXE_FORMAT: return "not a program this Windows can run";
    case ERROR_EXE_MACHINE_TYPE_MISMATCH: return "a program for another kind of computer";
    case 740: return "it must be run as administrator";  // ERROR_ELEVATION_REQUIRED
    case 225:  // ERROR_VIRUS_INFECTED
    case 226: return "blocked by the virus scanner";  // ERROR_VIRUS_DELETED
    case ERROR_USER_MAPPED_FILE: return "the file is mapped into memory by a program";
    case ERROR_FILE_CORRUPT: return "the file or folder is damaged";
    case ERROR_DISK_CORRUPT: return "the disk is damaged";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "out of memory";
    default: return {};
  }
}

Status Win32Status(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      return Status::Error(kFileNotFound);
    case ERROR_PATH_NOT_FOUND:
      return Status::Error(kInvalidFilename, kNoFolder);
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
      return Status::Platform(ERROR_GEN_FAILURE, Win32Reason(ERROR_GEN_FAILURE));
    default:
      return Status::Platform(static_cast<int>(err), Win32Reason(err));
  }
}

Status LastError() { return Win32Status(::GetLastError()); }

}  // namespace zorbant::win32
