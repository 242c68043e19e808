#include <gtest/gtest.h>

#include <random>

#include "apetag/ApeTag.h"

namespace zorbant {
namespace {

TTagValue Ansi(const std::string& s) { return TTagValue::AnsiText(s); }

// Converts through the tag's own environment, the one its stored text went through.
std::u16string TextOf(const TApeTag& tag, const std::string& key) {
  TTagValue value;
  tag.GetValue(key, value);
  return value.ToWide(tag.env());
}

TEST(TagModel, NewTagIsEmpty) {
  TApeTag tag;
  EXPECT_EQ(tag.Count(), 0);
  EXPECT_EQ(tag.Version, 0.0f);
  EXPECT_FALSE(tag.TagAtStart || tag.TagAtEnd || tag.Exists);
  TTagValue value;
  tag.GetValue("Artist", value);
  EXPECT_TRUE(value.IsEmpty());
}

TEST(TagModel, KeysMatchWithoutRegardToAsciiCase) {
  TApeTag tag;
  tag.SetValue("Artist", Ansi("A"));
  tag.SetValue("ARTIST", Ansi("B"));
  ASSERT_EQ(tag.Count(), 1);
  EXPECT_EQ(tag.GetKey(0), "Artist");
  EXPECT_EQ(TextOf(tag, "artist"), u"B");

  // An empty key matches only an empty key.
  EXPECT_EQ(tag.IndexOf(""), -1);
  tag.SetValue("", Ansi("x"));
  EXPECT_EQ(tag.IndexOf(""), 1);
  EXPECT_EQ(tag.IndexOf("Artis"), -1);
}

// A key goes into a file with every byte outside 0x20-0x7E as "_": keys that
// come out the same there, in any letter case, are one item, wherever they
// come from.  The first one's spelling stays, with the last value.
TEST(TagModel, KeysAlikeOnceWrittenAreOneKey) {
  TApeTag tag;
  tag.SetValue("T\xC3\xAFtle", Ansi("A"));  // "Tïtle"
  tag.SetValue("T\xC3\xA4tle", Ansi("B"));  // "Tätle"
  tag.SetValue("t__TLE", Ansi("C"));
  tag.SetValue("Art\x01ist", Ansi("1"));
  tag.SetValue("ART_IST", Ansi("2"));
  tag.SetValue("\xC3\xA9", Ansi("lower"));  // "é" and "É": two bytes each
  tag.SetValue("\xC3\x89", Ansi("upper"));
  ASSERT_EQ(tag.Count(), 3);
  EXPECT_EQ(tag.GetKey(0), "T\xC3\xAFtle");
  EXPECT_EQ(TextOf(tag, "T__tle"), u"C");
  EXPECT_EQ(tag.GetKey(1), "Art\x01ist");
  EXPECT_EQ(TextOf(tag, "art\xFFist"), u"2");
  EXPECT_EQ(tag.GetKey(2), "\xC3\xA9");
  EXPECT_EQ(TextOf(tag, "__"), u"upper");
  // The length stays: one byte is one byte of the written key.
  EXPECT_EQ(tag.IndexOf("T_tle"), -1);
  EXPECT_EQ(tag.IndexOf("_"), -1);
  EXPECT_FALSE(KeysMatch("Art\x01ist", "Artist"));
}

// Every letter of both ranges, and the bytes right next to them, which
// differ by the same 0x20 but are no letters.
TEST(TagModel, CaseFoldingTakesEveryLetterAndNothingBeside) {
  for (char lower = 'a'; lower <= 'z'; ++lower) {
    const char upper = static_cast<char>(lower - 'a' + 'A');
    SCOPED_TRACE(std::string(1, upper) + lower);
    TApeTag tag;
    tag.SetValue(std::string("Si") + lower + "e", Ansi("1"));
    tag.SetValue(std::string("SI") + upper + "E", Ansi("2"));
    EXPECT_EQ(tag.Count(), 1);
    EXPECT_EQ(tag.IndexOf(std::string(1, upper)), -1);
    tag.AddItem(std::string(1, lower), Ansi("x"));
    EXPECT_EQ(tag.IndexOf(std::string(1, upper)), 1);
    EXPECT_TRUE(KeysMatch(std::string(1, upper), std::string(1, lower)));
  }
  for (const auto& [a, b] : {std::pair{'@', '`'}, std::pair{'[', '{'}, std::pair{'\\', '|'}, std::pair{']', '}'},
                             std::pair{'^', '~'}}) {
    SCOPED_TRACE(std::string(1, a) + b);
    TApeTag tag;
    tag.SetValue(std::string("K") + a, Ansi("1"));
    tag.SetValue(std::string("K") + b, Ansi("2"));
    EXPECT_EQ(tag.Count(), 2);
    EXPECT_FALSE(KeysMatch(std::string(1, a), std::string(1, b)));
  }
}

// The operations by key find items through an index; whatever the order of
// the calls, and items appended, cut or re-keyed in between, they act on the
// item that a search from the first item finds.
TEST(TagModel, KeyedOperationsActOnTheFirstMatchLikeASearchFromTheStart) {
  const std::vector<std::string> keys{"Title", "TITLE", "title", "T\x01tle", "T_TLE", "Artist", "ARTIST", "A",
                                      "a", "", "\xC3\xA9", "\xC3\x89", "__", "Key"};
  struct Plain {
    std::string key;
    std::u16string value;
    bool read_only;
  };
  const auto search = [](const std::vector<Plain>& items, const std::string& key) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (KeysMatch(items[i].key, key)) return static_cast<std::int32_t>(i);
    }
    return -1;
  };
  std::mt19937 random(20240601);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  TApeTag tag;
  std::vector<Plain> expected;
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    const std::string& key = keys[pick(keys.size())];
    const std::u16string value = u"v" + std::u16string(1, static_cast<char16_t>(u'a' + step % 26));
    switch (pick(8)) {
      case 0:
      case 1:
      case 2: {
        tag.SetValue(key, TTagValue::Text(value));
        const std::int32_t at = search(expected, key);
        if (at < 0) {
          expected.push_back({key, value, false});
        } else if (!expected[static_cast<std::size_t>(at)].read_only) {
          expected[static_cast<std::size_t>(at)].value = value;
        }
        break;
      }
      case 3:
        tag.AddItem(key, TTagValue::Text(value));
        expected.push_back({key, value, false});
        break;
      case 4:
        if (!expected.empty()) {
          const std::size_t at = pick(expected.size());
          tag.SetKey(static_cast<std::int32_t>(at), key);
          expected[at].key = key;
        }
        break;
      case 5: {
        TApeTagItem& item = tag.Items.emplace_back();
        item.Key = key;
        item.Value = value;
        item.ReadOnly = true;
        expected.push_back({key, value, true});
        break;
      }
      case 6:
        if (!expected.empty()) {
          const std::size_t keep = pick(expected.size());
          tag.Items.resize(keep);
          expected.resize(keep);
        }
        break;
      case 7:
        if (pick(20) == 0) {
          tag.Clear();
          expected.clear();
        } else {
          tag = TApeTag(tag);  // a copy keeps finding what the original found
        }
        break;
    }
    ASSERT_EQ(tag.Count(), static_cast<std::int32_t>(expected.size()));
    for (const std::string& probe : keys) ASSERT_EQ(tag.IndexOf(probe), search(expected, probe)) << probe;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(tag.Items[i].Key, expected[i].key);
      ASSERT_EQ(tag.Items[i].Value, expected[i].value);
    }
  }
}

