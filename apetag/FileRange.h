// Bytes of a value that stay in a file until the value is written: a cover
// of many megabytes, from a picture file or from a source's tag, then costs
// no memory, and the writer copies it from file to file (Env::CopyRange).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Env.h"

namespace zorbant {

struct TFileRange {
  // Open from when the range was taken until the last value that holds it
  // goes: the bytes are those of the file that was read, under whatever
  // name it has by then.
  std::shared_ptr<File> file;
  std::string name;  // as it was opened, for messages
  std::int64_t offset = 0;
  std::int64_t length = 0;

  bool empty() const { return length == 0; }
};

// The range's bytes, handed to |sink| in pieces of at most
// Env::kCopyBufferSize bytes.  Throws EInOutError ("Read beyond end of file"
// when the file has become shorter), with "copying from NAME" as its detail.
void ForEachPiece(const TFileRange& range, const std::function<void(std::string_view)>& sink);
// The range's bytes, all in memory.
std::string ReadRange(const TFileRange& range);

// The failure |status| of a copy from |range|, with the file's name.
[[noreturn]] void ThrowCopyFailure(const TFileRange& range, const Status& status);

}  // namespace zorbant
