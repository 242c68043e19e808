/*
 * Words the program's own error codes; a platform number goes through Status::Message() instead,
 * since an EIO of 5 would read here as "File access denied".
 */
#include "platform/Status.h"

namespace zorbant {

std::string ErrorMessage(int code) {
  switch (code) {
    case kFileNotFound: return "File not found";
    case kInvalidFilename: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    case kReadBeyondEnd: return "Read beyond end of file";
    case kDiskFull: return "Disk full";
    case kInvalidNumericInput: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
  }
}

}  // namespace zorbant