// Past every size the index grows through, set by key, appended directly
// and set again in another letter case: each key has its one item, where it
// was first set.
TEST(TagModel, ThousandsOfKeysKeepTheirPlaces) {
  constexpr int kKeys = 5000;
  TApeTag tag;
  for (int i = 0; i < kKeys; ++i) {
    const std::string key = "Key" + std::to_string(i);
    if (i % 3 == 0) {
      tag.Items.emplace_back().Key = key;  // found once looked for
    } else {
      tag.SetValue(key, Ansi("first"));
    }
  }
  ASSERT_EQ(tag.Count(), kKeys);
  for (int i = kKeys - 1; i >= 0; --i) tag.SetValue("KEY" + std::to_string(i), Ansi(std::to_string(i)));
  ASSERT_EQ(tag.Count(), kKeys);
  for (int i = 0; i < kKeys; ++i) {
    ASSERT_EQ(tag.Items[i].Key, "Key" + std::to_string(i));
    ASSERT_EQ(tag.Items[i].Value, tag.env().CodePageToWide(std::to_string(i)));
    ASSERT_EQ(tag.IndexOf("kEy" + std::to_string(i)), i);
  }
  EXPECT_EQ(tag.IndexOf("Key" + std::to_string(kKeys)), -1);
  EXPECT_EQ(tag.IndexOf("Key"), -1);
}

