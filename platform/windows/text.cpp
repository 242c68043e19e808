// Text conversion at the seam, and the text-to-number conversion by the
// user's locale.
#include "platform/windows/text.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/windows/services.h"
#include "utf8/UTF8Lib.h"

namespace zorbant::win32 {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 is wchar_t on Windows");

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The three bytes of a surrogate code unit, which only WTF-8 holds.
bool IsEncodedSurrogate(std::string_view text, std::size_t i) {
  return i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xED &&
         static_cast<unsigned char>(text[i + 1]) >= 0xA0 && IsContinuation(static_cast<unsigned char>(text[i + 2]));
}

void AppendUnits(std::wstring& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<wchar_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

std::string Utf8Of(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::wstring WideOf(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out.push_back(static_cast<wchar_t>(text[i++]));
      continue;
    }
    if (IsEncodedSurrogate(text, i)) {
      out.push_back(static_cast<wchar_t>(0xD000 | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F)));
      i += 3;
      continue;
    }
    // Everything else as UTF-8: a character, or one U+FFFD for an
    // ill-formed subpart.
    const Utf8Sequence sequence = ReadUtf8Sequence(text, i);
    AppendUnits(out, sequence.well_formed ? sequence.code_point : 0xFFFD);
    i += sequence.length;
  }
  return out;
}

std::u16string CodePageToWide(std::string_view text) {
  if (text.find('\xED') == std::string_view::npos) return Utf8ToWide(text);
  std::string replaced;
  replaced.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (IsEncodedSurrogate(text, i)) {
      replaced += "\xEF\xBF\xBD";
      i += 3;
    } else {
      replaced.push_back(text[i++]);
    }
  }
  return Utf8ToWide(replaced);
}

std::string WideToCodePage(std::u16string_view text) { return WideToUtf8(text); }

bool IsLeadByte(char) { return false; }

unsigned SystemAnsiCodePage() {
  DWORD code_page = 0;
  if (::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&code_page), sizeof code_page / sizeof(wchar_t)) == 0)
    return 0;
  return code_page;
}

bool FitsAnsiCodePage(std::string_view text) {
  // Every ANSI code page holds ASCII.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return true;
  const UINT code_page = SystemAnsiCodePage();
  const std::wstring wide = WideOf(text);
  if (code_page == 0 || wide.size() > INT_MAX) return false;
  const int n = static_cast<int>(wide.size());
  // UTF-8 takes every character but a lone surrogate; it knows no default
  // character.
  if (code_page == CP_UTF8)
    return ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), n, nullptr, 0, nullptr, nullptr) > 0;
  BOOL lost = FALSE;
  return ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, nullptr, &lost) > 0 &&
         !lost;
}

std::wstring SystemFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH + 1];
  const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return std::wstring();
  std::wstring file(folder, n);
  if (file.back() != L'\\') file.push_back(L'\\');
  return file + name;
}

namespace {

// OLEAUT32 and the calls taken from it, loaded on first use: only a Year that
// is not plain digits needs the locale's number rules, and the library
// brings a dozen more with it.
struct OleAutomation {
  decltype(&::SysAllocStringLen) alloc = nullptr;
  decltype(&::VariantChangeTypeEx) change_type = nullptr;
  decltype(&::VariantClear) clear = nullptr;
  bool loaded = false;
};

template <typename Function>
void Take(HMODULE module, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

const OleAutomation& Oleaut32() {
  static const OleAutomation calls = [] {
    OleAutomation found;
    const std::wstring file = SystemFile(L"oleaut32.dll");
    const HMODULE module = file.empty() ? nullptr : ::LoadLibraryW(file.c_str());
    if (module == nullptr) return found;  // kept loaded for the process's life
    Take(module, "SysAllocStringLen", &found.alloc);
    Take(module, "VariantChangeTypeEx", &found.change_type);
    Take(module, "VariantClear", &found.clear);
    found.loaded = found.alloc != nullptr && found.change_type != nullptr && found.clear != nullptr;
    return found;
  }();
  return calls;
}

}  // namespace

bool TextToDouble(const std::string& text, double* value) {
  const OleAutomation& ole = Oleaut32();
  if (!ole.loaded) return false;
  const std::u16string wide = CodePageToWide(text);
  if (wide.size() > UINT_MAX / 2) return false;
  BSTR bstr = ole.alloc(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
  if (bstr == nullptr) return false;
  VARIANT in, out;
  ::ZeroMemory(&in, sizeof in);  // VariantInit: VT_EMPTY
  ::ZeroMemory(&out, sizeof out);
  in.vt = VT_BSTR;
  in.bstrVal = bstr;
  const HRESULT result = ole.change_type(&out, &in, LOCALE_USER_DEFAULT, 0, VT_R8);
  ole.clear(&in);
  if (FAILED(result)) return false;
  *value = out.dblVal;
  return true;
}

}  // namespace zorbant::win32
