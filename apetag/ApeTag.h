// One APE tag (versions 1.0 and 2.0) in memory, read from and written into
// files.  This is the library's chief header.
//
// Failures are thrown as EFailure (platform/Failure.h): EInOutError with
// the platform's error code, ERangeError, EOutOfMemory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "apetag/ApeTagHeader.h"
#include "apetag/ApeTagItem.h"
#include "apetag/KeyIndex.h"
#include "apetag/TagValue.h"
#include "platform/Env.h"
#include "platform/Failure.h"

namespace zorbant {

// How ReadFromFile holds the values it reads.
enum class TLargeValues {
  kInMemory,  // every value whole in memory
  // A binary value of kLargeValue bytes or more keeps its first
  // kLargeValueHead bytes in memory and the rest in the file (Rest), which
  // stays open while an item holds it.  A write into that same file takes
  // them into the tag's memory first (on Windows, a copy of the tag that
  // still holds the file keeps a rewrite from renaming it).
  kLeftInFile,
};
// The writer, for its part, writes a binary value of kLargeValue bytes or
// more from where it is, never copied into the tag's bytes.
constexpr std::int64_t kLargeValue = 64 * 1024;
constexpr std::int64_t kLargeValueHead = 1024;

class TApeTag {
 public:
  // Create: no items, Version 0.0, all flags false.  Code page conversions
  // and files go through |env|.
  explicit TApeTag(Env* env = Env::Default());

  // Read and appended to directly as well; a key is changed through SetKey,
  // so that the operations by key find it.
  TApeTagItems Items;
  bool TagAtStart = false;  // read: a tag stood at the start; write: put one there
  bool TagAtEnd = false;    // read: a tag stood at the end; write: put one there
  bool Exists = false;      // the last read found a tag
  float Version = 0.0f;     // 0.0 while none is set, else 1.0 or 2.0
  // After a read: what is wrong with the file's APE tag ("item 18 runs past
  // the tag"), when something is; items past the damage are not read.
  std::string Damage;

  // Removes every item and resets Version and Exists; the placement flags
  // keep their values.
  void Clear();
  std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }
  // The first item whose key matches (KeysMatch); -1 when none does.
  std::int32_t IndexOf(const std::string& key) const;

  // Indices run from 0 to Count() - 1; they are not checked.
  const std::string& GetKey(std::int32_t index) const { return Items[index].Key; }
  void SetKey(std::int32_t index, const std::string& key);
  // Replaces |value| by the item's value: a byte array for a binary item once
  // Version is above 1.0, text otherwise.
  void GetItemValue(std::int32_t index, TTagValue& value) const;
  // Sets the value and Binary, unless the item is read-only.
  void SetItemValue(std::int32_t index, const TTagValue& value);

  // As GetItemValue on the first matching item; leaves |value| untouched
  // when no item matches.
  void GetValue(const std::string& key, TTagValue& value) const;
  // SetItemValue on the first matching item, or AddItem when none matches.
  void SetValue(const std::string& key, const TTagValue& value);
  // Appends an item without looking for the key.
  void AddItem(const std::string& key, const TTagValue& value);

  // 1 gives version 1.0, 2 gives 2.0; any other number changes nothing.
  void SetVersionNumber(float number);

  // Fills the tag from the tag at the end of the file (or before an ID3v1
  // tag there), or at its start when there is none at the end.  Of a
  // damaged tag it reads the items before the damage, and Damage says what
  // it is.  The file is only read.
  void ReadFromFile(const std::string& file_name, TLargeValues large = TLargeValues::kInMemory);
  // Writes the tag at the end of an existing file (before an ID3v1 tag
  // there), replacing the tag there; a version 2.0 tag also goes to the
  // start when TagAtStart is set, and a tag at the start goes otherwise.
  // Only what the reader takes for a tag is replaced.  A failure leaves the
  // file as it was.  Sets TagAtEnd, and Version 1.0 when none is set.
  void WriteToFile(const std::string& file_name);

  // The bytes WriteToFile puts into an empty file with TagAtStart clear.
  // Sets Version 1.0 when none is set.
  std::string ToBytes();
  // The number of bytes ToBytes would give for |version| (1.0 for 0.0),
  // also past the most a tag can hold.
  std::uint64_t WrittenSize(float version) const;
  // The same bytes handed to |sink| in pieces, a value in a file in pieces
  // of at most Env::kCopyBufferSize bytes: the tag is never whole in memory.
  void WriteBytesTo(const std::function<void(std::string_view)>& sink);

  Env& env() const { return *env_; }

 private:
  void SaveTag(const std::string& file_name);
  std::u16string TextOf(const TApeTagItem& item) const;
  // Takes the items appended since the last lookup into first_of_key_.
  void IndexNewItems() const;
  void ForgetIndex() const;

  Env* env_;
  // The first item of each key, so that filling a tag by key is linear in
  // its items.  It holds the first |indexed_| items; a list found shorter
  // than that is indexed anew.
  mutable TKeyIndex first_of_key_;
  mutable std::size_t indexed_ = 0;
};

// An item's value as it is, whatever the tag's version: a binary value as
// its bytes, text as its text.
TTagValue ValueOfItem(const TApeTagItem& item);
// Sets each item of |from| on |into| by key as it is: its value, its kind
// and its read-only flag.  An item of |into| that is read-only stays as it
// is; an item whose key only |from| has is added at the end, in |from|'s
// order.
void MergeItems(TApeTag& into, const TApeTag& from);

// One item as the writer lays it out, open to tests.
void WriteItem(std::string& out, const TApeTagItem& item, bool version1, Env& env);

// Keys are one key when their written forms (KeyAsWritten) differ in the
// case of ASCII letters alone: a tag cannot hold both, and readers keep one.
bool KeysMatch(const std::string& a, const std::string& b);
// The one form of all keys that match: written, then upper-cased.  The
// index of a tag's keys hashes it (MatchHash, KeyIndex.h).
std::string MatchForm(const std::string& key);

// A key as a tag stores it, in either version: a byte outside the printable
// ASCII characters (0x20 to 0x7E) becomes "_".
std::string KeyAsWritten(const std::string& key);
// A key that a writer could have written: 2 to 255 bytes, each printable
// ASCII.  A tag without a header counts only when its first key is one.
constexpr std::size_t kShortestKey = 2, kLongestKey = 255;
bool IsWellFormedKey(const std::string& key);
// What keeps an item under a key out of a file.  A key that is shorter than
// 2 or longer than 255 bytes, or is ID3, TAG, OggS or MP+ in any letter
// case, makes readers refuse or misread the whole tag.  The length is that
// of KeyAsWritten, which keeps it.
enum class TKeyFault { kNone, kEmpty, kTooShort, kTooLong, kReserved };
TKeyFault KeyFaultOf(const std::string& key);
inline bool IsKeyWritable(const std::string& key) { return KeyFaultOf(key) == TKeyFault::kNone; }
// An item that has a value but is left out for its key.
bool IsLeftOut(const TApeTagItem& item);

}  // namespace zorbant
