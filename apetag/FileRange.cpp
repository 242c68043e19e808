#include "apetag/FileRange.h"

#include <algorithm>
#include <vector>

#include "platform/Failure.h"

namespace zorbant {

void ThrowCopyFailure(const TFileRange& range, const Status& status) {
  RethrowWithDetail(EInOutError(status), "copying from " + range.name);
}

void ForEachPiece(const TFileRange& range, const std::function<void(std::string_view)>& sink) {
  if (range.empty()) return;
  Status status = range.file->Seek(range.offset);
  if (!status.ok()) ThrowCopyFailure(range, status);
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(range.length, Env::kCopyBufferSize)));
  for (std::int64_t left = range.length; left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size()));
    status = ReadFully(*range.file, buffer.data(), want);
    if (!status.ok()) ThrowCopyFailure(range, status);
    sink(std::string_view(buffer.data(), want));
    left -= static_cast<std::int64_t>(want);
  }
}

std::string ReadRange(const TFileRange& range) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(range.length));
  ForEachPiece(range, [&](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

}  // namespace zorbant
