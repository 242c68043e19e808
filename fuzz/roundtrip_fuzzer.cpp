// Any bytes as a file: when the reader takes it, the tag read is written into
// a copy of the file, once in the version read and once as version 2.0, and
// read back.  The items must come back as the writer's layout says: in both
// layouts keys with every byte outside 0x20-0x7E as "_"; in the version 2.0
// layout binary values byte for byte and text values unchanged; in the
// version 1.0 layout every value as text up to its first zero byte, through
// the code page.  Items without a value are not written, nor are items whose
// key is shorter than 2 or longer than 255 bytes or is ID3, TAG, OggS or
// MP+ in any case.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apetag/ApeTag.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/MemEnv.h"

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
  std::string upper = item.Key;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper != "ID3" && upper != "TAG" && upper != "OGGS" && upper != "MP+";
}

TApeTagItem AsWrittenAndRead(const TApeTagItem& item, std::int32_t block_version, Env& env) {
  TApeTagItem out;
  if (block_version <= 1000) {
    std::string bytes = item.Binary ? item.Bytes : env.WideToCodePage(item.Value);
    const std::string::size_type zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    out.Key = WrittenKey(item.Key);
    out.Value = env.CodePageToWide(bytes);
  } else {
    out = item;
    out.Key = WrittenKey(item.Key);
  }
  return out;
}

bool SameItem(const TApeTagItem& a, const TApeTagItem& b) {
  return a.Key == b.Key && a.Value == b.Value && a.Bytes == b.Bytes && a.ReadOnly == b.ReadOnly &&
         a.Binary == b.Binary;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void RoundTrip(MemEnv& env, const std::string& original, const TApeTag& read, bool as_version2) {
  const std::string name = "copy.mpc", old_name = "copy.mpc.old";
  env.Put(name, original);
  env.Delete(old_name);

  TApeTag tag = read;
  if (as_version2) tag.SetVersionNumber(2);
  try {
    tag.WriteToFile(name);
  } catch (const EFailure&) {
    // Refused (a leading tag that runs past the end, a tag start before the
    // start of the file): a copy left behind holds the old content whole.
    if (env.Exists(old_name)) FUZZ_CHECK(env.Get(old_name) == original);
    return;
  }
  FUZZ_CHECK(!env.Exists(old_name));
  FUZZ_CHECK(tag.TagAtEnd);

  const std::int32_t block_version = VersionToBlock(tag.Version);
  const std::string written = env.Get(name);
  // The tag at the end is the last thing written.  (The one at the start may
  // be partly overwritten by it: an old footer that claims more bytes than
  // its tag holds puts the place of the new end tag that far back.)
  FUZZ_CHECK(EndsWith(written, tag.ToBytes()));

  TApeTag back(&env);
  back.ReadFromFile(name);  // a tag just written must read: no failure here
  FUZZ_CHECK(back.Exists && back.TagAtEnd);
  FUZZ_CHECK(back.Version == VersionFromBlock(block_version));

  std::int32_t next = 0;
  for (const TApeTagItem& item : read.Items) {
    FUZZ_CHECK(IsLeftOut(item) == (item.HasValue() && !Written(item)));
    if (!Written(item)) continue;
    FUZZ_CHECK(next < back.Count());
    FUZZ_CHECK(SameItem(back.Items[next], AsWrittenAndRead(item, block_version, env)));
    ++next;
  }
  FUZZ_CHECK(next == back.Count());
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
  return 0;
}