// SetValue finds the item in spite of the case, but neither changes it nor adds a second one
// beside it.
TEST(TagModel, ReadOnlyItemIsLeftAlone) {
  TApeTag tag;
  tag.AddItem("Cover", StringToByteArray("\x01\x02"));
  tag.Items[0].ReadOnly = true;
  tag.SetValue("cover", Ansi("text"));
  ASSERT_EQ(tag.Count(), 1);
  EXPECT_TRUE(tag.Items[0].Binary);
  EXPECT_EQ(tag.Items[0].Bytes, "\x01\x02");
}

// Duplicates are allowed in the list, but a lookup stops at the lowest index, so the second item
// can be reached only through Items.
TEST(TagModel, AddItemAddsDuplicatesAndKeyedOperationsTakeTheFirst) {
  TApeTag tag;
  tag.AddItem("Title", Ansi("one"));
  tag.AddItem("TITLE", Ansi("two"));
  ASSERT_EQ(tag.Count(), 2);
  EXPECT_EQ(TextOf(tag, "title"), u"one");
  tag.SetValue("Title", Ansi("three"));
  EXPECT_EQ(tag.Items[0].Value, u"three");
  EXPECT_EQ(tag.Items[1].Value, u"two");
}

// Setting an empty text does not delete the item. It does turn a binary item into a text one, and
// HasValue() then reports false.
TEST(TagModel, EmptyValueKeepsTheItem) {
  TApeTag tag;
  tag.SetValue("Year", StringToByteArray("bytes"));
  tag.SetValue("Year", Ansi(""));
  ASSERT_EQ(tag.Count(), 1);
  EXPECT_FALSE(tag.Items[0].Binary);
  EXPECT_TRUE(tag.Items[0].Value.empty());
  EXPECT_FALSE(tag.Items[0].HasValue());
}

TEST(TagModel, EightBitTextGoesThroughTheCodePage) {
  TApeTag tag;
  tag.SetValue("Artist", Ansi("Bj\xC3\xB6rk"));
  // The expected text comes from the same conversion, so the test holds under any code page.
  EXPECT_EQ(tag.Items[0].Value, tag.env().CodePageToWide("Bj\xC3\xB6rk"));
  tag.SetValue("Artist", TTagValue::Text(u"\u65E5\u672C"));
  EXPECT_EQ(tag.Items[0].Value, u"\u65E5\u672C");
  tag.SetValue("Artist", TTagValue());
  EXPECT_EQ(tag.Items[0].Value, u"");
}

