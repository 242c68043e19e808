#include "apetag/TagInput.h"

#include <algorithm>
#include <cstring>

#include "platform/Failure.h"

namespace zorbant {
namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

// The window starts empty, so the first read fills it. buffer_ is declared before data_ and
// therefore exists when its address is taken.
TTagInput::TTagInput(File& file, std::int64_t position, std::int64_t end)
    : file_(&file), position_(position), end_(end), buffer_(kBufferSize), data_(buffer_.data()) {}

TTagInput::TTagInput(std::string_view bytes, std::int64_t position)
    : position_(position),
      end_(position + static_cast<std::int64_t>(bytes.size())),
      data_(bytes.data()),
      buffered_(bytes.size()) {}

void TTagInput::Refill() {
  // Bytes in memory came all at once: there is no more to fetch.
  if (file_ == nullptr || Remaining() <= 0) throw EInOutError(kReadBeyondEnd);
  // With 100 bytes remaining this asks for 100, not for the full 65536.
  const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(Remaining(), buffer_.size()));
  std::size_t got = 0;
  Check(file_->Read(buffer_.data(), want, &got));
  // The file ended before end_, perhaps because it was cut short. Going on with an empty window
  // would keep the callers' loops running forever.
  if (got == 0) throw EInOutError(kReadBeyondEnd);
  begin_ = 0;
  buffered_ = got;
}

std::uint32_t TTagInput::ReadLE32() {
  unsigned char b[4];
  // Going byte by byte lets a number straddle two fills of the buffer.
  for (unsigned char& byte : b) {
    if (begin_ == buffered_) Refill();
    byte = static_cast<unsigned char>(data_[begin_++]);
    ++position_;
  }
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::string TTagInput::ReadUntilZero() {
  std::string out;
  for (;;) {
    if (begin_ == buffered_) Refill();
    const char* start = data_ + begin_;
    const void* zero = std::memchr(start, 0, buffered_ - begin_);
    // Without a zero in the window, all of it is taken and the search goes on after a refill, so a
    // key may span several fills. The zero itself is left out of the result and stepped over
    // below.
    const std::size_t take = zero ? static_cast<const char*>(zero) - start : buffered_ - begin_;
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

bool TTagInput::SkipUntilZero() {
  for (;;) {
    if (begin_ == buffered_) {
      // Testing for the end here turns a missing zero into false, where ReadUntilZero would throw
      // from Refill.
      if (Remaining() <= 0) return false;
      Refill();
    }
    const char* start = data_ + begin_;
    const void* zero = std::memchr(start, 0, buffered_ - begin_);
    const std::size_t take = zero ? static_cast<const char*>(zero) - start + 1 : buffered_ - begin_;
    begin_ += take;
    position_ += static_cast<std::int64_t>(take);
    if (zero) return true;
  }
}

std::string TTagInput::ReadBytes(std::uint32_t n) {
  if (n > Remaining()) throw EInOutError(kReadBeyondEnd);
  std::string out(n, '\0');
  std::size_t done = 0;
  // The position follows every piece taken: a refill reads up to the end
  // from it, never past.
  while (done < n) {
    if (begin_ == buffered_) {
      // A large value is read straight into its own memory; small ones go
      // through the buffer.
      if (file_ != nullptr && n - done >= buffer_.size()) {
        Check(ReadFully(*file_, out.data() + done, n - done));
        position_ += static_cast<std::int64_t>(n - done);
        break;
      }
      Refill();
    }
    const std::size_t take = std::min<std::size_t>(n - done, buffered_ - begin_);
    std::memcpy(out.data() + done, data_ + begin_, take);
    begin_ += take;
    done += take;
    position_ += static_cast<std::int64_t>(take);
  }
  return out;
}

void TTagInput::Skip(std::uint32_t n) {
  if (n > Remaining()) throw EInOutError(kReadBeyondEnd);
  const std::size_t held = buffered_ - begin_;
  position_ += n;
  if (n <= held) {
    begin_ += n;
    return;
  }
  // Dropping the window forces a refill from the new place. Bytes in memory do not get here, since
  // all that remains of them is held.
  begin_ = buffered_ = 0;
  Check(file_->Seek(position_));
}

}  // namespace zorbant
