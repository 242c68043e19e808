// The exceptions that end an operation.  Each carries the message that the
// user sees; an I/O failure also carries its error code.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/Status.h"

namespace zorbant {

class EFailure : public std::runtime_error {
 public:
  explicit EFailure(const std::string& message, std::string detail = {})
      : std::runtime_error(message), detail_(std::move(detail)) {}
  // What the user should know of the file the failure is about ("its APE
  // tag is damaged: ..."); it goes after the file's name.  Often empty.
  const std::string& Detail() const { return detail_; }

 private:
  std::string detail_;
};

class EInOutError : public EFailure {
 public:
  explicit EInOutError(int code) : EFailure(ErrorMessage(code)), code_(code) {}
  EInOutError(int code, const std::string& message, std::string detail = {})
      : EFailure(message, std::move(detail)), code_(code) {}
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

class ERangeError : public EFailure {
 public:
  ERangeError() : EFailure("Range check error") {}
};

class EOutOfMemory : public EFailure {
 public:
  EOutOfMemory() : EFailure("Out of memory") {}
};

// Turns a failed platform status into the I/O failure it stands for.
inline void Check(const Status& status) {
  if (!status.ok()) throw EInOutError(status.code(), status.Message());
}

}  // namespace zorbant
