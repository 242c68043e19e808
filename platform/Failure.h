// The exceptions that end an operation.  Each carries the message that the
// user sees; an I/O failure also carries its error code.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/Status.h"

namespace zorbant {

class EFailure : public std::runtime_error {
 public:
  explicit EFailure(const std::string& message) : std::runtime_error(message) {}
};

class EInOutError : public EFailure {
 public:
  explicit EInOutError(int code) : EFailure(ErrorMessage(code)), code_(code) {}
  EInOutError(int code, const std::string& message) : EFailure(message), code_(code) {}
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