// The same stored bytes are read under four versions. Changing Version leaves the item binary and
// affects only what GetItemValue returns: text up to 1.0, the bytes themselves above it.
TEST(TagModel, BinaryValueIsBytesAboveVersionOneAndTextOtherwise) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  TApeTag tag;
  tag.SetValue("Cover Art (Front)", StringToByteArray(every_byte));
  ASSERT_TRUE(tag.Items[0].Binary);

  for (float version : {0.0f, 1.0f}) {
    tag.Version = version;
    // Starts out filled, to show that the old content is replaced.
    TTagValue value = TTagValue::AnsiText("old");
    tag.GetItemValue(0, value);
    EXPECT_FALSE(value.IsByteArray());
    EXPECT_EQ(value.ToWide(tag.env()), tag.env().CodePageToWide(every_byte));
  }
  for (float version : {1.5f, 2.0f}) {
    tag.Version = version;
    TTagValue value;
    tag.GetItemValue(0, value);
    ASSERT_TRUE(value.IsByteArray());
    // Every byte survives, whatever the code page makes of it.
    EXPECT_EQ(ByteArrayToString(value), every_byte);
  }

  // Text over a binary item must also drop the old bytes, or the item would hold both kinds of
  // value.
  tag.SetValue("Cover Art (Front)", Ansi("text"));
  EXPECT_FALSE(tag.Items[0].Binary);
  EXPECT_TRUE(tag.Items[0].Bytes.empty());
}

// A value given through the model is text or bytes: an item read as an
// external link is a link no more, unless it is read-only.
TEST(TagModel, ValueSetOnALinkMakesItPlain) {
  TApeTag tag;
  tag.AddItem("Related", Ansi("http://a"));
  tag.AddItem("Locked", Ansi("http://b"));
  for (TApeTagItem& item : tag.Items) item.Locator = true;
  tag.Items[1].ReadOnly = true;
  tag.SetValue("related", Ansi("http://c"));
  tag.SetValue("locked", Ansi("http://d"));
  EXPECT_FALSE(tag.Items[0].Locator);
  EXPECT_EQ(tag.Items[0].Value, u"http://c");
  EXPECT_TRUE(tag.Items[1].Locator);
  EXPECT_EQ(tag.Items[1].Value, u"http://b");
}

TEST(TagModel, ByteArrayHelpers) {
  EXPECT_EQ(StringToByteArray("").ByteCount(), 0u);
  const TTagValue a5 = StringToByteArray("A5");
  ASSERT_EQ(a5.ByteCount(), 2u);
  EXPECT_EQ(a5[0], 0x41);
  EXPECT_EQ(a5[1], 0x35);
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  const TTagValue all = StringToByteArray(every_byte);
  // Bytes from 0x80 up must come back as 128 to 255, not as negative numbers.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(all[b], b);
  EXPECT_EQ(ByteArrayToString(all), every_byte);
}

// Any other number is ignored without an error, and the version set before stays.
TEST(TagModel, SetVersionNumberTakesOneOrTwoOnly) {
  TApeTag tag;
  tag.SetVersionNumber(1);
  EXPECT_EQ(tag.Version, 1.0f);
  tag.SetVersionNumber(0);
  EXPECT_EQ(tag.Version, 1.0f);
  tag.SetVersionNumber(2);
  EXPECT_EQ(tag.Version, 2.0f);
  tag.SetVersionNumber(3);
  EXPECT_EQ(tag.Version, 2.0f);
}

// Clear() drops the items, the version and Exists, but not the two placement flags. The reader
// tests expect the same after reading a file that has no tag.
TEST(TagModel, ClearKeepsPlacement) {
  TApeTag tag;
  tag.SetValue("a", Ansi("b"));
  tag.TagAtStart = tag.TagAtEnd = tag.Exists = true;
  tag.Version = 2.0f;
  tag.Clear();
  EXPECT_EQ(tag.Count(), 0);
  EXPECT_EQ(tag.Version, 0.0f);
  EXPECT_FALSE(tag.Exists);
  EXPECT_TRUE(tag.TagAtStart && tag.TagAtEnd);
}

}  // namespace
}  // namespace zorbant
