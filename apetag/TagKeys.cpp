// The rules for keys: the form a key takes in a file, when two keys are one,
// and which keys a tag can carry.
#include <array>

#include "apetag/ApeTag.h"
#include "platform/Ascii.h"

namespace zorbant {
namespace {

// The bytes a key may hold in a file: the printable ASCII characters.
constexpr bool IsKeyByte(char c) { return c >= 0x20 && c <= 0x7E; }

// Each key byte as it is written, upper-cased: looked up, as every key of a
// long list passes through it.
constexpr std::array<char, 256> MakeWrittenUpper() {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    table[b] = IsKeyByte(c) ? UpperAscii(c) : '_';
  }
  return table;
}
constexpr std::array<char, 256> kWrittenUpper = MakeWrittenUpper();

char WrittenUpper(char c) { return kWrittenUpper[static_cast<unsigned char>(c)]; }

// Keys that readers take for the start of another kind of tag or stream.
constexpr const char* kReservedKeys[] = {"ID3", "TAG", "OggS", "MP+"};
constexpr std::size_t kLongestReservedKey = 4;

}  // namespace

bool KeysMatch(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (WrittenUpper(a[i]) != WrittenUpper(b[i])) return false;
  }
  return true;
}

std::string MatchForm(const std::string& key) {
  std::string out = key;
  for (char& c : out) c = WrittenUpper(c);
  return out;
}

// FNV-1a over the bytes of the match form, the bits mixed at the end: the
// index takes the low ones.
std::uint32_t MatchHash(const std::string& key) {
  std::uint32_t hash = 2166136261u;
  for (char c : key) hash = (hash ^ static_cast<unsigned char>(WrittenUpper(c))) * 16777619u;
  hash ^= hash >> 15;
  hash *= 0x2C1B3C6Du;
  return hash ^ (hash >> 12);
}

std::string KeyAsWritten(const std::string& key) {
  std::string out = key;
  for (char& c : out) {
    if (!IsKeyByte(c)) c = '_';
  }
  return out;
}

bool IsWellFormedKey(const std::string& key) {
  if (key.size() < kShortestKey || key.size() > kLongestKey) return false;
  for (char c : key) {
    if (!IsKeyByte(c)) return false;
  }
  return true;
}

// Mapping touches no byte of a reserved key and keeps the length, so the
// key as given tells as much as the key as written.
TKeyFault KeyFaultOf(const std::string& key) {
  if (key.empty()) return TKeyFault::kEmpty;
  if (key.size() < kShortestKey) return TKeyFault::kTooShort;
  if (key.size() > kLongestKey) return TKeyFault::kTooLong;
  if (key.size() > kLongestReservedKey) return TKeyFault::kNone;
  for (const char* reserved : kReservedKeys) {
    if (KeysMatch(key, reserved)) return TKeyFault::kReserved;
  }
  return TKeyFault::kNone;
}

bool IsLeftOut(const TApeTagItem& item) { return item.HasValue() && !IsKeyWritable(item.Key); }

}  // namespace zorbant
