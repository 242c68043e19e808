// The files the peer benchmark works on: a real Musepack track made by
// Debian's mpcenc, padded with stand-in audio to the size wanted, and the
// tags that the read cases find at the end of such a file.
#pragma once

#include <cstdint>
#include <string>

namespace zorbant::bench {

// Encodes five seconds of a generated tone with |mpcenc| in |dir| and gives
// the bytes of the .mpc file (about 60 KB, no tag).
std::string MakeMusepackTrack(const std::string& mpcenc, const std::string& dir);

// Writes |track| followed by pseudo-random bytes up to |size| bytes in all:
// a file that taggers take for a Musepack file of that size.
void WritePaddedTrack(const std::string& path, const std::string& track, std::int64_t size);
void AppendToFile(const std::string& path, const std::string& bytes);

// FNV-1a of the first |size| bytes of a file: the untagged part stays as
// it was after a tool wrote its tag.
std::uint64_t HashOfPrefix(const std::string& path, std::int64_t size);

// Version 2.0 tags, laid out here independently of the library.
std::string TagOfTextItems(int count);                 // keys ItemAAAA, ItemAAAB...
std::string TagOfOneBinaryItem(std::size_t size);      // "Cover Art (Front)"

}  // namespace zorbant::bench
