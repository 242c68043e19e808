// The exceptions that end an operation.  Each carries the message that the
// user sees; an I/O failure also carries its error code.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Status.h"

namespace zorbant {

class EFailure : public std::runtime_error {
 public:
  explicit EFailure(const std::string& message) : std::runtime_error(message) {}
};

// Its text is the message, then the platform's reason in parentheses when
// there is one: "I/O error 9: standard error (not open)".
class EInOutError : public EFailure {
 public:
  explicit EInOutError(int code) : EInOutError(code, ErrorMessage(code)) {}
  EInOutError(int code, const std::string& message, std::string_view reason = {})
      : EFailure(reason.empty() ? message : message + " (" + std::string(reason) + ")"),
        code_(code),
        message_(message),
        reason_(reason) {}
  int ErrorCode() const { return code_; }
  // The message without the reason, for a failure that adds to it.
  const std::string& BareMessage() const { return message_; }
  std::string_view Reason() const { return reason_; }

 private:
  int code_;
  std::string message_;
  std::string_view reason_;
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
  if (!status.ok()) throw EInOutError(status.code(), status.Message(), status.Reason());
}

}  // namespace zorbant
