// Letter case as the program's own rules take it: the ASCII letters a to z
// and A to Z alone, whatever the locale or the code page, so that every
// platform and every run agrees (tag keys, file extensions, the names of
// environment variables on Windows).
#pragma once

#include <concepts>
#include <string>

namespace zorbant {

// |c| upper-cased when it is one of a to z; any other character, of any
// width, as it is.
template <std::integral Char>
constexpr Char UpperAscii(Char c) {
  return c >= Char('a') && c <= Char('z') ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

// Every byte of |text| as UpperAscii gives it.
inline std::string UpperAscii(std::string text) {
  for (char& c : text) c = UpperAscii(c);
  return text;
}

}  // namespace zorbant
