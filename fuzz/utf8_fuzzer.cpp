// The UTF-8 conversions on any input: the decoder never reads past its input
// (the fuzzer's buffer is exactly as long as the input), gives no more units
// than it had bytes, and agrees with the strict code page decoder on
// well-formed UTF-8; the encoder's output decodes back to the very units it
// was given, lone surrogates included, and agrees with the strict encoder
// where there are none.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/Utf8CodePage.h"
#include "utf8/UTF8Lib.h"

namespace {

bool HasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorbant;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::u16string decoded = Utf8ToWide(bytes);
  FUZZ_CHECK(decoded.size() <= bytes.size());
  const std::u16string strict = DecodeUtf8Strict(bytes);
  if (EncodeUtf8Strict(strict) == bytes) FUZZ_CHECK(decoded == strict);

  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  const std::string encoded = WideToUtf8(units);
  FUZZ_CHECK(encoded.size() <= units.size() * 3);
  FUZZ_CHECK(Utf8ToWide(encoded) == units);
  if (!HasLoneSurrogate(units)) FUZZ_CHECK(encoded == EncodeUtf8Strict(units));
  return 0;
}
