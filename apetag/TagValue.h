// The value of a tag item as it is handed into and out of the tag model:
// empty, UTF-16 text, 8-bit text in the system's code page, or bytes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "apetag/FileRange.h"

namespace zorbant {

class Env;

class TTagValue {
 public:
  TTagValue() = default;  // the empty value

  static TTagValue Text(std::u16string text) { return TTagValue(Storage(std::move(text))); }
  static TTagValue AnsiText(std::string text) { return TTagValue(Storage(Ansi{std::move(text)})); }
  // |rest| follows |bytes| in the value, and stays in its file.
  static TTagValue ByteArray(std::string bytes, TFileRange rest = {}) {
    return TTagValue(Storage(Bytes{std::move(bytes), std::move(rest)}));
  }

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }
  bool IsByteArray() const { return std::holds_alternative<Bytes>(value_); }

  // The text of any kind but the byte array: empty gives empty text, 8-bit
  // text goes through the code page.
  std::u16string ToWide(Env& env) const;

  // The bytes of a byte array held in memory, one char per element: all of
  // them, or those before Rest().
  const std::string& ByteData() const { return std::get<Bytes>(value_).data; }
  // The bytes of a byte array that stay in a file, after ByteData().
  const TFileRange& Rest() const { return std::get<Bytes>(value_).rest; }
  // All of its bytes, those in the file included.
  std::size_t ByteCount() const { return ByteData().size() + static_cast<std::size_t>(Rest().length); }
  std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(ByteData()[i]); }

 private:
  struct Ansi { std::string text; };
  struct Bytes {
    std::string data;
    TFileRange rest;
  };
  using Storage = std::variant<std::monostate, std::u16string, Ansi, Bytes>;
  explicit TTagValue(Storage value) : value_(std::move(value)) {}

  Storage value_;
};

// One element per byte, same values, same order.
TTagValue StringToByteArray(const std::string& text);
// One byte per element; the inverse of StringToByteArray.
std::string ByteArrayToString(const TTagValue& bytes);

}  // namespace zorbant
