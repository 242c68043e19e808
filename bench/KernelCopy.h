// The floor of the benchmarks' copies: bytes of one file appended to
// another in the kernel.  Linux.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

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

// The first |length| bytes of the file |from| appended to the file |to| in the
// kernel; false when a call fails.
inline bool AppendInKernel(const std::string& from, const std::string& to, std::int64_t length) {
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY);  // not O_APPEND: copy_file_range refuses it
  const bool copied = in >= 0 && out >= 0 && ::lseek(out, 0, SEEK_END) >= 0 && KernelCopy(in, out, length);
  if (out >= 0) ::close(out);
  if (in >= 0) ::close(in);
  return copied;
}

}  // namespace zorbant::bench
