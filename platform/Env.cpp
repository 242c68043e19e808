#include "platform/Env.h"

namespace zorbant {

Status ReadFully(File& file, void* buffer, std::size_t n) {
  std::size_t got = 0;
  Status status = file.Read(buffer, n, &got);
  if (!status.ok()) return status;
  if (got != n) return Status::Error(kReadBeyondEnd);
  return Status::OK();
}

}  // namespace zorbant
