#include <gtest/gtest.h>

#include "TestFiles.h"
#include "apetag/ApeTag.h"
#include "apetag/TagInput.h"

namespace zorbant {
namespace {

using test::Audio;
using test::Block;
using test::Item;
using test::ReadAll;
using test::Tag;
using test::TempDir;
using test::WriteAll;

// A 128-byte ID3v1 tag as taggers leave it after an APE tag.
std::string Id3v1() {
  std::string tag = "TAG" + std::string("Title") + std::string(25, '\0');
  tag += std::string("Artist") + std::string(24, '\0') + std::string(30, '\0') + "1999" +
         std::string(30, '\0') + "\x11";
  return tag;
}

struct Expected {
  std::string key;
  std::u16string value;
  bool read_only = false;
  bool binary = false;
  std::string bytes = "";
  bool locator = false;
};

void ExpectItems(const TApeTag& tag, const std::vector<Expected>& items) {
  ASSERT_EQ(tag.Count(), static_cast<int>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tag.Items[i].Key, items[i].key);
    EXPECT_EQ(tag.Items[i].Value, items[i].value);
    EXPECT_EQ(tag.Items[i].ReadOnly, items[i].read_only);
    EXPECT_EQ(tag.Items[i].Binary, items[i].binary);
    EXPECT_EQ(tag.Items[i].Bytes, items[i].bytes);
    EXPECT_EQ(tag.Items[i].Locator, items[i].locator);
  }
}

class TagReader : public ::testing::Test {
 protected:
  TApeTag& Read(const std::string& bytes) {
    WriteAll(path_, bytes);
    tag_.ReadFromFile(path_);
    EXPECT_EQ(ReadAll(path_), bytes);  // the reader never writes
    return tag_;
  }

  std::string FailureOf(const std::string& bytes) {
    WriteAll(path_, bytes);
    try {
      tag_.ReadFromFile(path_);
    } catch (const EFailure& e) {
      return e.what();
    }
    return "";
  }

