// Writes the seed corpus: files tagged by the library's own writer, in every
// placement and version it produces, the damaged and foreign tags of other
// libraries' test files (tests/vectors), and byte strings for the UTF-8
// conversions.  Run once to refresh fuzz/corpus:
//   make_seed_corpus fuzz/corpus
// The regress-* files there are inputs that once broke a target; they are
// kept by hand.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "apetag/ApeTag.h"
#include "tests/vectors/TagVectors.h"

namespace zorbant {
namespace {

std::string dir;

void Save(const std::string& path, const std::string& bytes) {
  std::ofstream out(dir + "/" + path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), path.c_str());
    std::exit(1);
  }
}

std::string Audio(std::size_t n) {
  std::string a(n, '\0');
  for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return a;
}

// |audio| tagged by WriteToFile, as a file gets it.
std::string Tagged(const std::string& audio, TApeTag tag) {
  const std::string name = dir + "/.seed.tmp";
  Save(".seed.tmp", audio);
  tag.WriteToFile(name);
  std::ifstream in(name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(name.c_str());
  return bytes;
}

TApeTag Ripped(float version) {
  TApeTag tag;
  tag.SetValue("Artist", TTagValue::AnsiText("Abc"));
  tag.SetValue("Title", TTagValue::Text(u"Caf\u00E9 \u20AC \xD83D\xDE00"));
  tag.SetValue("Year", TTagValue::AnsiText("1999"));
  tag.SetValue("Album Artist", TTagValue::AnsiText("X"));
  tag.SetValue("Comment", TTagValue());
  tag.SetVersionNumber(version);
  return tag;
}

void Tags() {
  const std::string audio = Audio(200);
  Save("tags/empty", "");
  Save("tags/short-31", Audio(31));
  Save("tags/v1-end", Tagged(audio, Ripped(1)));
  Save("tags/v2-end", Tagged(audio, Ripped(2)));
  TApeTag both = Ripped(2);
  both.TagAtStart = true;
  Save("tags/v2-both-ends", Tagged(audio, both));
  Save("tags/v2-start-only", Ripped(2).ToBytes() + audio);
  Save("tags/v2-alone", Tagged("", Ripped(2)));
  TApeTag none;
  Save("tags/v1-empty-footer", Tagged("", none));

  TApeTag binary = Ripped(2);
  std::string cover("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  binary.SetValue("Cover Art (Front)", StringToByteArray("cover.png" + std::string(1, '\0') + cover));
  binary.Items[0].ReadOnly = true;
  binary.AddItem("", TTagValue::Text(std::u16string(u"a\0b", 3)));
  Save("tags/v2-binary-readonly", Tagged(audio, binary));

  // Keys that the writer leaves out, as another writer may have stored them.
  std::string items;
  std::int32_t count = 0;
  for (const char* key : {"", "A", "TAG", "id3", "OggS", "MP+", "Title"}) {
    TApeTagItem item;
    item.Key = key;
    item.Value = u"v";
    WriteItem(items, item, false, *Env::Default());
    ++count;
  }
  TApeTagHeader block;
  block.Version = 2000;
  block.TagSize = static_cast<std::int32_t>(items.size()) + 32;
  block.ItemCount = count;
  block.Flags = kFlagHasHeader;
  TApeTagHeader header = block;
  header.Flags |= kFlagIsHeader;
  Save("tags/v2-refused-keys", audio + EncodeBlock(header) + items + EncodeBlock(block));
  // Taggers leave an ID3v1 tag after the APE tag.
  Save("tags/v2-before-id3v1", Tagged(audio, Ripped(2)) + "TAG" + std::string(125, '\0'));

  TApeTag many;
  many.SetVersionNumber(2);
  for (int i = 0; i < 60; ++i) many.AddItem("Key" + std::to_string(i), TTagValue::AnsiText(std::to_string(i)));
  Save("tags/v2-many-items", Tagged(Audio(64), many));

  for (const vectors::Vector& v : vectors::All()) Save(std::string("tags/vector-") + v.name, v.bytes);
}

void Utf8() {
  const char* const seeds[] = {"Abc", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\xA0\x80",
                               "\xED\xA0\xBD\xED\xB8\x80", "\x80", "\xC2\x41", "\xF4\x90\x80\x80",
                               "\xF8\x88\x80\x80\x80", "\xFC\x80\x80\x80\x80\xAF", "ab\xE2\x82"};
  int i = 0;
  for (const char* seed : seeds) Save("utf8/seed-" + std::to_string(i++), seed);
  Save("utf8/seed-overlong-zero", std::string("\xC0\x80", 2));
  Save("utf8/seed-c1-zero", std::string("\xC1\x00", 2));
}

}  // namespace
}  // namespace zorbant

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_corpus DIRECTORY\n");
    return 2;
  }
  zorbant::dir = argv[1];
  std::filesystem::create_directories(zorbant::dir + "/tags");
  std::filesystem::create_directories(zorbant::dir + "/utf8");
  zorbant::Tags();
  zorbant::Utf8();
  return 0;
}
