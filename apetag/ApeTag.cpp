// The tag model: items found by key, values in and out.
#include "apetag/ApeTag.h"

namespace zorbant {

TApeTag::TApeTag(Env* env) : env_(env) { Clear(); }

void TApeTag::Clear() {
  Items.clear();
  ForgetIndex();
  Version = 0.0f;
  Exists = false;
  Damage.clear();
}

void TApeTag::ForgetIndex() const {
  first_of_key_.clear();
  indexed_ = 0;
}

void TApeTag::IndexNewItems() const {
  if (indexed_ > Items.size()) ForgetIndex();
  for (; indexed_ < Items.size(); ++indexed_) first_of_key_.emplace(MatchForm(Items[indexed_].Key), indexed_);
}

std::int32_t TApeTag::IndexOf(const std::string& key) const {
  IndexNewItems();
  const auto found = first_of_key_.find(MatchForm(key));
  return found == first_of_key_.end() ? -1 : static_cast<std::int32_t>(found->second);
}

void TApeTag::SetKey(std::int32_t index, const std::string& key) {
  Items[index].Key = key;
  // An item indexed already may have been the first of its old key, or
  // come before the first of its new one.
  if (static_cast<std::size_t>(index) < indexed_) ForgetIndex();
}

std::u16string TApeTag::TextOf(const TApeTagItem& item) const {
  return item.Binary ? env_->CodePageToWide(item.Bytes) : item.Value;
}

void TApeTag::GetItemValue(std::int32_t index, TTagValue& value) const {
  const TApeTagItem& item = Items[index];
  if (Version > 1.0f && item.Binary) {
    value = TTagValue::ByteArray(item.Bytes);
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
    item.Value.clear();
  } else {
    item.Binary = false;
    item.Value = value.ToWide(*env_);
    item.Bytes.clear();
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
