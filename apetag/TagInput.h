// Reads a tag's items through a buffer, so that a key costs no read call per
// byte, and knows how many bytes the file still holds, so that a size read
// from the file is refused before anything is allocated for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Env.h"

namespace zorbant {

class TTagInput {
 public:
  // |position| is the file's current position, |size| its size.
  TTagInput(File& file, std::int64_t position, std::int64_t size);

  // Bytes between the read position and the end of the file.
  std::int64_t Remaining() const { return size_ - position_; }

  // Each throws "Read beyond end of file" when the file ends first.
  std::uint32_t ReadLE32();
  // The bytes up to the next zero byte, which is consumed.
  std::string ReadUntilZero();
  std::string ReadBytes(std::uint32_t n);

 private:
  void Refill();

  File& file_;
  std::int64_t position_;  // of the next byte handed out
  std::int64_t size_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the unread part of buffer_
};

}  // namespace zorbant