  TempDir dir_;
  std::string path_ = dir_.File("x.ape");
  TApeTag tag_;
};

TEST_F(TagReader, PlacementByTheTwoBlocks) {
  const std::string v2 = Tag(2000, Item("Artist", "End"), 1);
  const std::string start = Tag(2000, Item("Artist", "Start"), 1);
  struct Case {
    std::string bytes;
    bool exists, at_start, at_end;
    std::u16string artist;
  } cases[] = {
      {Audio(100) + v2, true, false, true, u"End"},
      {start + Audio(100), true, true, false, u"Start"},
      {start + Audio(100) + v2, true, true, true, u"End"},
      {v2, true, true, true, u"End"},  // header and footer are both blocks
      // Other bytes after a tag hide it, but for an ID3v1 tag.
      {Audio(100) + v2 + "TAX" + std::string(125, ' '), false, false, false, u""},
      {Audio(100) + v2 + Id3v1(), true, false, true, u"End"},
      {start + Audio(100) + v2 + Id3v1(), true, true, true, u"End"},
      {start + Audio(100) + Id3v1(), true, true, false, u"Start"},
      {v2 + Id3v1(), true, true, true, u"End"},
  };
  for (const Case& c : cases) {
    TApeTag& tag = Read(c.bytes);
    EXPECT_EQ(tag.Exists, c.exists);
    EXPECT_EQ(tag.TagAtStart, c.at_start);
    EXPECT_EQ(tag.TagAtEnd, c.at_end);
    if (c.exists) {
      ExpectItems(tag, {{"Artist", c.artist}});
      EXPECT_EQ(tag.Version, 2.0f);
    }
    tag_ = TApeTag();
  }
}

TEST_F(TagReader, TagBeforeAnId3v1TagIsReadAsAtTheEnd) {
  const std::string items = Item("Artist", std::string("A\0b", 3)) + Item("Cover", std::string(300, '\x89'), 2);
  for (std::int32_t version : {1000, 2000}) {
    SCOPED_TRACE(version);
    TApeTag& tag = Read(Audio(500) + Tag(version, items, 2) + Id3v1());
    EXPECT_TRUE(tag.Exists && tag.TagAtEnd);
    EXPECT_FALSE(tag.TagAtStart);
    EXPECT_EQ(tag.Version, version / 1000.0f);
    const std::u16string artist = version == 1000 ? u"A" : std::u16string(u"A\0b", 3);
    ExpectItems(tag, {{"Artist", artist}, {"Cover", u"", false, true, std::string(300, '\x89')}});
    tag_ = TApeTag();
  }
  // Only a whole ID3v1 tag counts: "TAG" one byte off its place is none.
  const std::string v2 = Tag(2000, items, 2);
  for (const std::string& after : {Id3v1().substr(1), Id3v1() + " ", std::string("TAG")}) {
    EXPECT_FALSE(Read(Audio(500) + v2 + after).Exists) << after.size();
  }
  // No room for a block before it: no tag, no failure.
  EXPECT_FALSE(Read(Audio(31) + Id3v1()).Exists);
  EXPECT_FALSE(Read(Id3v1()).Exists);
  // The same checks as at the very end; the ID3v1 bytes are never an item:
  // a last item whose size runs past the footer ends the list there.
  for (std::int32_t version : {1000, 2000}) {
    SCOPED_TRACE(version);
    // Its size reaches into the ID3v1 tag, not past the end of the file.
    const std::string bad = Item(100, 0, "Comment", "short");
    const std::string two = Item("Artist", "Abc") + bad;
    TApeTag& tag = Read(Audio(10) + two + Block(version, 32 + static_cast<std::int32_t>(two.size()), 2, 0) + Id3v1());
    EXPECT_TRUE(tag.Exists && tag.TagAtEnd);
    ExpectItems(tag, {{"Artist", u"Abc"}});
    EXPECT_EQ(tag.Damage, "item 2 runs past the tag");
    tag_ = TApeTag();
  }
  EXPECT_FALSE(Read(Audio(10) + Block(2000, 50, 1, 0xA0000000u) + Id3v1()).Exists);
}

// A tag whose last value puts "TAG" 128 bytes before the end of the file is
// the tag at the end, not the bytes before an ID3v1 tag.
TEST_F(TagReader, TagThatEndsTheFileIsReadWhateverItsLastValueHolds) {
  for (std::int32_t version : {1000, 2000}) {
    const std::string value = "TAG" + std::string(version == 1000 ? 92 : 93, 'c');
    const std::string items = Item("Artist", "Abc") + Item("Comment", version == 1000 ? value + '\0' : value);
    TApeTag& tag = Read(Audio(300) + Tag(version, items, 2));
    const std::string bytes = ReadAll(path_);
    ASSERT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
    EXPECT_TRUE(tag.Exists && tag.TagAtEnd);
    ExpectItems(tag, {{"Artist", u"Abc"}, {"Comment", std::u16string(value.begin(), value.end())}});
    tag_ = TApeTag();
  }
}

// A tag, a Lyrics3v2 block (its size in six digits, then "LYRICS200") and an
// ID3v1 tag, as mutagen's apev2-lyricsv2 file has them.
TEST_F(TagReader, TagBeforeALyrics3v2BlockAndAnId3v1TagIsRead) {
  const std::string lyrics = "LYRICSBEGININD0000210";
  const std::string gains = Item("REPLAYGAIN_TRACK_GAIN", "-5.20 dB") + Item("REPLAYGAIN_TRACK_PEAK", "0.98") +
                            Item("REPLAYGAIN_ALBUM_GAIN", "-4.10 dB");
  const std::string tag_bytes = Tag(2000, gains, 3);
  TApeTag& tag = Read(Audio(500) + tag_bytes + lyrics + "000021LYRICS200" + Id3v1());
  EXPECT_TRUE(tag.Exists && tag.TagAtEnd);
  ASSERT_EQ(tag.Count(), 3);
  EXPECT_EQ(tag.Items[2].Value, u"-4.10 dB");
  tag_ = TApeTag();
  // A size that does not lead to "LYRICSBEGIN" is no Lyrics3v2 block.
  for (const char* size : {"000022", "000020", "00002x", "999999"}) {
    EXPECT_FALSE(Read(Audio(500) + tag_bytes + lyrics + size + "LYRICS200" + Id3v1()).Exists) << size;
  }
}

TEST_F(TagReader, NoTagLeavesPlacementAsItWas) {
  for (const std::string& bytes : {std::string(), Audio(31), Audio(32), Audio(5000)}) {
    tag_.TagAtStart = true;
    tag_.TagAtEnd = true;
    tag_.Exists = true;
    tag_.Version = 2.0f;
    tag_.SetValue("stale", TTagValue::AnsiText("item"));
    TApeTag& tag = Read(bytes);
    EXPECT_FALSE(tag.Exists);
    EXPECT_EQ(tag.Count(), 0);
    EXPECT_EQ(tag.Version, 0.0f);
    EXPECT_TRUE(tag.TagAtStart && tag.TagAtEnd);
  }
}

TEST_F(TagReader, LoneFooterOfThirtyTwoBytes) {
  TApeTag& tag = Read(Block(1000, 32, 0, 0));
  EXPECT_TRUE(tag.Exists && tag.TagAtStart && tag.TagAtEnd);
  EXPECT_EQ(tag.Count(), 0);
  EXPECT_EQ(tag.Version, 1.0f);
}

TEST_F(TagReader, VersionOneValuesEndAtTheirZeroByte) {
  const std::string items = Item("Artist", std::string("Bj\xC3\xB6rk\0", 7)) +
                            Item("Title", "no terminator") +
                            Item("Cover", std::string("\x89PN\0G", 5), 2) +
                            Item("Locked", std::string("x\0junk", 6), 1);
  TApeTag& tag = Read(Audio(64) + Tag(1000, items, 4));
  EXPECT_EQ(tag.Version, 1.0f);
  EXPECT_FALSE(tag.TagAtStart);
  // Version 1.0 text is in the system's code page.
  ExpectItems(tag, {{"Artist", tag.env().CodePageToWide("Bj\xC3\xB6rk")},
                    {"Title", u"no terminator"},
                    {"Cover", u"", false, true, "\x89PN"},
                    {"Locked", u"x", true}});
}

TEST_F(TagReader, VersionTwoValues) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  const std::string items = Item("Artist", "Bj\xC3\xB6rk \xF0\x9F\x98\x80") +
                            Item("Cover", every_byte, 2) + Item("Kind3", "\xFF\xFE", 6) +
                            Item("Link", "http://x", 4) + Item("RO link", "file:a", 5) + Item("RO", "r", 1) +
                            Item("Two", std::string("a\0b", 3)) + Item("Empty", "") +
                            Item("", "no key");
  TApeTag& tag = Read(Audio(64) + Tag(2000, items, 9));
  // Bits 1-2 are the kind: text, binary, an external link, and the reserved
  // kind, which is kept as bytes.  The other bits are not looked at.
  ExpectItems(tag, {{"Artist", u"Bj\u00F6rk \U0001F600"},
                    {"Cover", u"", false, true, every_byte},
                    {"Kind3", u"", false, true, "\xFF\xFE"},
                    {"Link", u"http://x", false, false, "", true},
                    {"RO link", u"file:a", true, false, "", true},
                    {"RO", u"r", true},
                    {"Two", std::u16string(u"a\0b", 3)},
                    {"Empty", u""},
                    {"", u"no key"}});
}

