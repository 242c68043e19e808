// The UTF-8 codec on any input, against a plain decoder and encoder written
// here from Unicode's table 3-7 without the codec's tables: the decoder never
// reads past its input (the fuzzer's buffer is exactly as long as the
// input), gives no more units than it had bytes, and agrees with the plain
// one (one U+FFFD per maximal ill-formed subpart); the encoder agrees with
// the plain one (a lone surrogate as U+FFFD), its output is well-formed and
// decodes back to the units it was given where they hold no lone surrogate.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "utf8/UTF8Lib.h"

namespace {

std::u16string PlainDecode(std::string_view bytes) {
  std::u16string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    std::uint32_t cp = 0;
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3, cp = b0 & 0x0F;
      if (b0 == 0xE0) low = 0xA0;
      if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4, cp = b0 & 0x07;
      if (b0 == 0xF0) low = 0x90;
      if (b0 == 0xF4) high = 0x8F;
    }
    std::size_t taken = 1;
    while (taken < length && i + taken < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i + taken]);
      if (b < (taken == 1 ? low : 0x80) || b > (taken == 1 ? high : 0xBF)) break;
      cp = (cp << 6) | (b & 0x3F);
      ++taken;
    }
    i += taken;
    if (length == 0 || taken < length) {
      out.push_back(u'\uFFFD');
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

std::string PlainEncode(std::u16string_view text, bool* lone_surrogate) {
  std::string out;
  *lone_surrogate = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
      *lone_surrogate = true;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorbant;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::u16string decoded = Utf8ToWide(bytes);
  FUZZ_CHECK(decoded.size() <= bytes.size());
  FUZZ_CHECK(decoded == PlainDecode(bytes));
  // Well-formed exactly where the text comes back as the same bytes.
  FUZZ_CHECK(IsWellFormedUtf8(bytes) == (WideToUtf8(decoded) == bytes));

  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  const std::string encoded = WideToUtf8(units);
  bool lone_surrogate = false;
  FUZZ_CHECK(encoded == PlainEncode(units, &lone_surrogate));
  FUZZ_CHECK(encoded.size() <= units.size() * 3);
  FUZZ_CHECK(IsWellFormedUtf8(encoded));
  if (!lone_surrogate) FUZZ_CHECK(Utf8ToWide(encoded) == units);
  return 0;
}
