#include "apetag/TagPlaces.h"

#include <algorithm>
#include <cstring>

#include "apetag/ApeTag.h"
#include "apetag/TagInput.h"
#include "platform/Failure.h"

namespace zorbant {
namespace {

// Enough for the footer, an ID3v1 tag and the tags of the usual sizes, so
// that the writer reads each once.
constexpr std::int64_t kTailBytes = 4096;
constexpr std::int64_t kId3v1Size = 128;
constexpr std::int64_t kLyricsSizeDigits = 6;
constexpr char kLyricsEnd[] = "LYRICS200";
constexpr char kLyricsBegin[] = "LYRICSBEGIN";
constexpr std::int64_t kLyricsEndSize = sizeof kLyricsEnd - 1;
constexpr std::int64_t kLyricsBeginSize = sizeof kLyricsBegin - 1;

TApeTagHeader BlockAt(File& file, const TTagPlaces& places, std::int64_t at) {
  if (at >= places.tail_at && at + kBlockSize <= places.size) {
    return DecodeBlock(reinterpret_cast<const unsigned char*>(places.tail_bytes.data() + (at - places.tail_at)));
  }
  const std::string bytes = BytesAt(file, places, at, kBlockSize);
  return DecodeBlock(reinterpret_cast<const unsigned char*>(bytes.data()));
}

bool IsHeaderBlock(const TApeTagHeader& block) { return IsTagBlock(block) && (block.Flags & kFlagIsHeader) != 0; }

// Steps over the items of |span|'s item area and settles how many can be
// read and whether it is taken.
void WalkItems(File& file, const TTagPlaces& places, TTagSpan& span) {
  const auto announced = static_cast<std::uint32_t>(span.block.ItemCount);
  const std::unique_ptr<TTagInput> input = InputOver(file, places, span.items, span.items_end);
  const bool header = span.begin < span.items;
  std::uint32_t read = 0;
  while (read < announced && input->Remaining() > 0) {
    std::int64_t key_at = 0, key_size = 0;
    if (!SkipItem(*input, key_at, key_size)) {
      span.damage = "item " + std::to_string(read + 1) + " runs past the tag";
      break;
    }
    // A footer whose size was damaged points into the audio, or into
    // silence that reads as items without a key: without a header, only a
    // first key that a writer could have written makes it a tag.
    if (read == 0 && !header &&
        !IsWellFormedKey(BytesAt(file, places, key_at, std::min<std::int64_t>(key_size, kLongestKey + 1)))) {
      span.damage = "item 1 has an invalid key";
      span.count = 0;
      return;
    }
    ++read;
  }
  span.count = static_cast<std::int32_t>(std::min<std::uint32_t>(read, INT32_MAX));
  if (announced == 0 && span.items < span.items_end) span.damage = "its item count is 0";
  span.found = read > 0 || span.items == span.items_end;
}

// The tag whose footer stands at |footer|, when it passes the checks.
TTagSpan TagEndingAt(File& file, const TTagPlaces& places, std::int64_t footer) {
  TTagSpan span;
  if (footer < 0) return span;
  span.block = BlockAt(file, places, footer);
  if (!IsTagBlock(span.block)) return span;
  span.end = footer + kBlockSize;
  span.items_end = footer;
  const std::int64_t tag_size = span.block.TagSize;
  // Where the footer's size and its header bit put the tag's first byte.
  const bool has_header = (span.block.Flags & kFlagHasHeader) != 0;
  const std::int64_t first = span.end - tag_size - (has_header ? kBlockSize : 0);
  if (tag_size < kBlockSize) {
    span.damage = "its size is smaller than its footer";
  } else if (first < 0) {
    span.damage = "its size reaches before the start of the file";
  }
  if (!span.damage.empty()) return span;
  span.items = span.begin = span.end - tag_size;
  if (has_header && IsTagBlock(BlockAt(file, places, first))) span.begin = first;
  WalkItems(file, places, span);
  return span;
}

// The tag whose header is the file's first block, when it passes the checks.
TTagSpan TagAtStartOf(File& file, const TTagPlaces& places) {
  TTagSpan span;
  if (places.size < 2 * kBlockSize) return span;
  span.block = BlockAt(file, places, 0);
  if (!IsHeaderBlock(span.block)) return span;
  const std::int64_t tag_size = span.block.TagSize;
  if (tag_size < kBlockSize || kBlockSize + tag_size > places.size ||
      !IsTagBlock(BlockAt(file, places, tag_size))) {
    span.damage = "its size does not lead to its footer";
    return span;
  }
  span.begin = 0;
  span.items = kBlockSize;
  span.items_end = tag_size;
  span.end = tag_size + kBlockSize;
  WalkItems(file, places, span);
  return span;
}

// Where an ID3v1 tag, and a Lyrics3v2 block before it, begin; the end of
// the file when there is none.
std::int64_t TailOf(File& file, const TTagPlaces& places) {
  const std::int64_t id3 = places.size - kId3v1Size;
  if (id3 < 0 || BytesAt(file, places, id3, 3) != "TAG") return places.size;
  // "TAG" inside a tag block ("APETAGEX" holds one) is no ID3v1 tag, nor
  // are 128 bytes that a tag block shares.
  const std::int64_t blocks_from = std::max<std::int64_t>(id3 - kBlockSize + 1, 0);
  if (BytesAt(file, places, blocks_from, places.size - blocks_from).find("APETAGEX") != std::string::npos) {
    return places.size;
  }
  const std::int64_t digits_at = id3 - kLyricsEndSize - kLyricsSizeDigits;
  if (digits_at < 0 || BytesAt(file, places, id3 - kLyricsEndSize, kLyricsEndSize) != kLyricsEnd) return id3;
  const std::string digits = BytesAt(file, places, digits_at, kLyricsSizeDigits);
  std::int64_t length = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return id3;
    length = length * 10 + (c - '0');
  }
  // The size counts the block from "LYRICSBEGIN" up to its size digits.
  const std::int64_t lyrics = digits_at - length;
  if (length < kLyricsBeginSize || lyrics < 0 ||
      BytesAt(file, places, lyrics, kLyricsBeginSize) != kLyricsBegin)
    return id3;
  return lyrics;
}

}  // namespace

