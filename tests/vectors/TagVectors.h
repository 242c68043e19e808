// Files with damaged and foreign APE tags, rebuilt from the published
// descriptions of the test files of tag libraries: the corrupt-* and good-*
// files shared by a set of APE tag libraries, mutagen's 145-invalid-item-count,
// oldtag, brokentag and apev2-lyricsv2, and TagLib's fuzzed MPC and APE files.
// Each says what a reader must make of it and which bytes a writer must keep.
#pragma once

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zorbant::vectors {

// Serves both as input to the builders below and as the expected result in a Vector. The two can
// differ: a stored value with the bytes FF FE is expected back as C3 BF C3 BE.
struct Item {
  std::string key;
  std::string value;        // UTF-8 for text; the bytes of a binary value
  std::uint32_t flags = 0;  // as stored: 1 read-only, 2 binary, 4 external locator
};

// One file and what must come of it. Damage and a readable tag do not exclude each other: when the
// second item is broken, exists is true, items holds the first and damage names the second. When
// exists is false, items is empty.
struct Vector {
  const char* name;
  std::string bytes;
  bool exists;              // a tag is read
  std::vector<Item> items;  // what the reader gives
  std::string damage;       // what the reader says is damaged
  // A writer replaces what lies between these and keeps both.
  std::string before, after;
};

// Test output names the file, not its bytes.
inline void PrintTo(const Vector& v, std::ostream* os) { *os << v.name; }

// The file's name as a test's name, which takes no '-'.
inline std::string TestName(const Vector& v) {
  // Only '-' is replaced, so a new vector's name may otherwise hold just letters, digits and
  // underscores, and must stay unique after the change.
  std::string name = v.name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

// Lowest byte first on any host: 2000 is written as D0 07 00 00.
inline void Le32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Exactly 8 bytes are read from the preamble, so a replacement must have at least that many. With
// four numbers and 8 zero bytes the block comes to 32 bytes.
inline std::string Block(std::int32_t version, std::int32_t size, std::int32_t count, std::uint32_t flags,
                         const char* preamble = "APETAGEX") {
  std::string b(preamble, 8);
  Le32(b, static_cast<std::uint32_t>(version));
  Le32(b, static_cast<std::uint32_t>(size));
  Le32(b, static_cast<std::uint32_t>(count));
  Le32(b, flags);
  return b + std::string(8, '\0');
}

// The size is written as given and not compared with the value, which is how the damaged items are
// made: size 100 with "value" still adds only 5 value bytes.
inline std::string RawItem(std::uint32_t size, std::uint32_t flags, const std::string& key, const std::string& value) {
  std::string b;
  Le32(b, size);
  Le32(b, flags);
  return b + key + std::string(1, '\0') + value;
}

// Here the stored size is the true one, so this suits well-formed items only.
inline std::string ItemBytes(const Item& item) {
  return RawItem(static_cast<std::uint32_t>(item.value.size()), item.flags, item.key, item.value);
}

inline std::string ItemsBytes(const std::vector<Item>& items) {
  std::string out;
  for (const Item& item : items) out += ItemBytes(item);
  return out;
}

// Header (version 2000), items, footer; |count| as stored, -1 for the true one.
inline std::string Tag2(const std::string& items, std::int32_t count) {
  // Counts the items and the footer, not the header: a single 18-byte item gives 50, in both
  // blocks.
  const auto size = static_cast<std::int32_t>(items.size() + 32);
  return Block(2000, size, count, 0xA0000000u) + items + Block(2000, size, count, 0x80000000u);
}
// Takes the count from the list, so it cannot disagree with the items; use the other overload to
// store a wrong one.
inline std::string Tag2(const std::vector<Item>& items) {
  return Tag2(ItemsBytes(items), static_cast<std::int32_t>(items.size()));
}

// Bytes that stand for audio: all with the top bit set, so that nothing in
// them is "APETAGEX", "TAG" or "LYRICS200".
inline std::string Audio(std::size_t n) {
  std::string out(n, '\0');
  // A fixed seed gives the same bytes on each call, so expected and actual files can be compared
  // whole.
  std::uint32_t x = 7;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    // The shift leaves the top 7 of 32 bits, 0 to 127, and 0x80 lifts them to 80 to FF. The first
    // byte is 0x66 with the top bit added, E6.
    c = static_cast<char>(0x80 | (x >> 25));
  }
  return out;
}

// 3 + 9 + 115 + 1 makes the 128 bytes an ID3v1 tag must have; a longer title needs fewer zeros.
inline std::string Id3v1() { return std::string("TAG") + "Old title" + std::string(115, '\0') + "\x0c"; }

inline std::string Lyrics3v2() {
  const std::string block = "LYRICSBEGININD0000210";  // 21 bytes, as its size says
  // The six digits give the length of the block before them, without themselves or the end mark,
  // so they must change with the block.
  return block + "000021LYRICS200";
}

inline std::vector<Vector> All() {
  const std::string audio = Audio(300);
  const std::vector<Item> simple{{"name", "value"}};
  std::vector<Item> many;
  for (int i = 0; i < 100; ++i) many.push_back({std::string("key") + std::to_string(i), std::string("value ") + std::to_string(i)});
  std::vector<Item> seventeen;
  for (int i = 0; i < 17; ++i) seventeen.push_back({std::string("Field") + std::to_string(i), std::string("v") + std::to_string(i)});
  const std::vector<Item> gains{{"REPLAYGAIN_TRACK_GAIN", "-5.20 dB"},
                                {"REPLAYGAIN_TRACK_PEAK", "0.98"},
                                {"REPLAYGAIN_ALBUM_GAIN", "-4.10 dB"}};
  const std::string one = ItemBytes({"name", "value"});
  const std::string two = one + ItemBytes({"title", "Tt"});
  const auto footer_for = [](const std::string& items, std::int32_t count, std::uint32_t flags = 0x80000000u) {
    return Block(2000, static_cast<std::int32_t>(items.size() + 32), count, flags);
  };
  const auto header_for = [](const std::string& items, std::int32_t count) {
    return Block(2000, static_cast<std::int32_t>(items.size() + 32), count, 0xA0000000u);
  };
  std::string v1_items = RawItem(6, 0, "Artist", std::string("Oldie\0", 6)) + RawItem(5, 0, "Year", std::string("1990\0", 5));
  const std::string big_value(9000, 'b');
  const std::string no_separator = std::string("\x05\0\0\0\0\0\0\0", 8) + "namevalue";
  const std::vector<Item> zeros_read_whole{{"Artist", std::string("A\0b", 3)}, {"Title", std::string("T\0two", 5)}};
  const std::string zeros_in_values = ItemsBytes(zeros_read_whole);
  const auto zeros_size = static_cast<std::int32_t>(zeros_in_values.size() + 32);
  std::vector<Vector> all = {
      // The shared test files: well-formed tags.
      {"good-simple-1", audio + Tag2(simple), true, simple, "", audio, ""},
      {"good-empty", audio + Tag2(std::vector<Item>{}), true, {}, "", audio, ""},
      {"good-empty-id3", audio + Tag2(std::vector<Item>{}) + Id3v1(), true, {}, "", audio, Id3v1()},
      {"good-empty-id3-only", audio + Id3v1(), false, {}, "", audio, Id3v1()},
      {"good-simple-1-id3", audio + Tag2(simple) + Id3v1(), true, simple, "", audio, Id3v1()},
      {"good-many-items", audio + Tag2(many), true, many, "", audio, ""},
      {"good-multiple-values", audio + Tag2({{"name", std::string("va\0ue", 5)}}), true,
       {{"name", std::string("va\0ue", 5)}}, "", audio, ""},
      {"good-binary-non-utf8-value", audio + Tag2({{"name", "v\x81lue", 2}}), true, {{"name", "v\x81lue", 2}}, "",
       audio, ""},
      {"good-utf8", audio + Tag2({{"name", "\xc3\x9c" "ber"}}), true, {{"name", "\xc3\x9c" "ber"}}, "", audio, ""},
      {"good-simple-1-ro-external", audio + Tag2({{"name", "http://x", 5}}), true, {{"name", "http://x", 5}}, "",
       audio, ""},
      {"good-nothing-but-a-tag", Tag2(simple), true, simple, "", "", ""},
      // The shared test files: damaged tags.
      {"corrupt-count-larger-than-possible", audio + header_for(two, 0x7FFFFFFF) + two + footer_for(two, 0x7FFFFFFF),
       true, {{"name", "value"}, {"title", "Tt"}}, "", audio, ""},
      {"corrupt-count-mismatch", audio + header_for(one, 2) + one + footer_for(one, 1), true, {{"name", "value"}}, "",
       audio, ""},
      {"corrupt-count-over-max-allowed", audio + Tag2(many), true, many, "", audio, ""},
      {"corrupt-data-remaining", audio + header_for(two, 1) + two + footer_for(two, 1), true, {{"name", "value"}}, "",
       audio, ""},
      {"corrupt-duplicate-item-key", audio + Tag2({{"name", "first"}, {"NAME", "second"}, {"Other", "o"}}), true,
       {{"name", "second"}, {"Other", "o"}}, "", audio, ""},
      {"corrupt-finished-without-parsing-all-items", audio + header_for(one, 2) + one + footer_for(one, 2), true,
       {{"name", "value"}}, "", audio, ""},
      // TagLib and mutagen read it: a footer's flags are not looked at.
      {"corrupt-footer-flags", audio + header_for(one, 1) + one + footer_for(one, 1, 0xA0000000u), true,
       {{"name", "value"}}, "", audio, ""},
      {"corrupt-header", audio + Block(2000, 49, 1, 0xA0000000u, "APETAGEY") + one + footer_for(one, 1), true,
       {{"name", "value"}}, "", audio + Block(2000, 49, 1, 0xA0000000u, "APETAGEY"), ""},
      {"corrupt-item-flags-invalid", audio + Tag2({{"name", "value", 0xF8}}), true, {{"name", "value", 0xF8}}, "",
       audio, ""},
      {"corrupt-item-length-invalid", audio + header_for(RawItem(100, 0, "name", "value"), 1) +
                                          RawItem(100, 0, "name", "value") +
                                          footer_for(RawItem(100, 0, "name", "value"), 1),
       false, {}, "item 1 runs past the tag",
       audio + header_for(RawItem(100, 0, "name", "value"), 1) + RawItem(100, 0, "name", "value") +
           footer_for(RawItem(100, 0, "name", "value"), 1),
       ""},
      {"corrupt-key-invalid", audio + Tag2({{"na\x01me", "value"}}), true, {{"na\x01me", "value"}}, "", audio, ""},
      {"corrupt-key-too-short", audio + Tag2({{"n", "value"}, {"title", "Tt"}}), true, {{"n", "value"}, {"title", "Tt"}},
       "", audio, ""},
      {"corrupt-key-too-long", audio + Tag2({{std::string(256, 'k'), "value"}}), true,
       {{std::string(256, 'k'), "value"}}, "", audio, ""},
      {"corrupt-min-size", audio + Block(2000, 20, 0, 0x80000000u), false, {}, "its size is smaller than its footer",
       audio + Block(2000, 20, 0, 0x80000000u), ""},
      {"corrupt-missing-key-value-separator", audio + header_for(no_separator, 1) + no_separator +
                                                  footer_for(no_separator, 1),
       false, {}, "item 1 runs past the tag", "", ""},
      {"corrupt-next-start-too-large", audio + header_for(one + RawItem(50, 0, "title", "Tt"), 2) + one +
                                           RawItem(50, 0, "title", "Tt") +
                                           footer_for(one + RawItem(50, 0, "title", "Tt"), 2),
       true, {{"name", "value"}}, "item 2 runs past the tag", audio, ""},
      {"corrupt-size-larger-than-possible", audio + one + Block(2000, 100000, 1, 0), false, {},
       "its size reaches before the start of the file", audio + one + Block(2000, 100000, 1, 0), ""},
      {"corrupt-size-mismatch", audio + Block(2000, 200, 1, 0xA0000000u) + one + footer_for(one, 1), true,
       {{"name", "value"}}, "", audio, ""},
      {"corrupt-size-over-max-allowed", audio + Tag2({{"name", big_value}}), true, {{"name", big_value}}, "", audio,
       ""},
      {"corrupt-value-not-utf8", audio + Tag2({{"name", "v\xff\xfelue"}}), true, {{"name", "v\xc3\xbf\xc3\xbelue"}}, "",
       audio, ""},
      // mutagen's files.
      {"145-invalid-item-count", audio + Tag2(ItemsBytes(seventeen), 18), true, seventeen, "", audio, ""},
      {"oldtag", audio + v1_items + Block(1000, static_cast<std::int32_t>(v1_items.size() + 32), 2, 0), true,
       {{"Artist", "Oldie"}, {"Year", "1990"}}, "", audio, ""},
      {"brokentag", audio + header_for(one + RawItem(0x7FFFFFF0u, 0, "title", "Tt") + one, 3) + one +
                        RawItem(0x7FFFFFF0u, 0, "title", "Tt") + one +
                        footer_for(one + RawItem(0x7FFFFFF0u, 0, "title", "Tt") + one, 3),
       true, {{"name", "value"}}, "item 2 runs past the tag", audio, ""},
      {"apev2-lyricsv2", audio + Tag2(gains) + Lyrics3v2() + Id3v1(), true, gains, "", audio, Lyrics3v2() + Id3v1()},
      // TagLib's fuzzed files, as far as their APE tags go.
      {"zerodiv", audio + Block(2000, 0, 1, 0x80000000u), false, {}, "its size is smaller than its footer",
       audio + Block(2000, 0, 1, 0x80000000u), ""},
      {"longloop", audio + one + RawItem(0xFFFFFFFFu, 0, "x", "") + Block(2000, 32 + 18 + 10, 0x7FFFFFFF, 0), true,
       {{"name", "value"}}, "item 2 runs past the tag", audio, ""},
      {"segfault", audio + RawItem(0xFFFFFFF0u, 2, "Cover", "x") + Block(2000, 32 + 15, 1, 0), false, {},
       "item 1 runs past the tag", audio + RawItem(0xFFFFFFF0u, 2, "Cover", "x") + Block(2000, 32 + 15, 1, 0), ""},
      {"infloop", audio + std::string("\x01\0\0\0\0\0\0\0", 8) + "name_value" + Block(2000, 32 + 18, 1, 0), false, {},
       "item 1 runs past the tag", audio + std::string("\x01\0\0\0\0\0\0\0", 8) + "name_value" + Block(2000, 32 + 18, 1, 0),
       ""},
      // What counts as a tag, from cases that TagLib and mutagen read alike.
      // A footer whose reserved bytes are not zero, or that says it is a
      // header, is a footer.
      {"footer-reserved-bytes", audio + Tag2(simple).substr(0, Tag2(simple).size() - 8) + "\x01\x02\x03\x04\x05\x06\x07\xFF",
       true, simple, "", audio, ""},
      {"version1-footer-marked-as-header", audio + v1_items + Block(1000, 32 + static_cast<std::int32_t>(v1_items.size()), 2,
                                                                     0x20000000u),
       true, {{"Artist", "Oldie"}, {"Year", "1990"}}, "", audio, ""},
      // A footer whose size was damaged, reaching into silence (items without
      // a key) or into audio that reads as an item with an unprintable key:
      // without a header, no tag.  Every byte stays.
      {"footer-size-into-silence", std::string(2006, '\0') + header_for(one, 1) + one +
                                       Block(2000, static_cast<std::int32_t>(one.size() + 32 + 1000), 1, 0x80000000u),
       false, {}, "item 1 has an invalid key", "", ""},
      {"footer-size-into-audio", audio + RawItem(4, 0, "\x81\x82", "\x83\x84\x85\x86") + audio +
                                     Block(2000, static_cast<std::int32_t>(15 + audio.size() + 32), 1, 0),
       false, {}, "item 1 has an invalid key", "", ""},
      {"header-before-the-start", audio.substr(0, 4) + two + footer_for(two, 2), false, {},
       "its size reaches before the start of the file", "", ""},
      // "TAG" 128 bytes before the end, inside a tag block's "APETAGEX": no
      // ID3v1 tag.
      {"id3v1-mark-inside-a-tag-block", audio + Tag2(simple) + audio.substr(0, 99), false, {}, "", "", ""},
      // Keys that come out alike once written are one item.
      {"keys-alike-once-written", audio + Tag2({{"Art\x01ist", "1"}, {"Title", "T"}, {"ART_IST", "2"}, {"art\xffist", "3"}}),
       true, {{"Art\x01ist", "3"}, {"Title", "T"}}, "", audio, ""},
      // The item's kind: an external link stays one; the reserved kind is
      // read as binary.
      {"item-kind-external-link", audio + Tag2({{"Related", "http://example.org/", 4}, {"Title", "T"}}), true,
       {{"Related", "http://example.org/", 4}, {"Title", "T"}}, "", audio, ""},
      {"item-kind-reserved", audio + Tag2({{"Title", "T"}, {"Kind3", "\x01\x02", 6}}), true,
       {{"Title", "T"}, {"Kind3", "\x01\x02", 6}}, "", audio, ""},
      // Only 1000 reads by the version 1.0 rule: other versions keep the
      // bytes after a zero byte.
      {"version-0", audio + zeros_in_values + Block(0, zeros_size, 2, 0), true, zeros_read_whole, "", audio, ""},
      {"version-999", audio + zeros_in_values + Block(999, zeros_size, 2, 0), true, zeros_read_whole, "", audio, ""},
      {"version-1000-top-bit", audio + zeros_in_values + Block(INT32_MIN + 1000, zeros_size, 2, 0), true,
       zeros_read_whole, "", audio, ""},
  };
  // The tags a reader does not take keep all their bytes.
  for (Vector& v : all) {
    if (!v.exists && v.before.empty() && v.after.empty()) v.before = v.bytes;
  }
  return all;
}

}  // namespace zorbant::vectors
