// The fault and crash tests' names for the shared test-file helpers, and
// audio bytes that can never be taken for a tag block.
#pragma once

#include <cstddef>
#include <string>

#include "TestFiles.h"
#include "apetag/ApeTagHeader.h"

namespace zorbant {

class ScratchDir : public test::TempDir {
 public:
  std::string operator/(const std::string& name) const { return File(name); }
};

inline std::string ReadWholeFile(const std::string& name) {
  return test::FileExists(name) ? test::ReadAll(name) : std::string();
}

inline void WriteWholeFile(const std::string& name, const std::string& bytes) { test::WriteAll(name, bytes); }

inline bool FileExists(const std::string& name) { return test::FileExists(name); }

// Bytes that stand for audio.  All have the top bit set, so that nothing in
// them can be taken for a tag block.
inline std::string AudioBytes(std::size_t n, unsigned seed = 1) {
  std::string audio(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : audio) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(0x80 | ((x >> 16) & 0x7F));
  }
  return audio;
}

// Where the audio of a file begins: after a tag that begins with its header.
inline std::size_t AudioOffset(const std::string& file) {
  if (file.size() < 32) return 0;
  const TApeTagHeader first = DecodeBlock(reinterpret_cast<const unsigned char*>(file.data()));
  return IsTagBlock(first) ? 32 + static_cast<std::size_t>(first.TagSize) : 0;
}

// Whether |file| holds all of |audio| right after its leading tag.
inline bool AudioWhole(const std::string& file, const std::string& audio) {
  const std::size_t at = AudioOffset(file);
  return file.size() >= at + audio.size() && file.compare(at, audio.size(), audio) == 0;
}

}  // namespace zorbant
