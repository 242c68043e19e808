#include <gtest/gtest.h>

#include "TestFiles.h"
#include "apetag/ApeTag.h"

namespace zorbant {
namespace {

using test::Audio;
using test::Block;
using test::FileExists;
using test::Item;
using test::ReadAll;
using test::Tag;
using test::TempDir;
using test::WriteAll;

TTagValue Ansi(const std::string& s) { return TTagValue::AnsiText(s); }

TApeTag TagOf(float version, std::initializer_list<std::pair<std::string, std::string>> items) {
  TApeTag tag;
  for (const auto& [key, value] : items) tag.SetValue(key, Ansi(value));
  tag.Version = version;
  return tag;
}

const std::string kArtistV2 =
    Block(2000, 50, 1, 0xA0000000u) + Item("Artist", "Abc") + Block(2000, 50, 1, 0x80000000u);
const std::string kArtistV1 = Item("Artist", std::string("Abc\0", 4)) + Block(1000, 51, 1, 0);

std::string FailureOf(TApeTag& tag, const std::string& path);

class TagWriter : public ::testing::Test {
 protected:
  // Writes |tag| into a file that held |before|; gives what the file holds after.
  std::string Write(TApeTag& tag, const std::string& before) {
    WriteAll(path_, before);
    tag.WriteToFile(path_);
    EXPECT_FALSE(FileExists(path_ + ".old"));
    return ReadAll(path_);
  }

