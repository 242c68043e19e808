// Writing a tag into a file: in place at the end, or through a ".old" copy
// when the start of the file changes.
#include <new>
#include <vector>

#include "apetag/ApeTag.h"
#include "utf8/UTF8Lib.h"

namespace zorbant {
namespace {

constexpr std::size_t kCopyBufferSize = 1024;

// The bytes a key may hold in a file: the printable ASCII characters.
bool IsKeyByte(char c) { return c >= 0x20 && c <= 0x7E; }

// Keys that readers take for the start of another kind of tag or stream.
constexpr const char* kReservedKeys[] = {"ID3", "TAG", "OggS", "MP+"};
constexpr std::size_t kShortestKey = 2, kLongestKey = 255;

TApeTagHeader BlockFor(float version) {
  TApeTagHeader block;
  block.Version = VersionToBlock(version);
  return block;
}

bool HasHeader(const TApeTagHeader& block) { return block.Version >= 2000; }

// Where a tag that begins with its header ends; fails when it would end
// outside the file.
std::int64_t EndOfLeadingTag(File& file, const TApeTagHeader& header, std::int64_t size) {
  const std::int64_t end = kBlockSize + static_cast<std::int64_t>(header.TagSize);
  if (end > size) throw EInOutError(kReadBeyondEnd);
  Check(file.Seek(end));  // the platform's error for a position before the start
  return end;
}

// Moves the file's old content out of the way under |old_name|: never over a
// file of that name, which may be an earlier copy the user still needs.
void MoveAside(Env& env, const std::string& name, const std::string& old_name) {
  const Status status = env.Rename(name, old_name);
  if (status.IsAlreadyExists()) {
    throw EInOutError(status.code(), "Cannot rewrite " + name + ": " + old_name + " already exists");
  }
  Check(status);
}

void CopyRest(File& from, File& to) {
  std::vector<char> buffer(kCopyBufferSize);
  for (;;) {
    std::size_t got = 0;
    Check(from.Read(buffer.data(), buffer.size(), &got));
    if (got == 0) return;
    Check(to.Write(buffer.data(), got));
  }
}

}  // namespace

std::string KeyAsWritten(const std::string& key) {
  std::string out = key;
  for (char& c : out) {
    if (!IsKeyByte(c)) c = '_';
  }
  return out;
}

// Mapping touches no byte of a reserved key and keeps the length, so the
// key as given tells as much as the key as written.
TKeyFault KeyFaultOf(const std::string& key) {
  if (key.empty()) return TKeyFault::kEmpty;
  if (key.size() < kShortestKey) return TKeyFault::kTooShort;
  if (key.size() > kLongestKey) return TKeyFault::kTooLong;
  for (const char* reserved : kReservedKeys) {
    if (KeysMatch(key, reserved)) return TKeyFault::kReserved;
  }
  return TKeyFault::kNone;
}

bool IsLeftOut(const TApeTagItem& item) { return item.HasValue() && !IsKeyWritable(item.Key); }

void WriteItem(std::string& out, const TApeTagItem& item, bool version1, Env& env) {
  // A binary value goes from the item into the tag with no copy between.
  std::string converted;
  if (!item.Binary) converted = version1 ? env.WideToCodePage(item.Value) : WideToUtf8(item.Value);
  const std::string& value = item.Binary ? item.Bytes : converted;
  std::uint32_t flags = 0;
  if (!version1) {
    if (item.ReadOnly) flags |= kItemReadOnly;
    if (item.Binary) flags |= kItemBinary;
  }
  // A version 1.0 value ends with a zero byte, counted in its size.
  AppendLE32(out, static_cast<std::uint32_t>(value.size() + (version1 ? 1 : 0)));
  AppendLE32(out, flags);
  out += KeyAsWritten(item.Key);
  out.push_back('\0');
  out += value;
  if (version1) out.push_back('\0');
}

std::string AssembleTag(TApeTagHeader& block, const TApeTagItems& items, Env& env) {
  const bool header = HasHeader(block);
  const bool version1 = block.Version <= 1000;
  // Reserved once, so that a large value is never copied by growth.
  std::size_t most = 2 * kBlockSize;
  for (const TApeTagItem& item : items)
    most += 9 + item.Key.size() + (item.Binary ? item.Bytes.size() + 1 : 3 * item.Value.size() + 1);
  std::string out;
  out.reserve(most);
  out.assign(header ? kBlockSize : 0, '\0');
  std::int32_t count = 0;
  for (const TApeTagItem& item : items) {
    if (!item.HasValue() || !IsKeyWritable(item.Key)) continue;
    WriteItem(out, item, version1, env);
    ++count;
  }
  block.TagSize = static_cast<std::int32_t>(out.size() - (header ? kBlockSize : 0) + kBlockSize);
  block.ItemCount = count;
  block.Flags = header ? kFlagHasHeader : 0;
  out += EncodeBlock(block);
  if (header) {
    TApeTagHeader first = block;
    first.Flags |= kFlagIsHeader;
    out.replace(0, kBlockSize, EncodeBlock(first));
  }
  return out;
}

void WriteTagBlock(File& file, TApeTagHeader& block, const TApeTagItems& items, Env& env) {
  const std::string bytes = AssembleTag(block, items, env);
  Check(file.Write(bytes.data(), bytes.size()));
}

void SkipLeadingTag(File& file) {
  std::int64_t size = 0;
  Check(file.Size(&size));
  if (size < kBlockSize) return;
  TApeTagHeader first;
  ReadBlock(file, first);
  if (IsTagBlock(first)) {
    EndOfLeadingTag(file, first, size);
  } else {
    Check(file.Seek(0));
  }
}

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
  if (Version == 0.0f) Version = 1.0f;
  TApeTagHeader block = BlockFor(Version);
  return AssembleTag(block, Items, *env_);
}

