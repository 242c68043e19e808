// Text conversion through the system's code page, and the text-to-number
// conversion by the user's locale.
#include "platform/win32_text.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <climits>

#include "platform/win32_services.h"

namespace zorbant::win32 {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 is wchar_t on Windows");

// The conversion functions count in ints: longer text goes in pieces, and a
// piece never ends inside a character.
constexpr std::size_t kMaxPiece = 1u << 30;

std::size_t NarrowPieceEnd(UINT code_page, std::string_view text, std::size_t begin) {
  const std::size_t end = std::min(text.size(), begin + kMaxPiece);
  if (end == text.size()) return end;
  if (code_page == CP_UTF8) {
    std::size_t cut = end;
    // A character has at most three continuation bytes.
    while (cut > end - 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
  }
  std::size_t i = begin;
  while (i < end) {
    const std::size_t step = ::IsDBCSLeadByteEx(code_page, static_cast<BYTE>(text[i])) ? 2 : 1;
    if (i + step > end) break;
    i += step;
  }
  return i;
}

std::size_t WidePieceEnd(std::u16string_view text, std::size_t begin) {
  std::size_t end = std::min(text.size(), begin + kMaxPiece);
  if (end < text.size() && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
  return end;
}

}  // namespace

std::u16string CodePageToWide(std::string_view text) {
  const UINT code_page = ::GetACP();
  std::u16string out;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = NarrowPieceEnd(code_page, text, begin);
    if (end == begin) end = std::min(text.size(), begin + kMaxPiece);
    const int in_len = static_cast<int>(end - begin);
    const int out_len = ::MultiByteToWideChar(CP_ACP, 0, text.data() + begin, in_len, nullptr, 0);
    if (out_len > 0) {
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(out_len));
      ::MultiByteToWideChar(CP_ACP, 0, text.data() + begin, in_len,
                            reinterpret_cast<wchar_t*>(&out[at]), out_len);
    }
    begin = end;
  }
  return out;
}

std::string WideToCodePage(std::u16string_view text) {
  // No best fit: a character the code page lacks becomes its default
  // character, not a look-alike.  UTF-8 takes no flags and lacks nothing.
  const DWORD flags = ::GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  std::string out;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = WidePieceEnd(text, begin);
    const auto* in = reinterpret_cast<const wchar_t*>(text.data() + begin);
    const int in_len = static_cast<int>(end - begin);
    const int out_len =
        ::WideCharToMultiByte(CP_ACP, flags, in, in_len, nullptr, 0, nullptr, nullptr);
    if (out_len > 0) {
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(out_len));
      ::WideCharToMultiByte(CP_ACP, flags, in, in_len, &out[at], out_len, nullptr, nullptr);
    }
    begin = end;
  }
  return out;
}

// Of the system's code page; never in UTF-8.
bool IsLeadByte(char byte) { return ::IsDBCSLeadByte(static_cast<BYTE>(byte)) != FALSE; }

bool TextToDouble(const std::string& text, double* value) {
  const std::u16string wide = CodePageToWide(text);
  if (wide.size() > UINT_MAX / 2) return false;
  BSTR bstr = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()),
                                  static_cast<UINT>(wide.size()));
  if (bstr == nullptr) return false;
  VARIANT in, out;
  ::VariantInit(&in);
  ::VariantInit(&out);
  in.vt = VT_BSTR;
  in.bstrVal = bstr;
  const HRESULT result = ::VariantChangeTypeEx(&out, &in, LOCALE_USER_DEFAULT, 0, VT_R8);
  ::VariantClear(&in);
  if (FAILED(result)) return false;
  *value = out.dblVal;
  return true;
}

}  // namespace zorbant::win32
