// Outcome of one platform operation, as a value.
//
// Every platform error is mapped once, on its own side of the seam, to one of
// the program's error codes below or left as the platform's own number.  The
// layers above never see errno or GetLastError().
#pragma once

#include <string>
#include <string_view>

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

// The reason of kInvalidFilename for a name whose folder is not there, on
// every platform alike.
inline constexpr std::string_view kNoFolder = "the folder does not exist";

class Status {
 public:
  Status() = default;
  static Status OK() { return Status(); }
  // One of the program's codes above.  |reason| tells which of its causes
  // it was where the message leaves that open ("Invalid filename": "the
  // folder does not exist"); a literal, as for Platform.
  static Status Error(int code, std::string_view reason = {}) {
    Status status(code, false, false);
    status.reason_ = reason;
    return status;
  }
  // The platform's own error number, told as "I/O error N" even where it
  // equals one of the program's codes (EIO is 5 on Linux).  |reason| is the
  // platform's words for it, a literal that lives as long as the program;
  // empty for a number without words.
  static Status Platform(int code, std::string_view reason = {}) {
    Status status(code, true, false);
    status.reason_ = reason;
    return status;
  }
  // The target of a rename exists already; |code| is the platform's number.
  static Status AlreadyExists(int code) { return Status(code, true, true); }

  bool ok() const { return code_ == kOk; }
  int code() const { return code_; }
  // Whether this is the program's own |code|, not a platform number that
  // equals it.
  bool Is(int code) const { return !platform_ && code_ == code; }
  bool IsAlreadyExists() const { return already_exists_; }
  // What the platform says went wrong, in words; empty for most of the
  // program's own codes, whose messages say it already.
  std::string_view Reason() const { return reason_; }
  std::string Message() const {
    return platform_ ? "I/O error " + std::to_string(code_) : ErrorMessage(code_);
  }

 private:
  Status(int code, bool platform, bool exists) : code_(code), platform_(platform), already_exists_(exists) {}
  int code_ = kOk;
  bool platform_ = false;
  bool already_exists_ = false;
  std::string_view reason_;
};

}  // namespace zorbant
