// Reads a tag's items through a buffer, so that a key costs no read call per
// byte, and never past the end it is given (the footer), so that no byte of
// the footer or of what follows the tag is ever taken for part of an item.
// A size read from the file is refused before anything is allocated for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Env.h"

namespace zorbant {

class TTagInput {
 public:
  // The bytes of |file| from its current position |position| up to |end|.
  TTagInput(File& file, std::int64_t position, std::int64_t end);
  // The same from bytes already in memory that stood at |position|.
  TTagInput(std::string_view bytes, std::int64_t position);

  // Bytes between the read position and the end.
  std::int64_t Remaining() const { return end_ - position_; }
  std::int64_t Position() const { return position_; }
  // Whether the bytes come from the file, not from memory.
  bool FromFile() const { return file_ != nullptr; }

  // Each throws "Read beyond end of file" when the end comes first.
  std::uint32_t ReadLE32();
  // The bytes up to the next zero byte, which is consumed.
  std::string ReadUntilZero();
  std::string ReadBytes(std::uint32_t n);
  // Steps over the bytes up to the next zero byte and over it; false when
  // the end comes first.
  bool SkipUntilZero();
  void Skip(std::uint32_t n);

 private:
  void Refill();

  File* file_ = nullptr;  // none for bytes in memory
  std::int64_t position_;  // of the next byte handed out
  std::int64_t end_;
  std::vector<char> buffer_;
  const char* data_ = nullptr;  // the buffer, or the bytes in memory
  std::size_t begin_ = 0, buffered_ = 0;  // the unread part of data_
};

}  // namespace zorbant
