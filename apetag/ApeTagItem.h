// One item of an APE tag in memory, and the growable array of them.
#pragma once

#include <string>
#include <vector>

namespace zorbant {

struct TApeTagItem {
  // Exactly as given or read, letter case included.
  std::string Key;
  // The text of a text item.  A binary item keeps its bytes in Bytes instead
  // and leaves Value empty: bytes that go through a code page and back are
  // not always the same bytes, and cover art must survive a rewrite.
  std::u16string Value;
  std::string Bytes;
  bool ReadOnly = false;
  bool Binary = false;
  // A text value that is an external link (a URL or a file name) to the
  // value, as a tag marks it; only the reader sets it.
  bool Locator = false;

  // Whether the item has a value; the writer leaves out items without one.
  bool HasValue() const { return Binary ? !Bytes.empty() : !Value.empty(); }
};

using TApeTagItems = std::vector<TApeTagItem>;

}  // namespace zorbant
