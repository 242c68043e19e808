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
      : std::runtime_error(detail.empty() ? message : message + " (" + detail + ")"),
        message_(message),
        detail_(std::move(detail)) {}
  // The message without the detail, for a failure that adds to it.
  const std::string& BareMessage() const { return message_; }
  // What the user should know besides: the system's reason ("not open") or
  // the state of the file ("its APE tag is damaged: ...").  It goes in
  // parentheses at the end, after the file's name when there is one.
  // Often empty.
  const std::string& Detail() const { return detail_; }

 private:
  std::string message_;
  std::string detail_;
};

// "I/O error 9: standard error (not open)".
class EInOutError : public EFailure {
 public:
  explicit EInOutError(int code) : EFailure(ErrorMessage(code)), code_(code) {}
  // The failure a failed platform status stands for, with its reason.
  explicit EInOutError(const Status& status)
      : EInOutError(status.code(), status.Message(), std::string(status.Reason())) {}
  EInOutError(int code, const std::string& message, std::string detail = {})
      : EFailure(message, std::move(detail)), code_(code) {}
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

// A failure of the same kind as |failure| (an I/O error keeps its code),
// with |message| and |detail| in place of its own.
[[noreturn]] inline void ThrowLike(const EFailure& failure, const std::string& message, std::string detail) {
  if (const auto* io = dynamic_cast<const EInOutError*>(&failure)) {
    throw EInOutError(io->ErrorCode(), message, std::move(detail));
  }
  throw EFailure(message, std::move(detail));
}

// |failure| again, of the same kind, with |detail| added to its own.
[[noreturn]] inline void RethrowWithDetail(const EFailure& failure, const std::string& detail) {
  ThrowLike(failure, failure.BareMessage(), failure.Detail().empty() ? detail : failure.Detail() + "; " + detail);
}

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
  if (!status.ok()) throw EInOutError(status);
}

}  // namespace zorbant
