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
  first_of_key_.Clear();
  indexed_ = 0;
}

void TApeTag::IndexNewItems() const {
  if (indexed_ > Items.size()) ForgetIndex();
  if (indexed_ == Items.size()) return;
  // Room for the items the list has room for: a list made for many items
  // gets an index for them at once.
  first_of_key_.Reserve(Items.capacity());
  for (; indexed_ < Items.size(); ++indexed_) first_of_key_.FindOrAdd(Items[indexed_].Key, indexed_, Items);
}

std::int32_t TApeTag::IndexOf(const std::string& key) const {
  IndexNewItems();
  return first_of_key_.Find(key, Items);
}

void TApeTag::SetKey(std::int32_t index, const std::string& key) {
  Items[index].Key = key;
  // An item indexed already may have been the first of its old key, or
  // come before the first of its new one.
  if (static_cast<std::size_t>(index) < indexed_) ForgetIndex();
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
  IndexNewItems();
  const std::uint32_t hash = MatchHash(key);
  const std::int32_t index = first_of_key_.Find(key, hash, Items);
  if (index >= 0) {
    SetItemValue(index, value);
    return;
  }
  AddItem(key, value);
  // The new item is the first of its key.
  first_of_key_.Reserve(Items.capacity());
  first_of_key_.FindOrAdd(key, hash, Items.size() - 1, Items);
  indexed_ = Items.size();
}

void TApeTag::AddItem(const std::string& key, const TTagValue& value) {
  Items.emplace_back();
  const std::int32_t index = Count() - 1;
  // The new item starts with ReadOnly false, so SetItemValue does not turn the value away.
  SetKey(index, key);
  SetItemValue(index, value);
}

void TApeTag::SetVersionNumber(float number) {
  // Both numbers are exact as floats, so plain equality is enough; 1.5 leaves Version alone.
  if (number == 1.0f) {
    Version = 1.0f;
  } else if (number == 2.0f) {
    Version = 2.0f;
  }
}

}  // namespace zorbant
