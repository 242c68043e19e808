// One item of an APE tag in memory, and the growable array of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apetag/FileRange.h"

namespace zorbant {

struct TApeTagItem {
  // Exactly as given or read, letter case included.
  std::string Key;
  // The text of a text item.  A binary item keeps its bytes in Bytes instead
  // and leaves Value empty: bytes that go through a code page and back are
  // not always the same bytes, and cover art must survive a rewrite.
  std::u16string Value;
  std::string Bytes;
  // The rest of a binary value, after Bytes, where it stays in a file until
  // it is written: a cover's picture.  Empty for a value held whole.
  TFileRange Rest;
  bool ReadOnly = false;
  bool Binary = false;
  // A text value that is an external link (a URL or a file name) to the
  // value, as a tag marks it; only the reader sets it.
  bool Locator = false;

  // The bytes of a binary value, those in the file included.
  std::int64_t BinarySize() const { return static_cast<std::int64_t>(Bytes.size()) + Rest.length; }
  // Whether the item has a value; the writer leaves out items without one.
  bool HasValue() const { return Binary ? BinarySize() > 0 : !Value.empty(); }
};

using TApeTagItems = std::vector<TApeTagItem>;

}  // namespace zorbant
