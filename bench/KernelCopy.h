// The floor of the benchmarks' copies: bytes of one file appended to
// another in the kernel.  Linux.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

namespace zorbant::bench {

// Copies |length| bytes of |in| from its start to the position of |out|
// with copy_file_range; false when a call fails.
inline bool KernelCopy(int in, int out, std::int64_t length) {
  loff_t at = 0;
  while (length > 0) {
    const ssize_t done = ::copy_file_range(in, &at, out, nullptr, static_cast<std::size_t>(length), 0);
    if (done <= 0) return false;
    length -= done;
  }
  return true;
}

}  // namespace zorbant::bench
