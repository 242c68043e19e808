// Reading a tag from a file.
#include <algorithm>
#include <new>

#include "apetag/ApeTag.h"
#include "apetag/TagInput.h"
#include "apetag/TagPlaces.h"
#include "utf8/UTF8Lib.h"
#include "utf8/Windows1252.h"

namespace zorbant {
namespace {

constexpr std::int64_t kItemsReservedAtOnce = 4096;
constexpr std::uint32_t kSizeAndFlags = 8;

bool CodePageIsUtf8(Env& env) { return env.CodePageToWide("\xC3\xA9") == u"\u00E9"; }

// Text that is not UTF-8 where UTF-8 is expected was written in the legacy
// 8-bit encoding of these files, Windows-1252.  Read so, a byte that is
// not UTF-8 never takes the characters after it along.
std::u16string TextOf(const std::string& bytes, bool version1, Env& env) {
  if (!version1) return IsWellFormedUtf8(bytes) ? Utf8ToWide(bytes) : Windows1252ToWide(bytes);
  if (!IsWellFormedUtf8(bytes) && CodePageIsUtf8(env)) return Windows1252ToWide(bytes);
  return env.CodePageToWide(bytes);
}

// Keys that match (KeysMatch) are one item to every reader: the last one
// read wins, at the place of the first.  Gives where each key's item is.
TKeyIndex MergeEqualKeys(TApeTagItems& items) {
  TKeyIndex first;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t at = first.FindOrAdd(items[i].Key, kept, items);
    const bool added = at == kept;
    TApeTagItem& place = items[added ? kept++ : at];
    if (&place != &items[i]) {
      std::string key = std::move(place.Key);
      place = std::move(items[i]);
      if (!added) place.Key = std::move(key);  // the first one's spelling
    }
  }
  items.resize(kept);
  return first;
}

// Reads one item as SkipItem steps over it.  With |left_in_file|, the file
// the input reads, a large binary value stays there.
bool ReadItem(TTagInput& input, TApeTagItem& item, bool version1, Env& env, const TFileRange* left_in_file) {
  if (input.Remaining() < kSizeAndFlags) return false;
  const std::uint32_t size = input.ReadLE32();
  const std::uint32_t flags = input.ReadLE32();
  std::string key;
  try {
    key = input.ReadUntilZero();
  } catch (const EInOutError& error) {
    if (error.ErrorCode() == kReadBeyondEnd) return false;
    throw;
  }
  if (size > input.Remaining()) return false;
  // The reserved kind, which other readers refuse or keep as it is, is
  // bytes to us.
  const std::uint32_t kind = flags & kItemKindMask;
  item.Binary = (kind & kItemBinary) != 0;
  item.Locator = kind == kItemLocator;
  item.ReadOnly = (flags & kItemReadOnly) != 0;
  item.Key = std::move(key);
  item.Value.clear();
  item.Bytes.clear();
  item.Rest = TFileRange{};
  // A version 1.0 value ends at a zero byte, which only reading finds.
  if (item.Binary && !version1 && left_in_file != nullptr && input.FromFile() && size >= kLargeValue) {
    item.Bytes = input.ReadBytes(static_cast<std::uint32_t>(kLargeValueHead));
    item.Rest = *left_in_file;
    item.Rest.offset = input.Position();
    item.Rest.length = size - kLargeValueHead;
    input.Skip(static_cast<std::uint32_t>(item.Rest.length));
    return true;
  }
  std::string bytes = input.ReadBytes(size);
  if (version1) {
    // A version 1.0 value is text that ends at its first zero byte.
    const std::string::size_type zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
  }
  if (item.Binary) {
    item.Bytes = std::move(bytes);
  } else {
    item.Value = TextOf(bytes, version1, env);
  }
  return true;
}

// Reads the items of |span| into |items|, as many as |span.count| says.
void ReadItemsOf(File& file, const TTagPlaces& places, const TTagSpan& span, Env& env, TApeTagItems& items,
                 const TFileRange* left_in_file) {
  const std::unique_ptr<TTagInput> input = InputOver(file, places, span.items, span.items_end);
  // Memory grows with the items actually read.
  items.reserve(static_cast<std::size_t>(std::min<std::int64_t>(span.count, kItemsReservedAtOnce)));
  const bool version1 = IsVersion1Block(span.block.Version);
  for (std::int32_t i = 0; i < span.count; ++i) {
    items.emplace_back();
    if (!ReadItem(*input, items.back(), version1, env, left_in_file)) {
      throw EInOutError(kReadBeyondEnd);  // changed meanwhile
    }
  }
}

}  // namespace

bool SkipItem(TTagInput& input, std::int64_t& key_at, std::int64_t& key_size) {
  if (input.Remaining() < kSizeAndFlags) return false;
  const std::uint32_t size = input.ReadLE32();
  input.ReadLE32();  // the flags
  key_at = input.Position();
  // No zero byte before the footer, or a value past it.
  if (!input.SkipUntilZero()) return false;
  key_size = input.Position() - 1 - key_at;
  if (size > input.Remaining()) return false;
  input.Skip(size);
  return true;
}

void TApeTag::ReadFromFile(const std::string& file_name, TLargeValues large) {
  Clear();
  std::unique_ptr<File> opened;
  // Read-only: a source on a read-only medium must still be readable.
  Check(env_->OpenExisting(file_name, FileAccess::kReadOnly, &opened));
  const std::shared_ptr<File> file(std::move(opened));
  TFileRange in_file;
  in_file.file = file;
  in_file.name = file_name;
  try {
    const TTagPlaces places = LocateTags(*file);
    // Only the damage of the tag that is read is told: a damaged one at the
    // start, when the one at the end is whole, costs no item.
    Damage = places.Chosen() ? places.Chosen()->damage : places.damage;
    if (const TTagSpan* chosen = places.Chosen()) {
      Exists = true;
      // A tag that is the whole file stands at its start as well.
      TagAtStart = places.start.found || (places.end.found && places.end.begin == 0);
      TagAtEnd = places.end.found;
      Version = VersionFromBlock(chosen->block.Version);
      ReadItemsOf(*file, places, *chosen, *env_, Items, large == TLargeValues::kLeftInFile ? &in_file : nullptr);
      first_of_key_ = MergeEqualKeys(Items);
      indexed_ = Items.size();
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  } catch (const EInOutError& error) {
    if (Damage.empty()) throw;
    RethrowWithDetail(error, "its APE tag is damaged: " + Damage);
  }
  in_file.file.reset();
  // Values left in the file keep it open.
  if (file.use_count() == 1) file->Close();
}

}  // namespace zorbant
