#include "apetag/TagInput.h"

#include <algorithm>
#include <cstring>

#include "platform/Failure.h"

namespace zorbant {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

TTagInput::TTagInput(File& file, std::int64_t position, std::int64_t size)
    : file_(file), position_(position), size_(size), buffer_(kBufferSize) {}

void TTagInput::Refill() {
  std::size_t got = 0;
  Check(file_.Read(buffer_.data(), buffer_.size(), &got));
  if (got == 0) throw EInOutError(kReadBeyondEnd);
  begin_ = 0;
  end_ = got;
}

std::uint32_t TTagInput::ReadLE32() {
  const std::string bytes = ReadBytes(4);
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::string TTagInput::ReadUntilZero() {
  std::string out;
  for (;;) {
    if (begin_ == end_) Refill();
    const char* start = buffer_.data() + begin_;
    const void* zero = std::memchr(start, 0, end_ - begin_);
    const std::size_t take = zero ? static_cast<const char*>(zero) - start : end_ - begin_;
    out.append(start, take);
    begin_ += take;
    position_ += static_cast<std::int64_t>(take);
    if (zero) {
      ++begin_;
      ++position_;
      return out;
    }
  }
}

std::string TTagInput::ReadBytes(std::uint32_t n) {
  if (n > Remaining()) throw EInOutError(kReadBeyondEnd);
  std::string out(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    if (begin_ == end_) {
      // A large value is read straight into its own memory; small ones go
      // through the buffer.
      if (n - done >= buffer_.size()) {
        Check(ReadFully(file_, out.data() + done, n - done));
        break;
      }
      Refill();
    }
    const std::size_t take = std::min<std::size_t>(n - done, end_ - begin_);
    std::memcpy(out.data() + done, buffer_.data() + begin_, take);
    begin_ += take;
    done += take;
  }
  position_ += n;
  return out;
}

}  // namespace zorbant