std::unique_ptr<TTagInput> InputOver(File& file, const TTagPlaces& places, std::int64_t from, std::int64_t to) {
  if (from >= places.tail_at) {
    const std::string_view held(places.tail_bytes);
    return std::make_unique<TTagInput>(
        held.substr(static_cast<std::size_t>(from - places.tail_at), static_cast<std::size_t>(to - from)), from);
  }
  Check(file.Seek(from));
  return std::make_unique<TTagInput>(file, from, to);
}

std::string BytesAt(File& file, const TTagPlaces& places, std::int64_t at, std::int64_t n) {
  if (at >= places.tail_at && at + n <= places.size) {
    return places.tail_bytes.substr(static_cast<std::size_t>(at - places.tail_at), static_cast<std::size_t>(n));
  }
  std::string bytes(static_cast<std::size_t>(n), '\0');
  Check(file.Seek(at));
  Check(ReadFully(file, bytes.data(), bytes.size()));
  return bytes;
}

TTagPlaces LocateTags(File& file) {
  TTagPlaces places;
  Check(file.Size(&places.size));
  places.tail = places.size;
  const std::int64_t tail_at = std::max<std::int64_t>(places.size - kTailBytes, 0);
  places.tail_at = places.size;  // nothing held yet
  places.tail_bytes = BytesAt(file, places, tail_at, places.size - tail_at);
  places.tail_at = tail_at;
  if (places.size < kBlockSize) return places;
  // A tag that ends the file is looked for first: the last value of a tag
  // may well put "TAG" 128 bytes before the end.
  places.end = TagEndingAt(file, places, places.size - kBlockSize);
  if (!IsTagBlock(places.end.block)) {
    places.tail = TailOf(file, places);
    if (places.tail < places.size) places.end = TagEndingAt(file, places, places.tail - kBlockSize);
  }
  places.start = TagAtStartOf(file, places);
  if (places.start.found && places.end.found && places.end.begin < places.start.end) {
    // One tag that is the whole file, or two that overlap: the one at the
    // end is the tag.
    places.start = TTagSpan{};
  } else if (places.start.found && places.tail < places.start.end) {
    // What looked like an ID3v1 tag is inside the tag at the start.
    places.tail = places.size;
  }
  for (const TTagSpan* span : {&places.end, &places.start}) {
    if (!span->found && !span->damage.empty() && places.damage.empty()) places.damage = span->damage;
  }
  return places;
}

}  // namespace zorbant
