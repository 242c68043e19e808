#include "utf8/UTF8Lib.h"

#include <array>
#include <cstdint>

namespace zorbant {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::uint32_t kSurrogateHigh = 0xD800;
constexpr std::uint32_t kSurrogateLow = 0xDC00;
constexpr std::uint32_t kSurrogateBase = 0x10000;
constexpr int kSurrogateShift = 10;
constexpr std::uint32_t kSurrogateMask = 0x3FF;

constexpr std::array<std::uint8_t, 256> MakeTrailingBytes() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    t[b] = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> kTrailingBytes = MakeTrailingBytes();

// The marker bits a well-formed sequence of 1 + t bytes adds up to.
constexpr std::array<std::uint32_t, 6> kOffsets = {0x00000000u, 0x00003080u, 0x000E2080u,
                                                   0x03C82080u, 0xFA082080u, 0x82082080u};

constexpr std::array<std::uint8_t, 5> kFirstByteMark = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

}  // namespace

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  if (text.empty()) return out;
  // A unit gives at most three bytes; a pair of two units gives four.
  out.resize(text.size() * 3);
  char* const bytes = out.data();
  const std::size_t n = text.size();
  // Text is mostly ASCII: a run of it costs a copy.
  std::size_t i = 0;
  for (; i < n && text[i] < 0x80; ++i) bytes[i] = static_cast<char>(text[i]);
  std::size_t at = i;
  for (; i < n; ++i) {
    std::uint32_t cp = text[i];
    if (cp < 0x80) {
      bytes[at++] = static_cast<char>(cp);
      continue;
    }
    if (cp >= kSurrogateHigh && cp < kSurrogateLow && i + 1 < n && text[i + 1] >= kSurrogateLow &&
        text[i + 1] <= 0xDFFF) {
      cp = kSurrogateBase + ((cp - kSurrogateHigh) << kSurrogateShift) + (text[i + 1] - kSurrogateLow);
      ++i;
    }
    const int length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    for (int k = length - 1; k > 0; --k) {
      bytes[at + k] = static_cast<char>(0x80 | (cp & 0x3F));
      cp >>= 6;
    }
    bytes[at] = static_cast<char>(cp | kFirstByteMark[length]);
    at += length;
  }
  out.resize(at);
  return out;
}

std::u16string Utf8ToWide(std::string_view bytes) {
  std::u16string out;
  if (bytes.empty()) return out;
  out.resize(bytes.size());
  std::size_t at = 0;
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const int trailing = kTrailingBytes[static_cast<unsigned char>(bytes[i])];
    if (i + trailing >= n) {
      // The last sequence is cut short: never read past the input.
      out[at++] = kReplacement;
      break;
    }
    std::uint32_t v = 0;
    for (int k = 0; k < trailing; ++k) {
      v += static_cast<unsigned char>(bytes[i++]);
      v <<= 6;
    }
    v += static_cast<unsigned char>(bytes[i++]);
    v -= kOffsets[trailing];
    if (v <= 0xFFFF) {
      out[at++] = static_cast<char16_t>(v);
    } else if (v <= 0x10FFFF) {
      v -= kSurrogateBase;
      out[at++] = static_cast<char16_t>(kSurrogateHigh + (v >> kSurrogateShift));
      out[at++] = static_cast<char16_t>(kSurrogateLow + (v & kSurrogateMask));
    } else {
      out[at++] = kReplacement;
    }
  }
  out.resize(at);
  return out;
}

}  // namespace zorbant