TEST_F(TagReader, StartTagIsReadFromOffsetThirtyTwo) {
  TApeTag& tag = Read(Tag(2000, Item("A", "1") + Item("B", "2"), 2) + Audio(3000));
  EXPECT_TRUE(tag.TagAtStart);
  EXPECT_FALSE(tag.TagAtEnd);
  ExpectItems(tag, {{"A", u"1"}, {"B", u"2"}});
}

// Only 1000 takes the version 1.0 encoding, in which a value ends at its
// first zero byte; every other number takes that of version 2.0, in which a
// zero byte is part of the value, and reads as version 2.0 (or its
// thousandth above it).
TEST_F(TagReader, VersionFromTheBlock) {
  const std::string item = Item("Ab", std::string("\xC3\xA9\0b", 4));
  const std::u16string whole(u"\u00E9\0b", 3);
  struct Case {
    std::int32_t version;
    float read_as;
    std::u16string value;
  } cases[] = {
      {1000, 1.0f, u"\u00E9"}, {1500, 1.5f, whole}, {1001, 1.001f, whole}, {2000, 2.0f, whole}, {0, 2.0f, whole},
      {999, 2.0f, whole},     {-1, 2.0f, whole},  {INT32_MIN + 1000, 2.0f, whole},  // 1000 with the top bit set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    for (const std::string& bytes : {Audio(10) + item + Block(c.version, 32 + static_cast<std::int32_t>(item.size()),
                                                                1, 0),
                                     Audio(10) + Tag(c.version, item, 1)}) {
      TApeTag& tag = Read(bytes);
      EXPECT_EQ(tag.Version, c.read_as);
      ExpectItems(tag, {{"Ab", c.value}});
      tag_ = TApeTag();
    }
  }
  EXPECT_EQ(Read(Audio(10) + Block(2000, 32, 0, 0x80000000u)).Count(), 0);
}

