// Our tags against the readers and writers that users have: what we write,
// TagLib and mutagen read with the same items; what they write, we read
// with the same items, and our rewrite of it reads back in them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <tuple>

#include "apetag/ApeTag.h"
#include "tests/interop/ThirdParty.h"

namespace zorbant::interop {

void PrintTo(const ThirdParty& library, std::ostream* os) { *os << library.name; }

namespace {

template <std::size_t N>
std::string Utf8(const char8_t (&text)[N]) {
  return std::string(reinterpret_cast<const char*>(text), N - 1);
}
template <std::size_t N>
std::u16string Utf16(const char16_t (&text)[N]) {
  return std::u16string(text, N - 1);
}
// The same text as UTF-8 and as UTF-16, both made by the compiler.
#define TEXT(s) Utf8(u8##s), Utf16(u##s)

struct Sample {
  std::string key;         // as the writer is given it
  std::string stored_key;  // as our tags store it
  std::string value;       // UTF-8 text, or the bytes of a binary value
  std::u16string text;     // a text value as our tag holds it
  bool binary = false;
  bool read_only = false;
  bool locator = false;
};

Sample Text(std::string key, std::string stored_key, std::string utf8, std::u16string utf16,
            bool read_only = false) {
  return {std::move(key), std::move(stored_key), std::move(utf8), std::move(utf16), false, read_only};
}

Sample Binary(std::string key, std::string stored_key, std::string bytes, bool read_only = false) {
  return {std::move(key), std::move(stored_key), std::move(bytes), u"", true, read_only};
}

// An external link: text that locates the value.
Sample Link(std::string key, std::string utf8, std::u16string utf16, bool read_only = false) {
  return {key, key, std::move(utf8), std::move(utf16), false, read_only, true};
}

const std::string kAllByteValues = [] {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}();

// Sequences no UTF-8 decoder may accept: an overlong zero, a surrogate, a
// five-byte form, lone continuation bytes, FF FE, and a sequence cut short.
const std::string kInvalidUtf8 =
    "\xC0\x80"
    "\xED\xA0\x80"
    "\xF8\x88\x80\x80\x80"
    "\x80\xBF"
    "\xFF\xFE"
    "\xE6\x97";

const std::vector<Sample> kVersion2Items = {
    Text("Artist", "Artist", TEXT("Björk")),
    Text("Title", "Title", TEXT("日本の歌")),
    Text("Comment", "Comment", TEXT("🎵 Notes 😀")),
    Text("Genre", "Genre", TEXT("Rock\0Pop")),  // two values
    Text("CDDB Disc ID", "CDDB Disc ID", TEXT("a80bc30d")),
    Text("Disc-Number [1/2] ~!", "Disc-Number [1/2] ~!", TEXT("1")),
    Text("Album Artist", "Album Artist", TEXT("Sigur Rós")),
    Text("Publisher", "Publisher", TEXT("Ünïcødé Records"), /*read_only=*/true),
    Binary("Cover Art (Front)", "Cover Art (Front)", kAllByteValues + kInvalidUtf8),
    Binary("Notes", "Notes", kInvalidUtf8, /*read_only=*/true),
    Link("Related", TEXT("http://example.org/Ünïcødé")),
    Link("Source", TEXT("file:///music/a.flac"), /*read_only=*/true),
};

// Version 1.0 items are text in the code page (UTF-8 here) and carry no flags.
const std::vector<Sample> kVersion1Items = {
    Text("Artist", "Artist", TEXT("Björk")),
    Text("Title", "Title", TEXT("日本の歌")),
    Text("Comment", "Comment", TEXT("🎵 Notes 😀")),
    Text("Album Artist", "Album Artist", TEXT("Sigur Rós")),
    Text("Publisher", "Publisher", TEXT("Ünïcødé Records"), /*read_only=*/true),
};

std::vector<ThirdParty> ThirdParties() {
  return {
      {"TagLib", ReadWithTagLib, WriteWithTagLib, /*knows_read_only=*/true,
       /*keeps_version1_terminator=*/false},
      {"mutagen", ReadWithMutagen, WriteWithMutagen, /*knows_read_only=*/false,
       /*keeps_version1_terminator=*/true},
  };
}

// What |reader| must see of a sample written into a tag of ours.
SeenItem SeenOfOurs(const Sample& sample, bool version1, const ThirdParty& reader) {
  SeenItem seen;
  seen.key = version1 ? sample.key : sample.stored_key;
  seen.value = sample.value;
  if (version1 && reader.keeps_version1_terminator) seen.value.push_back('\0');
  seen.binary = !version1 && sample.binary;
  seen.locator = !version1 && sample.locator;
  if (reader.knows_read_only) seen.read_only = !version1 && sample.read_only;
  return seen;
}

// A Musepack-like file without a tag in a directory of its own.
class ScratchFile {
 public:
  static constexpr std::size_t kAudioSize = 4096;

