/*
 * Builds each tag in memory: items are serialized first, since the 32-byte blocks around them
 * state their total size and count.
 */
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

void LE32(std::string& out, std::uint32_t v) {
  // Low byte first on any host: 1000 becomes E8 03 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Block(std::uint32_t version, std::uint32_t size, std::uint32_t count, std::uint32_t flags) {
  std::string out = "APETAGEX";
  LE32(out, version);
  LE32(out, size);
  LE32(out, count);
  LE32(out, flags);
  out.append(8, '\0');
  return out;
}

}  // namespace

std::string ApeTagBytes(int version, const std::vector<ExpectedItem>& items) {
  std::string body;
  for (const ExpectedItem& item : items) {
    if (version == 1) {
      // The stored length includes the zero appended below, so "1" counts as 2.
      LE32(body, static_cast<std::uint32_t>(item.value.size() + 1));
      LE32(body, 0);
    } else {
      LE32(body, static_cast<std::uint32_t>(item.value.size()));
      LE32(body, item.flags);
    }
    body += item.key;
    body.push_back('\0');
    body += item.value;
    if (version == 1) body.push_back('\0');
  }
  // Counts one block even in version 2, where the header stays uncounted: Tt=1 in version 1 gives
  // 13 + 32 = 45.
  const auto size = static_cast<std::uint32_t>(body.size() + 32);
  const auto count = static_cast<std::uint32_t>(items.size());
  if (version == 1) return body + Block(1000, size, count, 0);
  // Both blocks set bit 31, a header exists; bit 29 marks the header itself.
  return Block(2000, size, count, 0xA0000000u) + body + Block(2000, size, count, 0x80000000u);
}

}  // namespace zorbant::testing