void TApeTag::SaveTag(const std::string& file_name) {
  TApeTagHeader block = BlockFor(Version);
  std::unique_ptr<File> file;
  Check(env_->OpenExisting(file_name, FileAccess::kReadWrite, &file));
  std::int64_t size = 0;
  Check(file->Size(&size));
  TApeTagHeader first;
  bool starts_with_tag = false;
  if (size >= kBlockSize) {
    ReadBlock(*file, first);
    starts_with_tag = IsTagBlock(first);
  }
  // Only a tag with a header can be found at the start of a file, so a
  // version 1.0 tag is written at the end alone.
  const bool tag_at_start = TagAtStart && HasHeader(block);

  if (tag_at_start || starts_with_tag) {
    // Refuse a leading tag that runs past the end before anything changes.
    if (starts_with_tag) EndOfLeadingTag(*file, first, size);
    Check(file->Close());
    const std::string old_name = file_name + ".old";
    MoveAside(*env_, file_name, old_name);
    Check(env_->Create(file_name, &file));
    // Before any content goes in: a file only its owner may read stays so.
    Check(env_->CopyAttributes(old_name, file_name));
    if (tag_at_start) WriteTagBlock(*file, block, Items, *env_);
    std::unique_ptr<File> old;
    Check(env_->OpenExisting(old_name, FileAccess::kReadWrite, &old));
    SkipLeadingTag(*old);
    CopyRest(*old, *file);
    old->Close();
    old.reset();
    // The copy is the only whole content until the new file is on disk.
    Check(file->Sync());
    env_->Delete(old_name);  // a copy left behind costs nothing but space
    Check(file->Size(&size));
  }

  std::int64_t place = size;
  if (size >= kBlockSize) {
    TApeTagHeader last;
    Check(file->Seek(size - kBlockSize));
    ReadBlock(*file, last);
    if (IsTagBlock(last)) {
      place = size - static_cast<std::int64_t>(last.TagSize);
      if (last.Flags & kFlagHasHeader) place -= kBlockSize;
    }
  }
  Check(file->Seek(place));
  WriteTagBlock(*file, block, Items, *env_);
  Check(file->Truncate());
  Check(file->Close());
}

}  // namespace zorbant
