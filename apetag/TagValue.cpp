/*
 * Converts tag values to UTF-16 text or raw bytes; ToWide gives empty text for a byte array, while
 * ByteArrayToString throws std::bad_variant_access for any other kind.
 */
#include "apetag/TagValue.h"

#include "platform/Env.h"

namespace zorbant {

std::u16string TTagValue::ToWide(Env& env) const {
  if (const auto* text = std::get_if<std::u16string>(&value_)) return *text;
  if (const auto* ansi = std::get_if<Ansi>(&value_)) return env.CodePageToWide(ansi->text);
  return std::u16string();
}

TTagValue StringToByteArray(const std::string& text) { return TTagValue::ByteArray(text); }

std::string ByteArrayToString(const TTagValue& bytes) { return bytes.ByteData(); }

}  // namespace zorbant
