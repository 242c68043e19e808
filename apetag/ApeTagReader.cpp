// Reading a tag from a file.
#include <algorithm>
#include <new>

#include "apetag/ApeTag.h"
#include "apetag/TagInput.h"
#include "utf8/UTF8Lib.h"

namespace zorbant {
namespace {

// Key, zero byte, value size and flags: no item is shorter.
constexpr std::int64_t kSmallestItem = 9;
constexpr std::int64_t kItemsReservedAtOnce = 4096;
constexpr std::int64_t kId3v1Size = 128;

// "TAG" 128 bytes before the end.
bool EndsWithId3v1(File& file, std::int64_t size) {
  char mark[3];
  Check(file.Seek(size - kId3v1Size));
  Check(ReadFully(file, mark, sizeof mark));
  return mark[0] == 'T' && mark[1] == 'A' && mark[2] == 'G';
}

}  // namespace

void ReadItem(TTagInput& input, TApeTagItem& item, bool version1, Env& env) {
  const std::uint32_t size = input.ReadLE32();
  const std::uint32_t flags = input.ReadLE32();
  item.Binary = (flags & kItemBinary) != 0;
  item.ReadOnly = (flags & kItemReadOnly) != 0;
  item.Key = input.ReadUntilZero();
  std::string bytes = input.ReadBytes(size);
  item.Value.clear();
  item.Bytes.clear();
  if (version1) {
    // A version 1.0 value is text that ends at its first zero byte.
    const std::string::size_type zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
  }
  if (item.Binary) {
    item.Bytes = std::move(bytes);
  } else if (version1) {
    item.Value = env.CodePageToWide(bytes);
  } else {
    item.Value = Utf8ToWide(bytes);
  }
}

void TApeTag::ReadFromFile(const std::string& file_name) {
  Clear();
  std::unique_ptr<File> file;
  // Read-only: a source on a read-only medium must still be readable.
  Check(env_->OpenExisting(file_name, FileAccess::kReadOnly, &file));
  try {
    std::int64_t size = 0;
    Check(file->Size(&size));
    if (size < kBlockSize) return;
    TApeTagHeader start, end;
    ReadBlock(*file, start);
    Check(file->Seek(size - kBlockSize));
    ReadBlock(*file, end);
    const bool at_start = IsTagBlock(start);
    bool at_end = IsTagBlock(end);
    // Taggers leave an ID3v1 tag after the APE tag; the APE tag then ends
    // where the ID3v1 tag begins, and is read as if that were the end.
    std::int64_t tag_end = size;
    if (!at_end && size >= kId3v1Size + kBlockSize && EndsWithId3v1(*file, size)) {
      Check(file->Seek(size - kId3v1Size - kBlockSize));
      ReadBlock(*file, end);
      at_end = IsTagBlock(end);
      if (at_end) tag_end = size - kId3v1Size;
    }
    if (!at_start && !at_end) return;
    Exists = true;
    TagAtStart = at_start;
    TagAtEnd = at_end;
    const TApeTagHeader& chosen = at_end ? end : start;
    Version = VersionFromBlock(chosen.Version);
    if (chosen.ItemCount < 0) throw ERangeError();

    std::int64_t items_at;
    if ((chosen.Flags & kFlagIsHeader) == 0) {
      items_at = tag_end - chosen.TagSize;  // a footer: the items end where it begins
      Check(file->Seek(items_at));
    } else {
      // A header: the items follow it.  A header as the end block leaves
      // nothing to read after it.
      items_at = at_end ? tag_end : kBlockSize;
      Check(file->Seek(items_at));
    }
    // Nothing of an ID3v1 tag is taken for an item.
    TTagInput input(*file, items_at, at_end ? tag_end : size);
    // A footer with a negative TagSize puts the items past the end: nothing
    // to read there, which is no failure while the tag announces no item.
    const std::int64_t remaining = std::max<std::int64_t>(input.Remaining(), 0);
    if (chosen.ItemCount > remaining / kSmallestItem) throw EInOutError(kReadBeyondEnd);
    // Memory grows with the items actually read, not with the count a
    // header claims: a tag at the start may claim as many as the whole file
    // could hold.
    Items.reserve(static_cast<std::size_t>(std::min<std::int64_t>(chosen.ItemCount, kItemsReservedAtOnce)));
    const bool version1 = chosen.Version <= 1000;
    for (std::int32_t i = 0; i < chosen.ItemCount; ++i) {
      Items.emplace_back();
      ReadItem(input, Items.back(), version1, *env_);
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  file->Close();
}

}  // namespace zorbant
