// Where the APE tags of a file stand.  A tag is taken only when it passes
// every check below; the reader reads the tag taken, and the writer replaces
// it and keeps every other byte.  Both go through LocateTags, so that the
// writer never takes for a tag what the reader would not read.  The checks
// take what TagLib and mutagen both read, and never more: a damaged footer
// must not cost the audio before it.
//
// A tag at the end ends at the end of the file, or right before a 128-byte
// ID3v1 tag ("TAG" that no tag block holds, nor shares the 128 bytes with),
// or right before a Lyrics3v2 block (ending "LYRICS200") that stands before
// an ID3v1 tag.  Its footer is a tag block, whatever its flags and reserved
// bytes say.  Its TagSize, and the header its header bit announces, reach no
// further back than the start of the file.  The header counts when a tag
// block stands there.  A tag without one counts only when its first key is
// one that a writer could have written (IsWellFormedKey).
// A tag at the start is a header at offset 0 (a tag block with its header
// bit) whose TagSize puts a tag block, its footer, inside the file.
//
// Items are read from the item area alone: from the header's end, or the
// footer's start less the TagSize, to the footer's start.  The item count
// says how many are read; an item that would cross the footer ends the list,
// and the items before it are kept.  A tag with an item area is taken when
// at least one item can be read from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "apetag/ApeTagHeader.h"
#include "platform/Env.h"

namespace zorbant {

class TTagInput;

struct TTagSpan {
  bool found = false;
  TApeTagHeader block;          // the footer, or for a tag at the start its header
  std::int64_t begin = 0;       // its first byte: the header, or the first item
  std::int64_t items = 0;       // the first item
  std::int64_t items_end = 0;   // the footer
  std::int64_t end = 0;         // the byte after the footer
  std::int32_t count = 0;       // the items that can be read
  std::string damage;           // what is wrong with it; empty when nothing is
};

struct TTagPlaces {
  std::int64_t size = 0;
  TTagSpan start, end;
  // Where the bytes that stay after a tag at the end begin: a Lyrics3v2 block
  // and an ID3v1 tag, or nothing (the end of the file).  A tag at the end
  // ends here; a new one goes here.
  std::int64_t tail = 0;
  // What is wrong with a tag block that was not taken for a tag; empty when
  // there is none.
  std::string damage;
  // The file's last bytes, read once; positions from tail_at.
  std::string tail_bytes;
  std::int64_t tail_at = 0;

  // The tag the reader reads: the one at the end, else the one at the start.
  const TTagSpan* Chosen() const { return end.found ? &end : start.found ? &start : nullptr; }
};

// Finds the tags of |file|; only reads it.  Throws EInOutError when a read
// fails.
TTagPlaces LocateTags(File& file);

// |n| bytes at |at|, from the bytes LocateTags kept or else from the file.
std::string BytesAt(File& file, const TTagPlaces& places, std::int64_t at, std::int64_t n);

// An input over the bytes [from, to) of |file|: from the bytes LocateTags
// kept when they are there.
std::unique_ptr<TTagInput> InputOver(File& file, const TTagPlaces& places, std::int64_t from, std::int64_t to);

// Steps over one item (ApeTagReader.cpp); false, with the input anywhere,
// when the item would run past the input's end.  |key_at| and |key_size|
// get where its key stands.
bool SkipItem(TTagInput& input, std::int64_t& key_at, std::int64_t& key_size);

}  // namespace zorbant
