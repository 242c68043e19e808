// The tag model: items found by key, values in and out.
#include "apetag/ApeTag.h"

namespace zorbant {

TApeTag::TApeTag(Env* env) : env_(env) { Clear(); }

void TApeTag::Clear() {
  Items.clear();
  Version = 0.0f;
  Exists = false;
  Damage.clear();
}

std::int32_t TApeTag::IndexOf(const std::string& key) const {
  for (std::int32_t i = 0; i < Count(); ++i) {
    if (KeysMatch(Items[i].Key, key)) return i;
  }
  return -1;
}

std::u16string TApeTag::TextOf(const TApeTagItem& item) const {
  if (!item.Binary) return item.Value;
  // Asked for as text, a value in a file comes into memory.
  return env_->CodePageToWide(item.Rest.empty() ? item.Bytes : item.Bytes + ReadRange(item.Rest));
}

void TApeTag::GetItemValue(std::int32_t index, TTagValue& value) const {
  const TApeTagItem& item = Items[index];
  if (Version > 1.0f && item.Binary) {
    value = TTagValue::ByteArray(item.Bytes, item.Rest);
  } else {
    value = TTagValue::Text(TextOf(item));
  }
}

void TApeTag::SetItemValue(std::int32_t index, const TTagValue& value) {
  TApeTagItem& item = Items[index];
  if (item.ReadOnly) return;
  item.Locator = false;  // a value given here is plain text or bytes
  if (value.IsByteArray()) {
    item.Binary = true;
    item.Bytes = ByteArrayToString(value);
    item.Rest = value.Rest();
    item.Value.clear();
  } else {
    item.Binary = false;
    item.Value = value.ToWide(*env_);
    item.Bytes.clear();
    item.Rest = TFileRange{};
  }
}

void TApeTag::GetValue(const std::string& key, TTagValue& value) const {
  const std::int32_t index = IndexOf(key);
  if (index >= 0) GetItemValue(index, value);
}

void TApeTag::SetValue(const std::string& key, const TTagValue& value) {
  const std::int32_t index = IndexOf(key);
  if (index < 0) {
    AddItem(key, value);
  } else {
    SetItemValue(index, value);
  }
}

void TApeTag::AddItem(const std::string& key, const TTagValue& value) {
  Items.emplace_back();
  const std::int32_t index = Count() - 1;
  SetKey(index, key);
  SetItemValue(index, value);
}

void TApeTag::SetVersionNumber(float number) {
  if (number == 1.0f) {
    Version = 1.0f;
  } else if (number == 2.0f) {
    Version = 2.0f;
  }
}

}  // namespace zorbant