  ScratchFile() {
    std::string dir = ::testing::TempDir() + "zorbant-interop-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = dir;
    path_ = (dir_ / "track.mpc").string();
    std::string audio = "MPCK";
    std::uint32_t noise = 12345;
    while (audio.size() < kAudioSize) {
      noise = noise * 1103515245u + 12345u;
      audio.push_back(static_cast<char>(noise >> 24));
    }
    std::ofstream(path_, std::ios::binary) << audio;
  }
  ~ScratchFile() { std::filesystem::remove_all(dir_); }

  const std::string& path() const { return path_; }
  std::uintmax_t size() const { return std::filesystem::file_size(path_); }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

struct WriteCase {
  std::string name;
  int version;
  bool at_start;
  const std::vector<Sample>* items;
};

void PrintTo(const WriteCase& write, std::ostream* os) { *os << write.name; }

const WriteCase kWriteCases[] = {
    {"Version1AtEnd", 1, false, &kVersion1Items},
    {"Version2AtEnd", 2, false, &kVersion2Items},
    {"Version2AtBothEnds", 2, true, &kVersion2Items},
};

class OurTagIsRead : public ::testing::TestWithParam<std::tuple<WriteCase, ThirdParty>> {};

TEST_P(OurTagIsRead, WithTheSameItems) {
  const auto& [write, reader] = GetParam();
  ScratchFile file;
  TApeTag tag;
  for (const Sample& sample : *write.items) {
    tag.AddItem(sample.key, sample.binary ? TTagValue::ByteArray(sample.value) : TTagValue::Text(sample.text));
    tag.Items.back().ReadOnly = sample.read_only;
    tag.Items.back().Locator = sample.locator;
  }
  tag.SetVersionNumber(static_cast<float>(write.version));
  tag.TagAtStart = write.at_start;
  tag.WriteToFile(file.path());

  std::vector<SeenItem> expected;
  for (const Sample& sample : *write.items) expected.push_back(SeenOfOurs(sample, write.version == 1, reader));
  EXPECT_THAT(reader.read(file.path()), ::testing::UnorderedElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Readers, OurTagIsRead, ::testing::Combine(::testing::ValuesIn(kWriteCases), ::testing::ValuesIn(ThirdParties())),
    [](const auto& info) { return std::get<0>(info.param).name + "By" + std::get<1>(info.param).name; });

// A damaged source tag, written into a file that ends in an ID3v1 tag: the
// readers see the items we could read, their text as UTF-8 (Windows-1252
// where the source's was no UTF-8), one item for keys alike but for case,
// and the ID3v1 tag (and a Lyrics3v2 block before it) stays the end of the
// file.
class DamagedSourceBeforeId3v1 : public ::testing::TestWithParam<ThirdParty> {};

std::string Le32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

std::string RawItem(const std::string& key, const std::string& value, std::uint32_t flags = 0) {
  return Le32(static_cast<std::uint32_t>(value.size())) + Le32(flags) + key + std::string(1, '\0') + value;
}

std::string RawBlock(std::uint32_t size, std::uint32_t count, std::uint32_t flags) {
  return "APETAGEX" + Le32(2000) + Le32(size) + Le32(count) + Le32(flags) + std::string(8, '\0');
}

TEST_P(DamagedSourceBeforeId3v1, IsReadWithTheItemsWeCouldRead) {
  const ThirdParty& reader = GetParam();
  const std::string items = RawItem("Title", "\xee" "ame") + RawItem("Album", "Caf\xe9 del Mar") +
                            RawItem("name", "first") + RawItem("NAME", "second") +
                            RawItem("Cover", "\xff\xd8\xff", 2);
  const auto size = static_cast<std::uint32_t>(items.size() + 32);
  // One item more announced than stored, as in mutagen's issue-145 file.
  const std::string source_tag = RawBlock(size, 6, 0xA0000000u) + items + RawBlock(size, 6, 0x80000000u);
  const std::string id3v1 = "TAG" + std::string("Old title") + std::string(115, '\0') + "\x0c";
  const std::string lyrics = "LYRICSBEGININD0000210000021LYRICS200";
  for (const std::string& trailer : {id3v1, lyrics + id3v1}) {
    // TagLib looks for an APE tag right before an ID3v1 tag only.
    if (trailer != id3v1 && reader.name == "TagLib") continue;
    SCOPED_TRACE(trailer.size());
    ScratchFile source, output;
    std::ofstream(source.path(), std::ios::binary | std::ios::app) << source_tag;
    std::ofstream(output.path(), std::ios::binary | std::ios::app) << trailer;
    TApeTag tag;
    tag.ReadFromFile(source.path());
    tag.SetVersionNumber(2);
    tag.WriteToFile(output.path());

    std::vector<SeenItem> expected = {{"Title", "\xc3\xae" "ame", false, std::nullopt},
                                      {"Album", "Caf\xc3\xa9 del Mar", false, std::nullopt},
                                      {"name", "second", false, std::nullopt},
                                      {"Cover", "\xff\xd8\xff", true, std::nullopt}};
    if (reader.knows_read_only) {
      for (SeenItem& item : expected) item.read_only = false;
    }
    EXPECT_THAT(reader.read(output.path()), ::testing::UnorderedElementsAreArray(expected));
    std::ifstream in(output.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), trailer.size());
    EXPECT_EQ(bytes.substr(bytes.size() - trailer.size()), trailer);
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, DamagedSourceBeforeId3v1, ::testing::ValuesIn(ThirdParties()),
                         [](const auto& info) { return info.param.name; });

class TheirTagIsRead : public ::testing::TestWithParam<ThirdParty> {};

TEST_P(TheirTagIsRead, ByUsAndOurRewriteReadsBack) {
  const ThirdParty& other = GetParam();
  ScratchFile file;
  std::vector<ItemToWrite> items;
  for (const Sample& sample : kVersion2Items) {
    items.push_back({sample.key, sample.value, sample.binary, sample.read_only, sample.locator});
  }
  other.write(file.path(), items);

  TApeTag tag;
  tag.ReadFromFile(file.path());
  EXPECT_TRUE(tag.Exists);
  EXPECT_TRUE(tag.TagAtEnd);
  EXPECT_FALSE(tag.TagAtStart);
  EXPECT_EQ(tag.Version, 2.0f);
  ASSERT_EQ(tag.Count(), static_cast<std::int32_t>(kVersion2Items.size()));
  for (const Sample& sample : kVersion2Items) {
    SCOPED_TRACE(sample.key);
    const std::int32_t index = tag.IndexOf(sample.key);
    ASSERT_GE(index, 0);
    const TApeTagItem& item = tag.Items[index];
    EXPECT_EQ(item.Key, sample.key);
    EXPECT_EQ(item.Binary, sample.binary);
    EXPECT_EQ(item.Locator, sample.locator);
    EXPECT_EQ(item.ReadOnly, other.knows_read_only && sample.read_only);
    TTagValue value;
    tag.GetItemValue(index, value);
    if (sample.binary) {
      ASSERT_TRUE(value.IsByteArray());
      EXPECT_EQ(value.ByteData(), sample.value);
    } else {
      ASSERT_FALSE(value.IsByteArray());
      EXPECT_EQ(value.ToWide(tag.env()), sample.text);
    }
  }

  // Our rewrite replaces their tag in place: one tag, ours, after the audio.
  tag.SetValue("title", TTagValue::Text(u"Ágætis byrjun"));
  tag.AddItem("Year", TTagValue::AnsiText("1999"));
  tag.WriteToFile(file.path());
  EXPECT_EQ(file.size(), ScratchFile::kAudioSize + tag.ToBytes().size());

  std::vector<SeenItem> expected;
  for (const Sample& sample : kVersion2Items) {
    SeenItem seen = SeenOfOurs(sample, false, other);
    if (sample.key == "Title") seen.value = Utf8(u8"Ágætis byrjun");
    expected.push_back(seen);
  }
  expected.push_back({"Year", "1999", false, other.knows_read_only ? std::optional<bool>(false) : std::nullopt});
  EXPECT_THAT(other.read(file.path()), ::testing::UnorderedElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(Writers, TheirTagIsRead, ::testing::ValuesIn(ThirdParties()),
                         [](const auto& info) { return info.param.name; });

// Taggers keep an ID3v1 tag at the very end and put the APE tag before it.
class TheirTagBeforeAnId3v1Tag : public ::testing::TestWithParam<ThirdParty> {};

TEST_P(TheirTagBeforeAnId3v1Tag, IsReadByUs) {
  const ThirdParty& other = GetParam();
  ScratchFile file;
  const std::string id3v1 = "TAG" + std::string("Old title") + std::string(116, '\0');
  std::ofstream(file.path(), std::ios::binary | std::ios::app) << id3v1;
  std::vector<ItemToWrite> items;
  for (const Sample& sample : kVersion2Items) {
    items.push_back({sample.key, sample.value, sample.binary, sample.read_only, sample.locator});
  }
  other.write(file.path(), items);
  const auto ends_with_id3v1 = [&] {
    std::ifstream in(file.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() > 128 + 32 && bytes.compare(bytes.size() - 128, 128, id3v1) == 0 &&
           bytes.compare(bytes.size() - 160, 8, "APETAGEX") == 0;
  };
  // mutagen drops an ID3v1 tag when it saves: one added after it, as an
  // ID3v1 tagger adds it.
  if (!ends_with_id3v1()) std::ofstream(file.path(), std::ios::binary | std::ios::app) << id3v1;
  ASSERT_TRUE(ends_with_id3v1());

  TApeTag tag;
  tag.ReadFromFile(file.path());
  EXPECT_TRUE(tag.Exists && tag.TagAtEnd);
  ASSERT_EQ(tag.Count(), static_cast<std::int32_t>(kVersion2Items.size()));
  for (const Sample& sample : kVersion2Items) {
    SCOPED_TRACE(sample.key);
    const std::int32_t index = tag.IndexOf(sample.key);
    ASSERT_GE(index, 0);
    if (sample.binary) {
      EXPECT_EQ(tag.Items[index].Bytes, sample.value);
    } else {
      EXPECT_EQ(tag.Items[index].Value, sample.text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, TheirTagBeforeAnId3v1Tag, ::testing::ValuesIn(ThirdParties()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zorbant::interop