// Damaged tags give what can be read of them, as mutagen and TagLib do, and
// say what is wrong; no byte outside the item area is ever part of an item.
TEST_F(TagReader, DamagedTagsGiveTheItemsBeforeTheDamage) {
  const std::string one = Item("Artist", "Abc");
  const std::string two = one + Item("Title", "Tt");
  const auto footer = [](const std::string& items, std::int32_t count) {
    return Block(2000, 32 + static_cast<std::int32_t>(items.size()), count, 0x80000000u);
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool exists;
    std::vector<Expected> items;
    std::string damage;
  } cases[] = {
      {"more items announced than stored", Audio(40) + two + footer(two, 3), true,
       {{"Artist", u"Abc"}, {"Title", u"Tt"}}, ""},
      {"huge count", Audio(40) + two + footer(two, 0x7FFFFFFF), true, {{"Artist", u"Abc"}, {"Title", u"Tt"}}, ""},
      {"negative count read as the unsigned number it is", Audio(40) + two + footer(two, -1), true,
       {{"Artist", u"Abc"}, {"Title", u"Tt"}}, ""},
      {"fewer announced than stored", Audio(40) + two + footer(two, 1), true, {{"Artist", u"Abc"}}, ""},
      {"key running into the footer", Audio(40) + one + std::string("\x01\0\0\0\0\0\0\0", 8) + "name_value" +
                                          Block(2000, 32 + 18 + 18, 2, 0x80000000u),
       true, {{"Artist", u"Abc"}}, "item 2 runs past the tag"},
      {"value running into the footer", Audio(40) + one + Item(100, 0, "Title", "T") + Block(2000, 32 + 18 + 15, 2, 0),
       true, {{"Artist", u"Abc"}}, "item 2 runs past the tag"},
      {"huge value size", Audio(40) + one + Item(0xFFFFFFFFu, 0, "A", "") + Block(2000, 32 + 18 + 10, 2, 0), true,
       {{"Artist", u"Abc"}}, "item 2 runs past the tag"},
      {"size and flags cut by the footer", Audio(40) + one + std::string("\x01\0\0", 3) + Block(2000, 32 + 18 + 3, 2, 0), true,
       {{"Artist", u"Abc"}}, "item 2 runs past the tag"},
      {"first item running past the tag", Audio(40) + Item(100, 0, "Title", "T") + Block(2000, 32 + 15, 1, 0),
       false, {}, "item 1 runs past the tag"},
      {"header as the end block", Audio(40) + Block(2000, 50, 1, 0xA0000000u), false, {},
       "its size reaches before the start of the file"},
      {"size reaching before the file", Audio(40) + Block(2000, 100000, 1, 0x80000000u), false, {},
       "its size reaches before the start of the file"},
      {"size below a footer's", Audio(40) + Block(2000, 31, 0, 0), false, {}, "its size is smaller than its footer"},
      {"no count for the items it holds", Audio(40) + one + footer(one, 0), false, {}, "its item count is 0"},
      {"header whose size misses its footer", Block(2000, 40, 1, 0xA0000000u) + one + footer(one, 1) + Audio(40),
       false, {}, "its size does not lead to its footer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TApeTag& tag = Read(c.bytes);
    EXPECT_EQ(tag.Exists, c.exists);
    ExpectItems(tag, c.items);
    EXPECT_EQ(tag.Damage, c.damage);
    tag_ = TApeTag();
  }
}

// Text that is not UTF-8 is Windows-1252: one character per byte, never one
// that swallows the bytes after it.  Binary values stay byte for byte.  A
// version 1.0 value is in the system's code page; where that is not UTF-8
// (Windows without the program's manifest), it is read through it.
TEST_F(TagReader, TextThatIsNotUtf8IsReadAsWindows1252) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"Caf\xe9 del Mar", u"Caf\u00e9 del Mar"},
      {"\xee" "ame", u"\u00eeame"},
      {"\x80\x81\x8d\x8f\x90\x9d\x9f\xa0\xff", u"\u20ac\u0081\u008d\u008f\u0090\u009d\u0178\u00a0\u00ff"},
      {"\xc3\xa9 stays UTF-8", u"\u00e9 stays UTF-8"},
      {"overlong \xc0\xaf", u"overlong \u00c0\u00af"},
      {"surrogate \xed\xa0\x80", u"surrogate \u00ed\u00a0\u20ac"},
      {"cut \xe2\x82", u"cut \u00e2\u201a"},
      {"past U+10FFFF \xf4\x90\x80\x80", u"past U+10FFFF \u00f4\u0090\u20ac\u20ac"},
  };
  for (std::int32_t version : {1000, 2000}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(test::HexOf(c.bytes) + " in version " + std::to_string(version));
      const std::string value = version == 1000 ? c.bytes + '\0' : c.bytes;
      const std::string items = Item("Title", value) + Item("Cover", c.bytes, 2);
      TApeTag& tag = Read(Audio(20) + Tag(version, items, 2));
      ASSERT_EQ(tag.Count(), 2);
      const bool code_page = version == 1000 && tag.env().CodePageToWide("\xc3\xa9") != u"\u00e9";
      EXPECT_EQ(tag.Items[0].Value, code_page ? tag.env().CodePageToWide(c.bytes) : c.text);
      EXPECT_EQ(tag.Items[1].Bytes, version == 2000 ? c.bytes : c.bytes.substr(0, c.bytes.find('\0')));
      tag_ = TApeTag();
    }
  }
}

