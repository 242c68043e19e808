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
    const bool at_end = IsTagBlock(end);
    if (!at_start && !at_end) return;
    Exists = true;
    TagAtStart = at_start;
    TagAtEnd = at_end;
    const TApeTagHeader& chosen = at_end ? end : start;
    Version = VersionFromBlock(chosen.Version);
    if (chosen.ItemCount < 0) throw ERangeError();

    std::int64_t items_at;
    if ((chosen.Flags & kFlagIsHeader) == 0) {
      items_at = size - chosen.TagSize;  // a footer: the items end where it begins
      Check(file->Seek(items_at));
    } else {
      // A header: the items follow it.  A header as the end block leaves
      // nothing to read after it.
      items_at = at_end ? size : kBlockSize;
      Check(file->Seek(items_at));
    }
    TTagInput input(*file, items_at, size);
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