  TempDir dir_;
  std::string path_ = dir_.File("song.mpc");
};

TEST_F(TagWriter, AppendsTheExactBytes) {
  const std::string audio = Audio(1000);
  TApeTag v2 = TagOf(2.0f, {{"Artist", "Abc"}});
  EXPECT_EQ(Write(v2, audio), audio + kArtistV2);
  EXPECT_EQ(kArtistV2.size(), 82u);
  TApeTag v1 = TagOf(1.0f, {{"Artist", "Abc"}});
  EXPECT_EQ(Write(v1, audio), audio + kArtistV1);
  EXPECT_EQ(kArtistV1.size(), 51u);
}

TEST_F(TagWriter, ReplacesTheTagAtTheEnd) {
  const std::string audio = Audio(1000);
  const std::string long_v2 =
      Tag(2000, Item("Title", std::string(500, 't')) + Item("Artist", "Someone else"), 2);
  const std::string long_v1 = Tag(1000, Item("Comment", std::string(300, 'c') + '\0'), 1);
  struct Case {
    float version;
    std::string old_tag, expected_tag;
  } cases[] = {
      {2.0f, kArtistV2, kArtistV2},  // a second write changes nothing
      {1.0f, kArtistV1, kArtistV1},
      {1.0f, kArtistV2, kArtistV1},  // from the old tag's header on
      {2.0f, kArtistV1, kArtistV2},  // from the old tag's first item on
      {2.0f, long_v2, kArtistV2},    // the rest of a longer tag goes
      {1.0f, long_v1, kArtistV1},
      // A footer is a footer whatever its flags and reserved bytes say, as
      // other readers take it.
      {2.0f, Block(2000, 50, 1, 0xA0000000u) + Item("Artist", "Old") + Block(2000, 50, 1, 0xA0000000u), kArtistV2},
      {2.0f, kArtistV1.substr(0, kArtistV1.size() - 8) + "reserved", kArtistV2},
      {1.0f, kArtistV2.substr(0, kArtistV2.size() - 1) + "\xFF", kArtistV1},
      // A header that is no tag block stays: the tag is the items and the footer.
      {1.0f, "APETAGEY" + kArtistV2.substr(8), "APETAGEY" + kArtistV2.substr(8, 24) + kArtistV1},
      {2.0f, Block(2000, 32, 0, 0xA0000000u), kArtistV2},
  };
  for (const Case& c : cases) {
    TApeTag tag = TagOf(c.version, {{"Artist", "Abc"}});
    EXPECT_EQ(Write(tag, audio + c.old_tag), audio + c.expected_tag);
  }
}

TEST_F(TagWriter, SmallFilesAndLookalikeBlocksGetTheTagAfterTheirLastByte) {
  std::string lookalike = Block(2000, 50, 1, 0x80000000u);
  lookalike[7] = 'Y';  // "APETAGEY"
  for (const std::string& before : {std::string(), Audio(31), Audio(100) + lookalike}) {
    TApeTag tag = TagOf(2.0f, {{"Artist", "Abc"}});
    EXPECT_EQ(Write(tag, before), before + kArtistV2);
  }
}

TEST_F(TagWriter, ItemsWithoutValueAreLeftOut) {
  TApeTag tag = TagOf(2.0f, {{"Aa", "x"}, {"Bb", ""}, {"Cc", "y"}});
  const std::string items = Item("Aa", "x") + Item("Cc", "y");
  EXPECT_EQ(Write(tag, "audio"), "audio" + Tag(2000, items, 2));
  EXPECT_EQ(tag.Count(), 3);

  TApeTag empty_v2 = TagOf(2.0f, {{"Year", ""}});
  EXPECT_EQ(Write(empty_v2, ""), Block(2000, 32, 0, 0xA0000000u) + Block(2000, 32, 0, 0x80000000u));
  TApeTag empty_v1 = TagOf(1.0f, {});
  EXPECT_EQ(Write(empty_v1, ""), Block(1000, 32, 0, 0));
}

TEST_F(TagWriter, KeysKeepTheirPrintableBytesInBothVersions) {
  std::string printable;  // every byte from 0x20 to 0x7E
  for (char c = 0x20; c <= 0x7E; ++c) printable.push_back(c);
  const std::pair<std::string, std::string> keys[] = {
      {"Album Artist", "Album Artist"},
      {"Cover Art (Front)", "Cover Art (Front)"},
      {"Track 12", "Track 12"},
      {"Disc/Set", "Disc/Set"},
      {"CDDB Disc ID", "CDDB Disc ID"},
      {printable, printable},
      // Control bytes, DEL and every byte with the high bit.
      {"Caf\xE9", "Caf_"},
      {std::string("\x01\x1F\x7F\x80\xFF\x0A\x09", 7) + "Key", "_______Key"},
  };
  for (const auto& [key, stored] : keys) {
    SCOPED_TRACE(test::HexOf(key));
    TApeTag v2 = TagOf(2.0f, {{key, "v"}});
    EXPECT_EQ(Write(v2, ""), Tag(2000, Item(stored, "v"), 1));
    EXPECT_EQ(v2.GetKey(0), key);
    TApeTag v1 = TagOf(1.0f, {{key, "v"}});
    EXPECT_EQ(Write(v1, ""), Tag(1000, Item(stored, std::string("v\0", 2)), 1));
    EXPECT_EQ(v1.GetKey(0), key);
  }
}

// Keys that make readers refuse the whole tag, and their nearest neighbours
// that are fine.
TEST_F(TagWriter, ItemsWhoseKeyBreaksTheTagAreLeftOut) {
  const std::string refused[] = {"", "A", "\xE9", std::string(256, 'k'), "ID3", "id3", "Id3", "TAG", "tag",
                                 "Tag", "OggS", "OGGS", "oggs", "MP+", "mp+", "Mp+"};
  const std::string kept[] = {"Ab", "\xE9\xE9", std::string(255, 'k'), "ID", "ID3v1", "TA", "TAGS", "Ogg",
                              "OggSs", "MP", "MP+ ", "Mp3"};
  for (float version : {1.0f, 2.0f}) {
    SCOPED_TRACE(version);
    const bool v1 = version == 1.0f;
    TApeTag tag;
    tag.Version = version;
    std::string items;
    std::int32_t written = 0;
    for (std::size_t i = 0; i < std::size(kept); ++i) {
      // Each refused key between two kept ones: nothing else goes with it.
      tag.AddItem(refused[i], Ansi("refused " + std::to_string(i)));
      tag.AddItem(kept[i], Ansi("kept " + std::to_string(i)));
      const std::string value = "kept " + std::to_string(i);
      items += Item(KeyAsWritten(kept[i]), v1 ? value + '\0' : value);
      ++written;
    }
    for (std::size_t i = std::size(kept); i < std::size(refused); ++i) tag.AddItem(refused[i], Ansi("refused"));
    const std::int32_t count = tag.Count();
    const std::string expected = Tag(v1 ? 1000 : 2000, items, written);
    EXPECT_EQ(Write(tag, ""), expected);
    EXPECT_EQ(tag.ToBytes(), expected);  // the tag on standard output
    // The tag in memory keeps what it was given.
    ASSERT_EQ(tag.Count(), count);
    for (const TApeTagItem& item : tag.Items) {
      EXPECT_EQ(IsLeftOut(item), item.Value.rfind(u"refused", 0) == 0) << test::HexOf(item.Key);
    }
  }
  // An item without a value is no item left out: nothing was asked for.
  TApeTagItem empty;
  empty.Key = "A";
  EXPECT_FALSE(IsLeftOut(empty));
}

TEST_F(TagWriter, ValueEncodingAndFlagsByVersion) {
  std::string every_byte;
  for (int b = 255; b >= 0; --b) every_byte.push_back(static_cast<char>(b));
  TApeTag tag;
  tag.SetValue("Artist", TTagValue::Text(u"Bj\u00F6rk \U0001F600"));
  tag.SetValue("Cover", StringToByteArray(every_byte));
  tag.Items[1].ReadOnly = true;
  // External links keep their kind, read-only or not.
  tag.SetValue("Related", Ansi("http://example.org/"));
  tag.SetValue("Source", Ansi("file:///x"));
  tag.Items[2].Locator = tag.Items[3].Locator = tag.Items[3].ReadOnly = true;
  tag.Version = 2.0f;
  EXPECT_EQ(Write(tag, ""), Tag(2000,
                                Item("Artist", "Bj\xC3\xB6rk \xF0\x9F\x98\x80") +
                                    Item("Cover", every_byte, 3) + Item("Related", "http://example.org/", 4) +
                                    Item("Source", "file:///x", 5),
                                4));

  // Version 1.0 writes every item as text with a zero byte after it, flags 0.
  TApeTag v1;
  v1.SetValue("Cover", StringToByteArray("\x89PNG"));
  v1.Items[0].ReadOnly = true;
  v1.SetValue("Related", Ansi("http://example.org/"));
  v1.Items[1].Locator = true;
  v1.Version = 1.0f;
  EXPECT_EQ(Write(v1, ""), Tag(1000, Item("Cover", std::string("\x89PNG\0", 5), 0) +
                                         Item("Related", std::string("http://example.org/\0", 20), 0),
                               2));
}

// A TagSize that its 32-bit field cannot hold would read back as no tag, and
// the next write would add a second tag: such a tag is refused before the
// file changes.
TEST_F(TagWriter, TagTooLargeForItsSizeFieldIsRefusedBeforeAnyChange) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "2 GiB of values do not fit in this process";
  const std::string before = Audio(100) + kArtistV2;
  TApeTag tag;
  tag.SetVersionNumber(2);
  // Two items of 8 + 6 + 1 bytes and their values, and the footer: one byte
  // more than the field holds.
  const std::size_t value = (static_cast<std::size_t>(INT32_MAX) + 1 - 32) / 2 - 15;
  for (const char* key : {"FrontA", "BackAB"}) {
    TApeTagItem& item = tag.Items.emplace_back();
    item.Key = key;
    item.Binary = true;
    item.Bytes.assign(value, key[0]);
  }
  WriteAll(path_, before);
  EXPECT_EQ(FailureOf(tag, path_),
            "The APE tag is too large (its size would be 2147483648 bytes; at most 2147483647 fit)");
  EXPECT_EQ(ReadAll(path_), before);
  EXPECT_THROW(tag.ToBytes(), EFailure);
}

TEST_F(TagWriter, UnsetVersionWritesVersionOne) {
  TApeTag tag = TagOf(0.0f, {{"Artist", "Abc"}});
  EXPECT_EQ(Write(tag, "x"), "x" + kArtistV1);
  EXPECT_EQ(tag.Version, 1.0f);
  EXPECT_TRUE(tag.TagAtEnd);
}

TEST_F(TagWriter, TagAtStartRewritesThroughACopy) {
  const std::string audio = Audio(1000);
  const std::string old_start = Tag(2000, Item("Old", "start tag"), 1);
  const std::string old_end = Tag(2000, Item("Old", "end tag, longer"), 1);
  struct Case {
    bool at_start;
    float version;
    std::string before, after;
  } cases[] = {
      {true, 2.0f, audio, kArtistV2 + audio + kArtistV2},
      {true, 2.0f, old_start + audio + old_end, kArtistV2 + audio + kArtistV2},
      // A leading tag goes when none is wanted there.
      {false, 2.0f, kArtistV2 + audio, audio + kArtistV2},
      {false, 1.0f, old_start + audio + old_end, audio + kArtistV1},
      // A version 1.0 tag has no header, so it is never put at the start.
      {true, 1.0f, old_start + audio, audio + kArtistV1},
      {true, 1.0f, audio, audio + kArtistV1},
  };
  for (const Case& c : cases) {
    TApeTag tag = TagOf(c.version, {{"Artist", "Abc"}});
    tag.TagAtStart = c.at_start;
    EXPECT_EQ(Write(tag, c.before), c.after);
    EXPECT_EQ(tag.TagAtStart, c.at_start);
  }
}

// An encoder that wrote nothing leaves a file that is the tag alone after
// the first write: it begins with a tag that ends exactly at its end.
TEST_F(TagWriter, FileThatIsNothingButATagIsTaggedAgain) {
  TApeTag tag = TagOf(2.0f, {{"Artist", "Abc"}});
  EXPECT_EQ(Write(tag, ""), kArtistV2);
  EXPECT_EQ(Write(tag, kArtistV2), kArtistV2);
  TApeTag other = TagOf(2.0f, {{"Title", "T"}});
  EXPECT_EQ(Write(other, kArtistV2), other.ToBytes());
  TApeTag at_start = TagOf(2.0f, {{"Artist", "Abc"}});
  at_start.TagAtStart = true;
  // With no audio the tag at the start is also the one at the end.
  EXPECT_EQ(Write(at_start, kArtistV2), kArtistV2);
  EXPECT_EQ(Write(at_start, kArtistV2 + kArtistV2), kArtistV2 + kArtistV2);
}

TEST_F(TagWriter, RewriteCopiesMoreThanOneBuffer) {
  const std::string audio = Audio(5 * 1024 + 17);
  TApeTag tag = TagOf(2.0f, {{"Artist", "Abc"}});
  EXPECT_EQ(Write(tag, kArtistV2 + audio), audio + kArtistV2);
}

std::string FailureOf(TApeTag& tag, const std::string& path) {
  try {
    tag.WriteToFile(path);
  } catch (const EFailure& e) {
    return e.what();
  }
  return "";
}

TEST_F(TagWriter, FailuresLeaveTheFilesAlone) {
  TApeTag tag = TagOf(2.0f, {{"Artist", "Abc"}});
  EXPECT_EQ(FailureOf(tag, dir_.File("missing.mpc")), "File not found");
  EXPECT_FALSE(FileExists(dir_.File("missing.mpc")));
  EXPECT_EQ(FailureOf(tag, dir_.File("no/such/folder.mpc")), "Invalid filename (the folder does not exist)");

  const std::string read_only = dir_.ReadOnlyFile("ro.mpc", "audio");
  if (read_only.empty()) GTEST_SKIP() << "no file here is read-only to this user";
  EXPECT_EQ(FailureOf(tag, read_only), "File access denied");
  EXPECT_EQ(ReadAll(read_only), "audio");
}

TEST_F(TagWriter, AnExistingCopyIsNeverReplaced) {
  const std::string before = kArtistV2 + Audio(100);
  WriteAll(path_, before);
  WriteAll(path_ + ".old", "the user's own file");
  TApeTag tag = TagOf(2.0f, {{"Artist", "Abc"}});
  EXPECT_EQ(FailureOf(tag, path_), "Cannot rewrite " + path_ + ": " + path_ + ".old already exists");
  EXPECT_EQ(ReadAll(path_), before);
  EXPECT_EQ(ReadAll(path_ + ".old"), "the user's own file");
}

// Blocks that the reader would not take for a tag are no tag to the writer
// either: their bytes stay, and the new tag follows them.  Each of these once
// cost audio or grew the file by gigabytes.
TEST_F(TagWriter, BlocksTheReaderWouldNotTakeStayAndTheTagFollowsThem) {
  const std::string audio = Audio(70000);
  const std::string item = Item("Artist", "Abc");
  struct Case {
    const char* what;
    std::string before;
  } cases[] = {
      {"header whose size runs past the end", Block(2000, 1 << 30, 1, 0xA0000000u) + Audio(500)},
      {"header whose size falls short of its footer",
       Block(2000, 40, 1, 0xA0000000u) + item + Block(2000, 50, 1, 0x80000000u) + Audio(500)},
      {"header without its footer", Block(2000, 50, 1, 0xA0000000u) + item + Audio(500)},
      {"footer reaching before the start", Audio(10) + Block(2000, 1000, 0, 0x80000000u)},
      {"fake footer whose size reaches into the audio", audio + Block(2000, 60000, 1, 0)},
      {"footer whose size has its top bit set", audio + Block(2000, -60000, 1, 0)},
      {"footer smaller than itself", audio + Block(2000, 31, 0, 0)},
      {"footer whose header would begin before the start", Audio(20) + item + Block(2000, 50, 1, 0x80000000u)},
      {"footer reaching into silence", std::string(2006, '\0') + Block(2000, 1000, 1, 0x80000000u)},
      {"footer reaching into audio that reads as an item",
       audio + Item(4, 0, "\x81\x82", "\x83\x84\x85\x86") + Audio(30) + Block(2000, 32 + 15 + 30, 1, 0)},
      {"footer whose first key is one letter", audio + Item("A", "Abc") + Block(2000, 45, 1, 0)},
      {"footer that counts no items but holds some", audio + item + Block(2000, 50, 0, 0)},
      {"footer whose first item runs past it", audio + Item(1000, 0, "Artist", "Abc") + Block(2000, 50, 1, 0)},
  };
  for (const Case& c : cases) {
    for (bool at_start : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (at_start ? ", tag at the start asked for" : ""));
      TApeTag tag = TagOf(2.0f, {{"Artist", "Abc"}});
      tag.TagAtStart = at_start;
      EXPECT_EQ(Write(tag, c.before), (at_start ? kArtistV2 : "") + c.before + kArtistV2);
    }
  }
}

