// Any bytes as a file: the tag read is written into a copy of the file, once
// in the version read and once as version 2.0, and read back; and a tag of
// its own is written into another copy, at the end alone and at both ends.
// Every byte of the file outside the tags the reader takes is kept, in its
// order: the bytes before the tag at the end, then the new tag, then the
// bytes after the old one's place (an ID3v1 tag); nothing is lost, and the
// file grows by no more than the new tag.  A tag is taken only where the rule
// for tags, worked out here apart from the library, says.  The items must
// come back as the writer's layout says: in both layouts keys with every byte
// outside 0x20-0x7E as "_"; in the version 2.0 layout binary values byte for
// byte, text values unchanged and external links kept; in the version 1.0
// layout every value as text up to its first zero byte, through the code
// page, or as Windows-1252 where it is no UTF-8.  Items without a value are
// not written, nor are items whose key is shorter than 2 or longer than 255
// bytes or is ID3, TAG, OggS or MP+ in any case.  Keys alike once written,
// in any letter case, are one item.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apetag/ApeTag.h"
#include "apetag/TagPlaces.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/MemEnv.h"
#include "platform/Ascii.h"
#include "utf8/UTF8Lib.h"
#include "utf8/Windows1252.h"

namespace zorbant {
namespace {

// A key as it must come back, worked out here apart from the writer.
std::string WrittenKey(std::string key) {
  for (char& c : key) {
    if (c < 0x20 || c > 0x7E) c = '_';
  }
  return key;
}

bool Written(const TApeTagItem& item) {
  if (!item.HasValue() || item.Key.size() < 2 || item.Key.size() > 255) return false;
  const std::string upper = UpperAscii(item.Key);
  return upper != "ID3" && upper != "TAG" && upper != "OGGS" && upper != "MP+";
}

TApeTagItem AsWrittenAndRead(const TApeTagItem& item, std::int32_t block_version, Env& env) {
  TApeTagItem out;
  if (block_version == 1000) {
    std::string bytes = item.Binary ? item.Bytes : env.WideToCodePage(item.Value);
    const std::string::size_type zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    out.Key = WrittenKey(item.Key);
    // Text that is not UTF-8 is read as Windows-1252 (the code page here is
    // UTF-8).
    out.Value = IsWellFormedUtf8(bytes) ? env.CodePageToWide(bytes) : Windows1252ToWide(bytes);
  } else {
    out = item;
    out.Key = WrittenKey(item.Key);
  }
  return out;
}

bool SameItem(const TApeTagItem& a, const TApeTagItem& b) {
  return a.Key == b.Key && a.Value == b.Value && a.Bytes == b.Bytes && a.ReadOnly == b.ReadOnly &&
         a.Binary == b.Binary && a.Locator == b.Locator;
}

bool BlockAt(const std::string& file, std::int64_t at) {
  return at >= 0 && at + 32 <= static_cast<std::int64_t>(file.size()) && file.compare(at, 8, "APETAGEX") == 0;
}

std::uint32_t Le32At(const std::string& file, std::int64_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(file[at + i]);
  return v;
}

// The rule for what is a tag: a footer is any "APETAGEX" block at the end,
// or before an ID3v1 tag (and a Lyrics3v2 block); its size, and a header
// that its header bit announces, reach no further back than the file's
// start; the header counts when a block stands there, and without one the
// first key is 2 to 255 printable ASCII bytes.  An ID3v1 tag is "TAG" 128
// bytes before the end where no tag block holds those bytes or shares them.
// A tag at the start is a header block with its header bit whose size leads
// to a footer block.
void CheckTakenByTheRule(const std::string& file, const TTagPlaces& places) {
  const auto size = static_cast<std::int64_t>(file.size());
  if (places.tail < size) {
    const std::int64_t id3 = size - 128;
    FUZZ_CHECK(id3 >= places.tail && file.compare(id3, 3, "TAG") == 0);
    FUZZ_CHECK(file.find("APETAGEX", static_cast<std::size_t>(std::max<std::int64_t>(id3 - 31, 0))) ==
               std::string::npos);
    if (places.tail < id3) {
      FUZZ_CHECK(file.compare(id3 - 9, 9, "LYRICS200") == 0 && file.compare(places.tail, 11, "LYRICSBEGIN") == 0);
    }
    FUZZ_CHECK(!places.start.found || places.start.end <= places.tail);
  }
  if (const TTagSpan& tag = places.end; tag.found) {
    FUZZ_CHECK(tag.end == places.tail && BlockAt(file, tag.end - 32));
    const auto tag_size = static_cast<std::int32_t>(Le32At(file, tag.end - 20));
    const bool has_header = (Le32At(file, tag.end - 12) & 0x80000000u) != 0;
    FUZZ_CHECK(tag_size >= 32 && tag.items == tag.end - tag_size && tag.items_end == tag.end - 32);
    FUZZ_CHECK(tag.items >= (has_header ? 32 : 0));
    const bool header = has_header && BlockAt(file, tag.items - 32);
    FUZZ_CHECK(tag.begin == (header ? tag.items - 32 : tag.items));
    if (!header && tag.items < tag.items_end) {
      const std::int64_t key = tag.items + 8;
      const std::size_t zero = file.find('\0', static_cast<std::size_t>(key));
      FUZZ_CHECK(zero != std::string::npos && static_cast<std::int64_t>(zero) < tag.items_end);
      const std::int64_t length = static_cast<std::int64_t>(zero) - key;
      FUZZ_CHECK(length >= 2 && length <= 255);
      for (std::int64_t i = key; i < key + length; ++i) FUZZ_CHECK(file[i] >= 0x20 && file[i] <= 0x7E);
    }
  }
  if (const TTagSpan& tag = places.start; tag.found) {
    FUZZ_CHECK(BlockAt(file, 0) && (Le32At(file, 20) & 0x20000000u) != 0);
    const auto tag_size = static_cast<std::int32_t>(Le32At(file, 12));
    FUZZ_CHECK(tag.begin == 0 && tag.items == 32 && tag.end == 32 + static_cast<std::int64_t>(tag_size));
    FUZZ_CHECK(BlockAt(file, tag.end - 32));
  }
}

// What the file must hold after |tag| was written into |original|, worked out
// from the tags the reader takes there.
std::string Expected(MemEnv& env, const std::string& original, TApeTag& tag) {
  env.Put("probe", original);
  std::unique_ptr<File> file;
  FUZZ_CHECK(env.OpenExisting("probe", FileAccess::kReadOnly, &file).ok());
  const TTagPlaces places = LocateTags(*file);
  CheckTakenByTheRule(original, places);
  const std::int64_t keep_from = places.start.found ? places.start.end : 0;
  const std::int64_t place = places.end.found ? places.end.begin : places.tail;
  FUZZ_CHECK(0 <= keep_from && keep_from <= place && place <= places.tail && places.tail <= places.size);
  const std::string bytes = tag.ToBytes();
  const std::string kept = original.substr(keep_from, place - keep_from);
  const std::string after = original.substr(places.tail);
  const bool alone = !places.start.found && place == 0 && after.empty();
  const bool at_start = tag.TagAtStart && VersionToBlock(tag.Version) >= 2000 && !alone;
  return (at_start ? bytes : "") + kept + bytes + after;
}

// Writes |tag| into a copy of |original|; gives the copy, or nothing when
// the write failed, and then the copy must be as it was.
bool WriteInto(MemEnv& env, const std::string& original, TApeTag& tag, std::string* written) {
  const std::string name = "copy.mpc", old_name = "copy.mpc.old";
  env.Put(name, original);
  env.Delete(old_name);
  try {
    tag.WriteToFile(name);
  } catch (const EFailure&) {
    // Only a file grown past the memory's capacity fails here.
    FUZZ_CHECK(env.Get(name) == original);
    FUZZ_CHECK(!env.Exists(old_name));
    return false;
  }
  FUZZ_CHECK(!env.Exists(old_name));
  FUZZ_CHECK(tag.TagAtEnd);
  *written = env.Get(name);
  return true;
}

void RoundTrip(MemEnv& env, const std::string& original, const TApeTag& read, bool as_version2) {
  TApeTag tag = read;
  if (as_version2) tag.SetVersionNumber(2);
  std::string written;
  if (!WriteInto(env, original, tag, &written)) return;
  FUZZ_CHECK(written == Expected(env, original, tag));

  const std::int32_t block_version = VersionToBlock(tag.Version);
  TApeTag back(&env);
  back.ReadFromFile("copy.mpc");  // a tag just written must read whole
  FUZZ_CHECK(back.Exists && back.TagAtEnd);
  FUZZ_CHECK(back.Damage.empty());
  FUZZ_CHECK(back.Version == VersionFromBlock(block_version));

  // Keys that come out alike in the file are one item to the reader: the
  // last one wins, at the place of the first, spelt as the first.
  std::vector<TApeTagItem> expected;
  for (const TApeTagItem& item : read.Items) {
    FUZZ_CHECK(IsLeftOut(item) == (item.HasValue() && !Written(item)));
    if (!Written(item)) continue;
    TApeTagItem out = AsWrittenAndRead(item, block_version, env);
    bool merged = false;
    for (TApeTagItem& earlier : expected) {
      if (UpperAscii(earlier.Key) == UpperAscii(out.Key)) {
        out.Key = earlier.Key;
        earlier = out;
        merged = true;
        break;
      }
    }
    if (!merged) expected.push_back(out);
  }
  FUZZ_CHECK(static_cast<std::size_t>(back.Count()) == expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) FUZZ_CHECK(SameItem(back.Items[i], expected[i]));
}

// A tag of our own into the file as it is: its bytes outside the tags the
// reader takes are kept.
void WriteOwnTag(MemEnv& env, const std::string& original, bool at_start) {
  TApeTag tag(&env);
  tag.SetValue("Artist", TTagValue::AnsiText("Fuzz"));
  tag.SetVersionNumber(2);
  tag.TagAtStart = at_start;
  std::string written;
  if (!WriteInto(env, original, tag, &written)) return;
  FUZZ_CHECK(written == Expected(env, original, tag));
  FUZZ_CHECK(written.size() <= original.size() + (at_start ? 2 : 1) * tag.ToBytes().size());
}

}  // namespace
}  // namespace zorbant

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorbant;
  const std::string original(reinterpret_cast<const char*>(data), size);
  MemEnv env;
  env.Put("in.ape", original);
  TApeTag read(&env);
  try {
    read.ReadFromFile("in.ape");
  } catch (const EFailure&) {
    return 0;
  }
  RoundTrip(env, original, read, false);
  RoundTrip(env, original, read, true);
  WriteOwnTag(env, original, false);
  WriteOwnTag(env, original, true);
  return 0;
}
