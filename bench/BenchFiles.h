// Scratch files for the benchmarks, in a directory of their own under the
// system's temporary directory (TMPDIR).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "apetag/ApeTag.h"

namespace zorbant::bench {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string File(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

// A file of |size| bytes with no tag: a hole when |sparse|, else written out.
void MakeAudioFile(const std::string& path, std::int64_t size, bool sparse);

// Bytes of a picture of |size| bytes, not all alike.
std::string PictureBytes(std::int64_t size);

// The benchmarks' tag of a ripped track: five text items, version 2.0.
void FillFiveItems(TApeTag& tag);

}  // namespace zorbant::bench
