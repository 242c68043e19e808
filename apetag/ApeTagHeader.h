// The 32-byte block that opens (header) or closes (footer) an APE tag.
// All numbers are little-endian on disk.
#pragma once

#include <cstdint>
#include <string>

namespace zorbant {

constexpr int kBlockSize = 32;
constexpr std::uint32_t kFlagHasHeader = 0x80000000u;
constexpr std::uint32_t kFlagIsHeader = 0x20000000u;
constexpr std::uint32_t kItemReadOnly = 0x1u;
// Bits 1-2 of an item's flags are its kind: 0 text, 1 binary, 2 an external
// link (text that locates the value), 3 reserved.
constexpr std::uint32_t kItemKindMask = 0x6u;
constexpr std::uint32_t kItemBinary = 0x2u;
constexpr std::uint32_t kItemLocator = 0x4u;

struct TApeTagHeader {
  char Preamble[8] = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
  std::int32_t Version = 0;  // the tag version times 1000
  std::int32_t TagSize = 0;  // items plus footer; the header is not counted
  std::int32_t ItemCount = 0;
  std::uint32_t Flags = 0;
  std::uint8_t Reserved[8] = {};
};

// The block as its 32 bytes on disk, and back.
std::string EncodeBlock(const TApeTagHeader& block);
TApeTagHeader DecodeBlock(const unsigned char* bytes);

// "APETAGEX", whatever the flags and the reserved bytes say: other readers
// take such a block for a tag's footer, and so do we.
bool IsTagBlock(TApeTagHeader block);

// A tag version as a block stores it: times 1000, rounded half to even.
std::int32_t VersionToBlock(float version);
// Whether a block's version has the version 1.0 layout (values end at their
// first zero byte): 1000 alone.  Other readers take every other number,
// below 1000 too, for the version 2.0 layout.
inline bool IsVersion1Block(std::int32_t version) { return version == 1000; }
// The version a block's number reads as: its thousandth, and 2.0 for a
// number below 1000, which reads as version 2.0 does.
float VersionFromBlock(std::int32_t version);

// Little-endian 32-bit numbers.
void AppendLE32(std::string& out, std::uint32_t value);
std::uint32_t LoadLE32(const unsigned char* bytes);

}  // namespace zorbant
