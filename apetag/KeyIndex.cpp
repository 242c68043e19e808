#include "apetag/KeyIndex.h"

#include "apetag/ApeTag.h"

namespace zorbant {
namespace {

// Slots for |count| keys: a power of two, at most three in four in use.
std::size_t SlotsFor(std::size_t count) {
  std::size_t slots = 16;
  while (3 * slots < 4 * count) slots *= 2;
  return slots;
}

}  // namespace

std::size_t TKeyIndex::SlotOf(const std::string& key, std::uint32_t hash, const TApeTagItems& items) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.place < 0) return at;
    if (slot.hash == hash && KeysMatch(items[static_cast<std::size_t>(slot.place)].Key, key)) return at;
  }
}

std::int32_t TKeyIndex::Find(const std::string& key, std::uint32_t hash, const TApeTagItems& items) const {
  if (used_ == 0) return -1;
  return slots_[SlotOf(key, hash, items)].place;
}

std::size_t TKeyIndex::FindOrAdd(const std::string& key, std::uint32_t hash, std::size_t place,
                                 const TApeTagItems& items) {
  Reserve(used_ + 1);
  Slot& slot = slots_[SlotOf(key, hash, items)];
  if (slot.place >= 0) return static_cast<std::size_t>(slot.place);
  slot = {hash, static_cast<std::int32_t>(place)};
  ++used_;
  return place;
}

void TKeyIndex::Reserve(std::size_t count) {
  if (4 * count > 3 * slots_.size()) Rehash(SlotsFor(count));
}

void TKeyIndex::Clear() {
  slots_.clear();
  used_ = 0;
}

void TKeyIndex::Rehash(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.place < 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].place >= 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace zorbant