// A 128-byte ID3v1 tag stays the file's last bytes, and a Lyrics3v2 block
// before it stays right before it: the APE tag goes in front of both.
TEST_F(TagWriter, AnId3v1TagStaysLast) {
  const std::string audio = Audio(3000);
  const std::string id3 = "TAG" + std::string(124, 'x') + "\x11";
  const std::string old_tag = Tag(2000, Item("Old", "a longer old value"), 1);
  const std::string v1_tag = Item("Old", std::string("v\0", 2)) + Block(1000, 46, 1, 0);
  const std::string lyrics_block = "LYRICSBEGININD0000210";  // 21 bytes, as its size says
  const std::string lyrics_v2 = lyrics_block + "000021" + "LYRICS200";
  struct Case {
    std::string before, after;
  } cases[] = {
      {audio + id3, audio + kArtistV2 + id3},
      {audio + old_tag + id3, audio + kArtistV2 + id3},
      {audio + v1_tag + id3, audio + kArtistV2 + id3},
      {audio + old_tag + lyrics_v2 + id3, audio + kArtistV2 + lyrics_v2 + id3},
      {audio + lyrics_v2 + id3, audio + kArtistV2 + lyrics_v2 + id3},
      {id3, kArtistV2 + id3},
      {old_tag + id3, kArtistV2 + id3},
      // A tag that ends the file is the tag, even with "TAG" 128 bytes
      // before the end inside it.
      {audio + Tag(2000, Item("Comment", "TAG" + std::string(93, 'c')), 1), audio + kArtistV2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::HexOf(c.before.substr(c.before.size() > 200 ? c.before.size() - 200 : 0)));
    TApeTag tag = TagOf(2.0f, {{"Artist", "Abc"}});
    EXPECT_EQ(Write(tag, c.before), c.after);
    tag.TagAtStart = true;
    EXPECT_EQ(Write(tag, c.before), kArtistV2 + c.after);
  }
}

