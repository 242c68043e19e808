// TagLib's side: the APE tag of a Musepack file, read and written the way
// players and taggers built on TagLib do it.
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/mpcfile.h>

#include <stdexcept>

#include "tests/interop/ThirdParty.h"

namespace zorbant::interop {
namespace {

// The argument true asks for UTF-8; without it TagLib gives Latin-1.
std::string Utf8Of(const TagLib::String& text) { return text.to8Bit(true); }

// The size goes along, so zero bytes inside the value do not end it.
std::string BytesOf(const TagLib::ByteVector& bytes) { return std::string(bytes.data(), bytes.size()); }

// Cuts at zero bytes and keeps empty values: "a\0b" gives "a" and "b", "a\0" gives "a" and an
// empty one, and an empty text gives one empty value.
TagLib::StringList ValuesOf(const std::string& text) {
  TagLib::StringList values;
  std::string::size_type from = 0;
  for (;;) {
    const std::string::size_type zero = text.find('\0', from);
    // For the last value zero is npos; the count is then larger than what is left, and substr
    // stops at the end of the text.
    values.append(TagLib::String(text.substr(from, zero - from), TagLib::String::UTF8));
    if (zero == std::string::npos) return values;
    from = zero + 1;
  }
}

}  // namespace

std::vector<SeenItem> ReadWithTagLib(const std::string& path) {
  TagLib::MPC::File file(path.c_str());
  if (!file.isValid()) throw std::runtime_error("TagLib cannot open " + path);
  std::vector<SeenItem> seen;
  const TagLib::APE::Tag* tag = file.APETag();
  if (tag == nullptr) return seen;
  for (const auto& [upper_key, item] : tag->itemListMap()) {
    SeenItem out;
    out.key = Utf8Of(item.key());
    out.read_only = item.isReadOnly();
    out.binary = item.type() == TagLib::APE::Item::Binary;
    out.locator = item.type() == TagLib::APE::Item::Locator;
    if (item.type() != TagLib::APE::Item::Text) {
      out.value = BytesOf(item.binaryData());
    } else {
      const TagLib::StringList values = item.values();
      for (auto it = values.begin(); it != values.end(); ++it) {
        if (it != values.begin()) out.value.push_back('\0');
        out.value += Utf8Of(*it);
      }
    }
    seen.push_back(std::move(out));
  }
  return seen;
}

void WriteWithTagLib(const std::string& path, const std::vector<ItemToWrite>& items) {
  TagLib::MPC::File file(path.c_str());
  if (!file.isValid()) throw std::runtime_error("TagLib cannot open " + path);
  TagLib::APE::Tag* tag = file.APETag(true);
  for (const ItemToWrite& in : items) {
    const TagLib::String key(in.key, TagLib::String::UTF8);
    // A link's text is kept as bytes, as a binary value's.
    TagLib::APE::Item item =
        in.binary || in.locator ? TagLib::APE::Item(key, TagLib::ByteVector(in.value.data(), in.value.size()), true)
                                : TagLib::APE::Item(key, ValuesOf(in.value));
    if (in.locator) item.setType(TagLib::APE::Item::Locator);
    item.setReadOnly(in.read_only);
    tag->setItem(key, item);
  }
  if (!file.save()) throw std::runtime_error("TagLib cannot save " + path);
}

}  // namespace zorbant::interop
