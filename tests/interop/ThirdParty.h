// The tag readers and writers of other libraries that our tags must get on
// with: TagLib through its C++ API, mutagen through a Python script.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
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
  bool locator = false;  // an external link: text of the kind that locates the value
};

// An item as another library hands it out, in the same terms: text as UTF-8
// with its values joined by zero bytes, a binary value as its bytes, an
// external link as its text.
struct SeenItem {
  std::string key;
  std::string value;
  bool binary = false;
  std::optional<bool> read_only;  // empty: the library does not tell
  bool locator = false;
};

inline bool operator==(const SeenItem& a, const SeenItem& b) {
  return a.key == b.key && a.value == b.value && a.binary == b.binary && a.read_only == b.read_only &&
         a.locator == b.locator;
}

inline void PrintTo(const SeenItem& item, std::ostream* os) {
  *os << (item.binary ? "binary " : item.locator ? "link " : "text ") << item.key << " = "
      << ::testing::PrintToString(item.value);
  if (item.read_only) *os << (*item.read_only ? " read-only" : " read-write");
}

struct ThirdParty {
  std::string name;
  // The items of the file's tag; none when the library reads no tag there,
  // or refuses it whole.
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