// Large binary values go into the file from their items, in pieces of their
// own: the bytes are those of the published layout all the same.
TEST_F(TagWriter, LargeValuesAreWrittenFromTheirItems) {
  constexpr std::size_t kFromItem = 64 * 1024;
  for (std::size_t size : {kFromItem - 1, kFromItem, kFromItem + 1, 3 * kFromItem + 5}) {
    for (bool at_start : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (at_start ? " at both ends" : ""));
      const std::string cover = Audio(size + 1).substr(1);
      TApeTag tag;
      tag.SetValue("Artist", Ansi("A"));
      tag.SetValue("Cover Art (Front)", StringToByteArray(cover));
      tag.SetValue("Back", StringToByteArray(cover.substr(0, size / 2)));
      tag.Items.back().ReadOnly = true;
      tag.SetValue("Title", Ansi("T"));
      tag.SetVersionNumber(2);
      tag.TagAtStart = at_start;
      const std::string bytes = Tag(2000,
                                    Item("Artist", "A") + Item("Cover Art (Front)", cover, 2) +
                                        Item("Back", cover.substr(0, size / 2), 3) + Item("Title", "T"),
                                    4);
      EXPECT_TRUE(tag.ToBytes() == bytes);
      const std::string audio = Audio(1000);
      EXPECT_TRUE(Write(tag, audio) == (at_start ? bytes : "") + audio + bytes);
    }
  }
}

TEST(TagBytes, AreWhatAnEmptyFileReceives) {
  TempDir dir;
  const std::string path = dir.File("empty");
  for (float version : {0.0f, 1.0f, 2.0f}) {
    TApeTag tag = TagOf(version, {{"Artist", "Abc"}, {"Title", "T"}});
    WriteAll(path, "");
    TApeTag copy = tag;
    copy.WriteToFile(path);
    EXPECT_EQ(tag.ToBytes(), ReadAll(path));
  }
}

}  // namespace
}  // namespace zorbant
