// Items as they are, and one tag's items set on another.
#include "apetag/ApeTag.h"

namespace zorbant {

TTagValue ValueOfItem(const TApeTagItem& item) {
  return item.Binary ? TTagValue::ByteArray(item.Bytes, item.Rest) : TTagValue::Text(item.Value);
}

void MergeItems(TApeTag& into, const TApeTag& from) {
  // Room for all at once: room not taken takes no memory.
  into.Items.reserve(into.Items.size() + from.Items.size());
  for (const TApeTagItem& item : from.Items) {
    const std::int32_t index = into.IndexOf(item.Key);
    if (index < 0) {
      // A key the tag lacks: the item as it is, its value copied once (a
      // long list comes this way whole).
      TApeTagItem& added = into.Items.emplace_back(item);
      if (added.Binary) {
        added.Value.clear();
      } else {
        added.Bytes.clear();
        added.Rest = TFileRange{};
      }
      continue;
    }
    TApeTagItem& merged = into.Items[static_cast<std::size_t>(index)];
    if (merged.ReadOnly) continue;
    into.SetItemValue(index, ValueOfItem(item));
    merged.Locator = item.Locator;
    merged.ReadOnly = item.ReadOnly;
  }
}

}  // namespace zorbant
