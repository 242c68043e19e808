// Text on Windows.  Inside the program every string is UTF-8; the system
// takes UTF-16.  File names are WTF-8 inside: UTF-8 that also holds a lone
// surrogate (three bytes, ED A0..BF 80..BF), so that every name the system
// can hand out comes back to it unchanged.
#pragma once

#include <string>
#include <string_view>

namespace zorbant::win32 {

// UTF-16 (lone surrogates allowed) to WTF-8, and back.  The two are exact
// inverses; bytes that are no WTF-8 become U+FFFD on the way back.
std::string Utf8Of(std::wstring_view text);
std::wstring WideOf(std::string_view text);

// The program's code page, UTF-8, and UTF-16: the Env's CodePageToWide and
// WideToCodePage.  A lone surrogate, in either form, becomes U+FFFD.
std::u16string CodePageToWide(std::string_view text);
std::string WideToCodePage(std::u16string_view text);
// Never: no byte of a multi-byte UTF-8 character is ASCII.
bool IsLeadByte(char byte);

// The ANSI code page of the system: that of every program without a code
// page of its own, whatever this program's manifest makes its own.  0 when
// the system does not tell.
unsigned SystemAnsiCodePage();
// Whether every character of |text| (WTF-8) has a form of its own in that
// code page: none is lost, or best fitted to a look-alike.
bool FitsAnsiCodePage(std::string_view text);

// A system folder's file by its full name, for LoadLibraryW: the folder
// comes from GetSystemDirectoryW, so no other folder is searched.
std::wstring SystemFile(const wchar_t* name);

}  // namespace zorbant::win32