// Keys that come out alike once written (a byte outside 0x20-0x7E as "_"),
// in any letter case, are one item: the last one read wins, at the place of
// the first, spelt as the first was.
TEST_F(TagReader, KeysAlikeOnceWrittenAreOneItem) {
  const std::string items = Item("nAme", "first") + Item("Artist", "A") + Item("name", "second") +
                            Item("NAME", "third") + Item("\xc3\x89t\xc3\xa9", "x") + Item("\xc3\xa9T\xc3\xa9", "y") +
                            Item("Cover", "\x01\x02", 2) + Item("cover", "\x03", 2) + Item("Art\x01ist", "1") +
                            Item("ART_IST", "2") + Item("Art\x7Fist", "3") + Item("Art ist", "4");
  TApeTag& tag = Read(Audio(20) + Tag(2000, items, 12));
  ExpectItems(tag, {{"nAme", u"third"},
                    {"Artist", u"A"},
                    {"\xc3\x89t\xc3\xa9", u"y"},
                    {"Cover", u"", false, true, "\x03"},
                    {"Art\x01ist", u"3"},
                    {"Art ist", u"4"}});
  // The operations by key find the merged items where they stand, after a
  // read into a tag that held others.
  for (const auto& [key, at] : std::vector<std::pair<std::string, std::int32_t>>{
           {"NAME", 0}, {"artist", 1}, {"\xc3\xa9T\xc3\xa9", 2}, {"cover", 3}, {"ART_IST", 4}, {"art IST", 5},
           {"Key", -1}}) {
    EXPECT_EQ(tag.IndexOf(key), at) << key;
  }
  tag.SetValue("name", TTagValue::AnsiText("given"));
  tag.SetValue("Album", TTagValue::AnsiText("new"));
  ASSERT_EQ(tag.Count(), 7);
  EXPECT_EQ(tag.Items[0].Value, u"given");
  EXPECT_EQ(tag.Items[6].Key, "Album");
  Read(Audio(20) + Tag(2000, Item("Album", "other") + Item("ALBUM", "last"), 2));
  EXPECT_EQ(tag.Count(), 1);
  EXPECT_EQ(tag.IndexOf("album"), 0);
  EXPECT_EQ(tag.IndexOf("Name"), -1);
}

