// Items as they are, and one tag's items set on another.
#include "apetag/ApeTag.h"

namespace zorbant {

TTagValue ValueOfItem(const TApeTagItem& item) {
  return item.Binary ? TTagValue::ByteArray(item.Bytes, item.Rest) : TTagValue::Text(item.Value);
}

void MergeItems(TApeTag& into, const TApeTag& from) {
  for (const TApeTagItem& item : from.Items) {
    const TTagValue value = ValueOfItem(item);
    std::int32_t index = into.IndexOf(item.Key);
    if (index < 0) {
      into.AddItem(item.Key, value);
      index = into.Count() - 1;
    } else if (into.Items[static_cast<std::size_t>(index)].ReadOnly) {
      continue;
    } else {
      into.SetItemValue(index, value);
    }
    TApeTagItem& merged = into.Items[static_cast<std::size_t>(index)];
    merged.Locator = item.Locator;
    merged.ReadOnly = item.ReadOnly;
  }
}

}  // namespace zorbant
