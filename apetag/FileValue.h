// A binary value made of a file, as taggers store a picture: the file's base
// name, a zero byte, then the file's bytes.  The bytes stay in the file
// (TFileRange), which stays open until the value is written.
#pragma once

#include <cstdint>
#include <string>

#include "apetag/TagValue.h"
#include "platform/Env.h"

namespace zorbant {

// Why a file gives no value.
enum class TFileValueFault {
  kNone,
  kNoName,      // the name is empty
  kMissing,     // no file of that name, nor a folder of its path
  kNotAFile,    // a folder, a device or a pipe
  kDenied,      // it may not be read
  kUnreadable,  // the system failed otherwise (TFileValue::failure)
  kEmpty,
  kTooLarge,    // more bytes than the most asked for
};

struct TFileValue {
  TTagValue value;  // the byte array, when there is no fault
  TFileValueFault fault = TFileValueFault::kNone;
  Status failure;         // for kUnreadable
  std::int64_t size = 0;  // the file's bytes, once known
};

// The value of the file |name| (relative to the current folder, as the
// system takes it), which may hold at most |largest| bytes.  A pipe or a
// device is never opened: it could keep the run waiting.
TFileValue BinaryValueOfFile(const std::string& name, std::int64_t largest, Env& env);

// The name after its last folder: after the last "/", and on Windows also
// "\" or a drive's ":".
std::string BaseNameOf(const std::string& name);

}  // namespace zorbant
