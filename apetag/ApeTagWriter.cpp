// Writing a tag into a file: in place at the end, or through a ".old" copy
// when the start of the file changes.  Every check comes before the first
// change, and a failure after it leaves the file as it was.
#include <algorithm>
#include <new>
#include <vector>

#include "apetag/ApeTag.h"
#include "apetag/TagPlaces.h"
#include "utf8/UTF8Lib.h"

namespace zorbant {
namespace {

TApeTagHeader BlockFor(float version) {
  TApeTagHeader block;
  block.Version = VersionToBlock(version);
  return block;
}

bool HasHeader(const TApeTagHeader& block) { return block.Version >= 2000; }

// An item up to its value: the value's size (a version 1.0 value ends with
// a zero byte, counted in it), the flags, the key and its zero byte.
void AppendItemHead(std::string& out, const TApeTagItem& item, std::uint64_t value_size, bool version1) {
  std::uint32_t flags = 0;
  if (!version1) {
    if (item.ReadOnly) flags |= kItemReadOnly;
    flags |= item.Binary ? kItemBinary : item.Locator ? kItemLocator : 0;
  }
  AppendLE32(out, static_cast<std::uint32_t>(value_size + (version1 ? 1 : 0)));
  AppendLE32(out, flags);
  out += KeyAsWritten(item.Key);
  out.push_back('\0');
}

}  // namespace

void WriteItem(std::string& out, const TApeTagItem& item, bool version1, Env& env) {
  const std::string converted = item.Binary ? std::string() : version1 ? env.WideToCodePage(item.Value)
                                                                        : WideToUtf8(item.Value);
  const std::string in_file = item.Binary ? ReadRange(item.Rest) : std::string();
  const std::string& value = item.Binary ? item.Bytes : converted;
  AppendItemHead(out, item, value.size() + in_file.size(), version1);
  out += value;
  out += in_file;
  if (version1) out.push_back('\0');
}

namespace {

// A whole tag as the pieces it is written in: bytes made for it, each
// followed by a large value that stays in its item, and the part of a value
// that stays in its file.
struct TTagBytes {
  struct Piece {
    std::string head;
    const std::string* value = nullptr;
    const TFileRange* in_file = nullptr;
  };
  std::vector<Piece> pieces;
  std::uint64_t size = 0;
};

// With |checked| false a tag too large for its size field is assembled too,
// for its size alone: its blocks are not filled in.
TTagBytes AssembleTagBytes(TApeTagHeader& block, const TApeTagItems& items, Env& env, bool checked = true) {
  // A large binary value is written from its item, not copied into the
  // tag's bytes first.
  constexpr auto kLargeBytes = static_cast<std::size_t>(kLargeValue);
  const bool header = HasHeader(block);
  const bool version1 = IsVersion1Block(block.Version);
  TTagBytes tag;
  tag.pieces.emplace_back();
  tag.pieces.back().head.assign(header ? kBlockSize : 0, '\0');
  std::int32_t count = 0;
  // Room for the bytes at most, so that a tag of many items is laid out in
  // memory once: room not written takes no memory.
  std::size_t room = 2 * kBlockSize;
  for (const TApeTagItem& item : items) {
    room += 2 * sizeof(std::uint32_t) + item.Key.size() + 2 +
            (item.Binary ? std::min(item.Bytes.size(), kLargeBytes) : 3 * item.Value.size());
  }
  tag.pieces.back().head.reserve(room);
  for (const TApeTagItem& item : items) {
    if (!item.HasValue() || !IsKeyWritable(item.Key)) continue;
    ++count;
    std::string& head = tag.pieces.back().head;
    const bool from_item = item.Binary && item.Bytes.size() >= kLargeBytes;
    if (!item.Binary || (!from_item && item.Rest.empty())) {
      WriteItem(head, item, version1, env);
      continue;
    }
    // A second copy of a cover would double the memory the write takes;
    // one that is still in its file is copied from there.
    AppendItemHead(head, item, static_cast<std::uint64_t>(item.BinarySize()), version1);
    if (from_item) {
      tag.pieces.back().value = &item.Bytes;
    } else {
      head += item.Bytes;
    }
    if (!item.Rest.empty()) tag.pieces.back().in_file = &item.Rest;
    tag.pieces.emplace_back();
    if (version1) tag.pieces.back().head.push_back('\0');
  }
  // Summed in 64 bits: the values may add up to more than a size_t holds.
  for (const TTagBytes::Piece& piece : tag.pieces) {
    tag.size += piece.head.size() + (piece.value != nullptr ? piece.value->size() : 0) +
                (piece.in_file != nullptr ? static_cast<std::uint64_t>(piece.in_file->length) : 0);
  }
  tag.size += kBlockSize;  // the footer
  // A TagSize that its field cannot hold reads back as no tag, and the next
  // write would add a second one.
  const std::uint64_t tag_size = tag.size - (header ? kBlockSize : 0);
  if (!checked) return tag;
  if (tag_size > static_cast<std::uint64_t>(INT32_MAX)) {
    throw EFailure("The APE tag is too large", "its size would be " + std::to_string(tag_size) +
                                                   " bytes; at most " + std::to_string(INT32_MAX) + " fit");
  }
  block.TagSize = static_cast<std::int32_t>(tag_size);
  block.ItemCount = count;
  block.Flags = header ? kFlagHasHeader : 0;
  tag.pieces.back().head += EncodeBlock(block);
  if (header) {
    TApeTagHeader first = block;
    first.Flags |= kFlagIsHeader;
    tag.pieces.front().head.replace(0, kBlockSize, EncodeBlock(first));
  }
  return tag;
}

bool CanReadLastByte(const TFileRange& range) {
  char last = 0;
  return range.file->Seek(range.offset + range.length - 1).ok() && ReadFully(*range.file, &last, 1).ok();
}

void WriteTagBytes(Env& env, File& file, const TTagBytes& tag) {
  for (const TTagBytes::Piece& piece : tag.pieces) {
    if (!piece.head.empty()) Check(file.Write(piece.head.data(), piece.head.size()));
    if (piece.value != nullptr) Check(file.Write(piece.value->data(), piece.value->size()));
    if (const TFileRange* range = piece.in_file) {
      const Status status = env.CopyRange(*range->file, range->offset, range->length, file);
      // The copy does not tell which side failed; a source that cannot give
      // its last byte (a file that has become shorter) is named.
      if (!status.ok() && !CanReadLastByte(*range)) ThrowCopyFailure(*range, status);
      Check(status);
    }
  }
}

void StreamTagBytes(const TTagBytes& tag, const std::function<void(std::string_view)>& sink) {
  for (const TTagBytes::Piece& piece : tag.pieces) {
    if (!piece.head.empty()) sink(piece.head);
    if (piece.value != nullptr) sink(*piece.value);
    if (piece.in_file != nullptr) ForEachPiece(*piece.in_file, sink);
  }
}

// Takes the values that stay in |file_name| itself into memory: writing
// there could overwrite them before they are copied, and the handle they
// keep open would stop a rename on Windows.
void TakeValuesOutOf(TApeTagItems& items, const std::string& file_name, Env& env) {
  for (TApeTagItem& item : items) {
    if (item.Rest.empty() || !env.SameFile(item.Rest.name, file_name)) continue;
    item.Bytes += ReadRange(item.Rest);
    item.Rest = TFileRange{};
  }
}

// The new file: the old bytes from keep_from to place, the new tag, the old
// bytes from after to size; and, for a rewrite, the new tag first as well.
struct TNewLayout {
  std::int64_t keep_from = 0, place = 0, after = 0, size = 0;
};

// Moves the file's old content out of the way under |old_name|: never over a
// file of that name, which may be an earlier copy the user still needs.
void MoveAside(Env& env, const std::string& name, const std::string& old_name) {
  const Status status = env.Rename(name, old_name);
  if (status.IsAlreadyExists()) {
    throw EInOutError(status.code(), "Cannot rewrite " + name + ": " + old_name + " already exists");
  }
  Check(status);
}

// Puts |old| back at |place| and cuts the file at its old length, through a
// handle of its own: the one that failed may be gone.
bool PutBackInPlace(Env& env, const std::string& name, std::int64_t place, const std::string& old) {
  std::unique_ptr<File> file;
  if (!env.OpenExisting(name, FileAccess::kReadWrite, &file).ok()) return false;
  return file->Seek(place).ok() && file->Write(old.data(), old.size()).ok() && file->Truncate().ok() &&
         file->Close().ok();
}

void WriteInPlace(Env& env, const std::string& name, std::unique_ptr<File> file, const TTagPlaces& places,
                  const TNewLayout& layout, const TTagBytes& tag) {
  // The restore data: the old tag and what stays after it, not the file.
  const std::string old = BytesAt(*file, places, layout.place, layout.size - layout.place);
  const std::string_view after = std::string_view(old).substr(static_cast<std::size_t>(layout.after - layout.place));
  Check(file->Seek(layout.place));
  try {
    WriteTagBytes(env, *file, tag);
    if (!after.empty()) Check(file->Write(after.data(), after.size()));
    Check(file->Truncate());
    Check(file->Close());
  } catch (const EFailure& failure) {
    file.reset();
    if (PutBackInPlace(env, name, layout.place, old)) throw;
    RethrowWithDetail(failure, "it could not be put back as it was");
  }
}

void CopyPart(Env& env, File& from, std::int64_t begin, std::int64_t end, File& to) {
  if (end > begin) Check(env.CopyRange(from, begin, end - begin, to));
}

// The file anew under its own name, its old content under NAME.old until
// the new one is on disk.
void Rewrite(Env& env, const std::string& name, const TNewLayout& layout, const TTagBytes& tag,
             bool tag_at_start) {
  const std::string old_name = name + ".old";
  MoveAside(env, name, old_name);
  bool created = false;
  try {
    std::unique_ptr<File> file;
    // Created with the old file's protection: private audio is never
    // readable by others, not even for a moment.
    Check(env.CreateLike(name, old_name, &file));
    created = true;
    std::unique_ptr<File> old;
    Check(env.OpenExisting(old_name, FileAccess::kReadOnly, &old));
    if (tag_at_start) WriteTagBytes(env, *file, tag);
    CopyPart(env, *old, layout.keep_from, layout.place, *file);
    WriteTagBytes(env, *file, tag);
    CopyPart(env, *old, layout.after, layout.size, *file);
    Check(old->Close());
    // The copy is the only whole content until the new file is on disk.
    Check(file->Sync());
    Check(file->Close());
  } catch (const EFailure& failure) {
    // Put the old file back under its name, in place of the part-written
    // new one.
    if (created) env.Delete(name);
    if (env.Rename(old_name, name).ok()) throw;
    RethrowWithDetail(failure, "its old content is in " + old_name);
  }
  env.Delete(old_name);  // a copy left behind costs nothing but space
}

}  // namespace

void TApeTag::WriteToFile(const std::string& file_name) {
  TagAtEnd = true;
  if (Version == 0.0f) Version = 1.0f;
  try {
    SaveTag(file_name);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

std::string TApeTag::ToBytes() {
  std::string out;
  WriteBytesTo([&](std::string_view piece) { out.append(piece); });
  return out;
}

std::uint64_t TApeTag::WrittenSize(float version) const {
  TApeTagHeader block = BlockFor(version == 0.0f ? 1.0f : version);
  return AssembleTagBytes(block, Items, *env_, /*checked=*/false).size;
}

void TApeTag::WriteBytesTo(const std::function<void(std::string_view)>& sink) {
  if (Version == 0.0f) Version = 1.0f;
  TApeTagHeader block = BlockFor(Version);
  StreamTagBytes(AssembleTagBytes(block, Items, *env_), sink);
}

void TApeTag::SaveTag(const std::string& file_name) {
  TApeTagHeader block = BlockFor(Version);
  std::unique_ptr<File> file;
  Check(env_->OpenExisting(file_name, FileAccess::kReadWrite, &file));
  // Every check before the first change: what is a tag here is what the
  // reader would read as one, and every other byte stays.
  const TTagPlaces places = LocateTags(*file);
  TakeValuesOutOf(Items, file_name, *env_);
  const TTagBytes tag = AssembleTagBytes(block, Items, *env_);
  // Only a tag with a header can be found at the start of a file, so a
  // version 1.0 tag is written at the end alone.
  TNewLayout layout;
  layout.keep_from = places.start.found ? places.start.end : 0;
  layout.place = places.end.found ? places.end.begin : places.tail;
  layout.after = places.tail;  // an ID3v1 tag (and a Lyrics3v2 block) stays last
  layout.size = places.size;
  // Without audio, and without a tag of its own at the start, the one tag
  // stands at both ends.
  const bool nothing_else = !places.start.found && layout.place == 0 && layout.after == layout.size;
  const bool tag_at_start = TagAtStart && HasHeader(block) && !nothing_else;
  try {
    if (tag_at_start || places.start.found) {
      Check(file->Close());
      file.reset();
      Rewrite(*env_, file_name, layout, tag, tag_at_start);
    } else {
      WriteInPlace(*env_, file_name, std::move(file), places, layout, tag);
    }
  } catch (const EFailure& failure) {
    if (places.damage.empty()) throw;
    RethrowWithDetail(failure, "its APE tag is damaged: " + places.damage);
  }
}

}  // namespace zorbant
