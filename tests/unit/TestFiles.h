// Temporary folders, whole-file reads and writes, and hand-made tag bytes.
#pragma once

#include <cstdint>
#include <string>

namespace zorbant::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // A file holding |bytes| that this process cannot open for writing: no
  // write permission, or for root on POSIX (who writes such files anyway) a
  // file on a read-only mount.  Empty when none can be had here.
  std::string ReadOnlyFile(const std::string& name, const std::string& bytes);

 private:
  std::string path_;
  std::string mount_;
};

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// A 32-byte tag block, as a writer of the published format lays it out.
std::string Block(std::int32_t version, std::int32_t tag_size, std::int32_t item_count,
                  std::uint32_t flags);
// One item: value size, item flags, key, zero byte, value.
std::string Item(const std::string& key, const std::string& value, std::uint32_t flags = 0);
std::string Item(std::uint32_t size, std::uint32_t flags, const std::string& key,
                 const std::string& value);
// A whole tag of the given items: header (version 2000 or more), items, footer.
std::string Tag(std::int32_t version, const std::string& items, std::int32_t item_count);

// Bytes as hex, for test names: "41 62 63", or "empty".
std::string HexOf(const std::string& bytes);

// n bytes of stand-in audio, not all alike.
std::string Audio(std::size_t n);

}  // namespace zorbant::test
