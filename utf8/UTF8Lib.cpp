#include "utf8/UTF8Lib.h"

#include <array>

namespace zorbant {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::uint32_t kSurrogateHigh = 0xD800;
constexpr std::uint32_t kSurrogateLow = 0xDC00;
constexpr std::uint32_t kSurrogateEnd = 0xDFFF;
constexpr std::uint32_t kSurrogateBase = 0x10000;
constexpr int kSurrogateShift = 10;
constexpr std::uint32_t kSurrogateMask = 0x3FF;

// What a first byte says of its sequence: how many bytes it has (0 for a
// byte that begins none), the range its second byte must be in, which is
// narrower where a wider one would allow an overlong form, a surrogate or a
// code point above U+10FFFF, and the bits of the code point it holds.
struct Lead {
  std::uint8_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;
  std::uint8_t bits = 0;
};

constexpr std::array<Lead, 256> MakeLeads() {
  std::array<Lead, 256> leads{};
  for (int b = 0; b < 0x80; ++b) leads[b].length = 1;
  for (int b = 0xC2; b <= 0xDF; ++b) leads[b] = Lead{2, 0x80, 0xBF, 0x1F};
  for (int b = 0xE0; b <= 0xEF; ++b) leads[b] = Lead{3, 0x80, 0xBF, 0x0F};
  for (int b = 0xF0; b <= 0xF4; ++b) leads[b] = Lead{4, 0x80, 0xBF, 0x07};
  leads[0xE0].low = 0xA0;   // no overlong form
  leads[0xED].high = 0x9F;  // no surrogate
  leads[0xF0].low = 0x90;   // no overlong form
  leads[0xF4].high = 0x8F;  // nothing above U+10FFFF
  return leads;
}
constexpr std::array<Lead, 256> kLeads = MakeLeads();

// The marker bits of the first byte of a sequence of 1 to 4 bytes.
constexpr std::array<std::uint8_t, 5> kFirstByteMark = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

inline Utf8Sequence SequenceAt(const unsigned char* bytes, std::size_t n, std::size_t at) {
  Utf8Sequence sequence;
  const Lead& lead = kLeads[bytes[at]];
  if (lead.length < 2) return sequence;
  std::uint32_t cp = bytes[at] & lead.bits;
  for (std::size_t k = 1; k < lead.length; ++k) {
    if (at + k >= n) return sequence;
    const unsigned char b = bytes[at + k];
    if (b < (k == 1 ? lead.low : 0x80) || b > (k == 1 ? lead.high : 0xBF)) return sequence;
    cp = (cp << 6) | (b & 0x3F);
    sequence.length = k + 1;
  }
  sequence.code_point = cp;
  sequence.well_formed = true;
  return sequence;
}

inline std::size_t PutUtf8(char* out, std::uint32_t cp) {
  const std::size_t length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  for (std::size_t k = length - 1; k > 0; --k) {
    out[k] = static_cast<char>(0x80 | (cp & 0x3F));
    cp >>= 6;
  }
  out[0] = static_cast<char>(cp | kFirstByteMark[length]);
  return length;
}

}  // namespace

Utf8Sequence ReadUtf8Sequence(std::string_view bytes, std::size_t at) {
  return SequenceAt(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), at);
}

void AppendUtf8(std::string& out, std::uint32_t code_point) {
  char bytes[4];
  out.append(bytes, PutUtf8(bytes, code_point));
}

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
    if (cp >= kSurrogateHigh && cp <= kSurrogateEnd) {
      if (cp < kSurrogateLow && i + 1 < n && text[i + 1] >= kSurrogateLow && text[i + 1] <= kSurrogateEnd) {
        cp = kSurrogateBase + ((cp - kSurrogateHigh) << kSurrogateShift) + (text[i + 1] - kSurrogateLow);
        ++i;
      } else {
        cp = kReplacement;
      }
    }
    at += PutUtf8(bytes + at, cp);
  }
  out.resize(at);
  return out;
}

std::u16string Utf8ToWide(std::string_view text) {
  std::u16string out;
  if (text.empty()) return out;
  // A unit takes at least one byte.
  out.resize(text.size());
  char16_t* const units = out.data();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // Text is mostly ASCII: a run of it costs a copy.
  std::size_t i = 0;
  for (; i < n && bytes[i] < 0x80; ++i) units[i] = bytes[i];
  std::size_t at = i;
  while (i < n) {
    if (bytes[i] < 0x80) {
      units[at++] = bytes[i++];
      continue;
    }
    const Utf8Sequence sequence = SequenceAt(bytes, n, i);
    i += sequence.length;
    std::uint32_t cp = sequence.code_point;
    if (!sequence.well_formed) {
      units[at++] = kReplacement;
    } else if (cp < kSurrogateBase) {
      units[at++] = static_cast<char16_t>(cp);
    } else {
      cp -= kSurrogateBase;
      units[at++] = static_cast<char16_t>(kSurrogateHigh + (cp >> kSurrogateShift));
      units[at++] = static_cast<char16_t>(kSurrogateLow + (cp & kSurrogateMask));
    }
  }
  out.resize(at);
  return out;
}

bool IsWellFormedUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const Utf8Sequence sequence = SequenceAt(bytes, n, i);
    if (!sequence.well_formed) return false;
    i += sequence.length;
  }
  return true;
}

}  // namespace zorbant
