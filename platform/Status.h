// Outcome of one platform operation, as a value.
//
// Every platform error is mapped once, on its own side of the seam, to one of
// the program's error codes below or left as the platform's own number.  The
// layers above never see errno or GetLastError().
#pragma once

#include <string>

namespace zorbant {

enum ErrorCode : int {
  kOk = 0,
  kFileNotFound = 2,
  kInvalidFilename = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kReadBeyondEnd = 100,
  kDiskFull = 101,
  kInvalidNumericInput = 106,
};

// The user-facing text of an error code: "File not found", ...,
// "I/O error N" for any code without a text of its own.
std::string ErrorMessage(int code);

class Status {
 public:
  Status() = default;
  static Status OK() { return Status(); }
  static Status Error(int code) { return Status(code, false); }
  // The target of a rename exists already; |code| is the platform's number.
  static Status AlreadyExists(int code) { return Status(code, true); }

  bool ok() const { return code_ == kOk; }
  int code() const { return code_; }
  bool IsAlreadyExists() const { return already_exists_; }
  std::string Message() const { return ErrorMessage(code_); }

 private:
  Status(int code, bool exists) : code_(code), already_exists_(exists) {}
  int code_ = kOk;
  bool already_exists_ = false;
};

}  // namespace zorbant