TEST_F(TagReader, FileFailures) {
  TApeTag tag;
  const auto failure_of = [&](const std::string& path) -> std::string {
    try {
      tag.ReadFromFile(path);
    } catch (const EFailure& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(failure_of(dir_.File("missing.ape")), "File not found");
  EXPECT_EQ(failure_of(dir_.File("missing/x.ape")), "Invalid filename (the folder does not exist)");

  // A source that cannot be written is read all the same.
  const std::string read_only = dir_.ReadOnlyFile("ro.ape", Tag(2000, Item("A", "1"), 1));
  if (read_only.empty()) GTEST_SKIP() << "no file here is read-only to this user";
  EXPECT_EQ(failure_of(read_only), "");
  EXPECT_EQ(tag.Count(), 1);
}

TEST_F(TagReader, ReadsWhatTheWriterWrote) {
  TApeTag written;
  written.SetValue("Title", TTagValue::Text(u"\u65E5\u672C\u8A9E"));
  written.SetValue("Cover Art (Front)", StringToByteArray(std::string("\0\xFF\xC3(", 4)));
  written.SetValue("Year", TTagValue::AnsiText("2002"));
  written.Version = 2.0f;
  WriteAll(path_, Audio(2000));
  written.WriteToFile(path_);
  tag_.ReadFromFile(path_);
  ExpectItems(tag_, {{"Title", u"\u65E5\u672C\u8A9E"},
                     {"Cover Art (Front)", u"", false, true, std::string("\0\xFF\xC3(", 4)},
                     {"Year", u"2002"}});
  // Written again, the file comes out byte for byte.
  const std::string once = ReadAll(path_);
  tag_.WriteToFile(path_);
  EXPECT_EQ(ReadAll(path_), once);
}

// The reader takes items through a 64 KiB buffer and reads a larger value
// straight into its own memory, after the part the buffer held.
TEST_F(TagReader, ValuesAroundTheReadBufferAreReadWhole) {
  constexpr std::size_t kBuffer = 64 * 1024;
  for (std::size_t size : {kBuffer - 40, kBuffer - 1, kBuffer, kBuffer + 1, 2 * kBuffer + 7, std::size_t{200000}}) {
    for (std::size_t before : {std::size_t{0}, std::size_t{1000}, kBuffer - 30}) {
      SCOPED_TRACE(std::to_string(size) + " bytes after " + std::to_string(before));
      const std::string cover = Audio(size + 3).substr(3);  // another phase than the audio
      const std::string items = Item("Pad", Audio(before)) + Item("Cover Art (Front)", cover, 2) + Item("Title", "T");
      TApeTag& tag = Read(Audio(777) + Tag(2000, items, 3));
      ASSERT_EQ(tag.Count(), 3);
      EXPECT_TRUE(tag.Items[1].Bytes == cover) << "the value read differs from the one stored";
      EXPECT_EQ(tag.Items[2].Value, u"T");
      tag_ = TApeTag();
    }
  }
}

// A value taken partly from the buffer and partly by a refill: the refill
// reads up to the end of the item area and not past it, so that no byte
// after the area (the footer) is ever handed out.
TEST_F(TagReader, InputRefilledInsideAValueStopsAtTheEndOfTheItems) {
  constexpr std::size_t kBuffer = 64 * 1024;
  const std::string area = Audio(kBuffer + 1000);
  WriteAll(path_, area + std::string("abc\0def", 7));
  std::unique_ptr<File> file;
  ASSERT_TRUE(Env::Default()->OpenExisting(path_, FileAccess::kReadOnly, &file).ok());
  TTagInput input(*file, 0, static_cast<std::int64_t>(area.size()));
  EXPECT_EQ(input.ReadBytes(kBuffer - 5), area.substr(0, kBuffer - 5));
  EXPECT_EQ(input.ReadBytes(1005), area.substr(kBuffer - 5));
  EXPECT_EQ(input.Position(), static_cast<std::int64_t>(area.size()));
  EXPECT_EQ(input.Remaining(), 0);
  EXPECT_FALSE(input.SkipUntilZero());
  EXPECT_THROW(input.ReadUntilZero(), EInOutError);
}

TEST_F(TagReader, TenThousandItems) {
  std::string items;
  for (int i = 0; i < 10000; ++i) items += Item("Key" + std::to_string(i), "value " + std::to_string(i));
  // Every hundredth key once more, in capitals: one item each, the last value.
  for (int i = 0; i < 10000; i += 100) items += Item("KEY" + std::to_string(i), "again " + std::to_string(i));
  TApeTag& tag = Read(Audio(100) + Tag(2000, items, 10100));
  ASSERT_EQ(tag.Count(), 10000);
  EXPECT_EQ(tag.Items[9999].Key, "Key9999");
  EXPECT_EQ(tag.Items[9999].Value, u"value 9999");
  EXPECT_EQ(tag.Items[9900].Key, "Key9900");
  EXPECT_EQ(tag.Items[9900].Value, u"again 9900");
  for (int i = 0; i < 10000; i += 37) ASSERT_EQ(tag.IndexOf("key" + std::to_string(i)), i);
}

}  // namespace
}  // namespace zorbant
