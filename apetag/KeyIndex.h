// Where the first item of each key stands in a list of items, found by the
// key's match form (MatchForm): keys alike once written have one place.  A
// table of hashes and places, so that finding a key costs the same in a list
// of ten items as in one of ten thousand, and adding one takes no memory of
// its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apetag/ApeTagItem.h"

namespace zorbant {

// A hash of MatchForm(key), made without it (TagKeys.cpp).
std::uint32_t MatchHash(const std::string& key);

class TKeyIndex {
 public:
  // The place in |items| of the first indexed item whose key matches |key|
  // (KeysMatch); -1 when there is none.  |hash| is MatchHash(key).
  std::int32_t Find(const std::string& key, std::uint32_t hash, const TApeTagItems& items) const;
  std::int32_t Find(const std::string& key, const TApeTagItems& items) const {
    return Find(key, MatchHash(key), items);
  }
  // Gives the place of the indexed item whose key matches |key|; where
  // there is none, |place| becomes it, and the item there must have |key|
  // (or one that matches) whenever the index is asked again.
  std::size_t FindOrAdd(const std::string& key, std::uint32_t hash, std::size_t place, const TApeTagItems& items);
  std::size_t FindOrAdd(const std::string& key, std::size_t place, const TApeTagItems& items) {
    return FindOrAdd(key, MatchHash(key), place, items);
  }
  // Room for |count| keys in all, so that they are added without a rehash.
  void Reserve(std::size_t count);
  void Clear();

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t place = -1;  // -1: empty
  };
  std::size_t SlotOf(const std::string& key, std::uint32_t hash, const TApeTagItems& items) const;
  void Rehash(std::size_t slots);

  std::vector<Slot> slots_;  // a power of two of them, at most three in four in use
  std::size_t used_ = 0;
};

}  // namespace zorbant
