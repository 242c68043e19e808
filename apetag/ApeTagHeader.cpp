#include "apetag/ApeTagHeader.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zorbant {

void AppendLE32(std::string& out, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                         static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
  out.append(bytes, 4);
}

std::uint32_t LoadLE32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::string EncodeBlock(const TApeTagHeader& block) {
  // Preamble has no terminating zero, so its length must be passed along.
  std::string out(block.Preamble, sizeof block.Preamble);
  AppendLE32(out, static_cast<std::uint32_t>(block.Version));
  AppendLE32(out, static_cast<std::uint32_t>(block.TagSize));
  AppendLE32(out, static_cast<std::uint32_t>(block.ItemCount));
  AppendLE32(out, block.Flags);
  out.append(reinterpret_cast<const char*>(block.Reserved), sizeof block.Reserved);
  return out;
}

TApeTagHeader DecodeBlock(const unsigned char* bytes) {
  TApeTagHeader block;
  std::memcpy(block.Preamble, bytes, 8);
  // The offsets follow the order in which EncodeBlock appends the fields. A stored number with its
  // top bit set turns negative here.
  block.Version = static_cast<std::int32_t>(LoadLE32(bytes + 8));
  block.TagSize = static_cast<std::int32_t>(LoadLE32(bytes + 12));
  block.ItemCount = static_cast<std::int32_t>(LoadLE32(bytes + 16));
  block.Flags = LoadLE32(bytes + 20);
  std::memcpy(block.Reserved, bytes + 24, 8);
  return block;
}

bool IsTagBlock(TApeTagHeader block) { return std::memcmp(block.Preamble, "APETAGEX", 8) == 0; }

std::int32_t VersionToBlock(float version) {
  // nearbyint rounds half to even in the default rounding mode.
  const double scaled = std::nearbyint(static_cast<double>(version) * 1000.0);
  // A version read from a block near the ends of its range comes back a
  // little outside it through the float; a number past the range has no int.
  if (std::isnan(scaled)) return 0;
  // INT32_MAX becomes about 2147483.75 as a float version, and times 1000 that is 2147483750, too
  // large for the cast below.
  if (scaled >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (scaled <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(scaled);
}

float VersionFromBlock(std::int32_t version) {
  return version < 1000 ? 2.0f : static_cast<float>(version / 1000.0);
}

}  // namespace zorbant
