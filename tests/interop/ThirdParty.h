// The tag readers and writers of other libraries that our tags must get on
// with: TagLib through its C++ API, mutagen through a Python script.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorbant::interop {

// An item to be written: its value is UTF-8 text or, for a binary item,
// raw bytes.  Zero bytes in a text separate the values of a multi-value item.
struct ItemToWrite {
  std::string key;
  std::string value;
  bool binary = false;
  bool read_only = false;
};

// An item as another library hands it out, in the same terms: text as UTF-8
// with its values joined by zero bytes, a binary value as its bytes.
struct SeenItem {
  std::string key;
  std::string value;
  bool binary = false;
  std::optional<bool> read_only;  // empty: the library does not tell
};

struct ThirdParty {
  std::string name;
  std::function<std::vector<SeenItem>(const std::string& path)> read;
  // Gives the existing file |path| a tag (version 2.0, at its end).
  std::function<void(const std::string& path, const std::vector<ItemToWrite>& items)> write;
  bool knows_read_only = false;
  // mutagen does not look at the tag version and keeps the zero byte that
  // ends every value of a version 1.0 tag.
  bool keeps_version1_terminator = false;
};

std::vector<SeenItem> ReadWithTagLib(const std::string& path);
void WriteWithTagLib(const std::string& path, const std::vector<ItemToWrite>& items);

std::vector<SeenItem> ReadWithMutagen(const std::string& path);
void WriteWithMutagen(const std::string& path, const std::vector<ItemToWrite>& items);

}  // namespace zorbant::interop
