// The standard handles: what they are, writing to them, reading a line, and
// whether a person sees the console.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/windows/errors.h"
#include "platform/windows/files.h"
#include "platform/windows/services.h"
#include "platform/windows/text.h"

namespace zorbant::win32 {
namespace {

HANDLE StandardHandle(StandardStream stream) {
  return ::GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE
                                                                 : STD_ERROR_HANDLE);
}

bool ReadByte(HANDLE handle, char* c) {
  DWORD got = 0;
  return ::ReadFile(handle, c, 1, &got, nullptr) && got == 1;
}

// Takes the line feed that follows a carriage return, without waiting for
// one that has not come yet.
void SkipLineFeed(HANDLE handle) {
  char c = 0;
  switch (::GetFileType(handle)) {
    case FILE_TYPE_PIPE: {
      DWORD got = 0, available = 0;
      if (::PeekNamedPipe(handle, &c, 1, &got, &available, nullptr) && got == 1 && c == '\n')
        ReadByte(handle, &c);
      break;
    }
    case FILE_TYPE_DISK:
      if (ReadByte(handle, &c) && c != '\n') {
        LARGE_INTEGER back;
        back.QuadPart = -1;
        ::SetFilePointerEx(handle, back, nullptr, FILE_CURRENT);
      }
      break;
    case FILE_TYPE_CHAR:
      // A console hands out a whole line, its line end included.
      ReadByte(handle, &c);
      break;
    default:
      break;
  }
}

}  // namespace

HandleKind ProbeStandardHandle(StandardStream stream) {
  HANDLE handle = StandardHandle(stream);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return HandleKind::kUnusable;
  switch (::GetFileType(handle)) {
    case FILE_TYPE_UNKNOWN: return HandleKind::kUnusable;
    case FILE_TYPE_CHAR: return HandleKind::kCharacterDevice;
    case FILE_TYPE_PIPE: return HandleKind::kPipe;
    default: return HandleKind::kDiskFile;  // FILE_TYPE_DISK; FILE_TYPE_REMOTE is unused
  }
}

namespace {

// Older consoles take at most 64 KiB in one call.
constexpr std::size_t kConsolePiece = 8192;

// A console shows characters, not bytes: the UTF-8 text goes in as UTF-16,
// whatever the console's code page.
Status WriteConsoleText(HANDLE console, std::string_view text) {
  const std::wstring wide = WideOf(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    std::size_t end = std::min(wide.size(), done + kConsolePiece);
    if (end < wide.size() && wide[end - 1] >= 0xD800 && wide[end - 1] <= 0xDBFF) --end;
    DWORD put = 0;
    if (!::WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(end - done), &put, nullptr))
      return LastError();
    if (put == 0) return Status::Error(kDiskFull);
    done += put;
  }
  return Status::OK();
}

}  // namespace

Status WriteStandard(StandardStream stream, const void* data, std::size_t n) {
  HANDLE handle = StandardHandle(stream);
  DWORD mode = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_CHAR &&
      ::GetConsoleMode(handle, &mode))
    return WriteConsoleText(handle, std::string_view(static_cast<const char*>(data), n));
  return WriteHandle(handle, data, n);
}

std::string ReadStandardInputLine() {
  HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
  std::string line;
  char c = 0;
  while (ReadByte(handle, &c)) {
    if (c == 26) break;
    if (c == '\r') {
      SkipLineFeed(handle);
      break;
    }
    line.push_back(c);
  }
  return line;
}

bool StandardInputIsVisibleConsole() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || input == nullptr || !::GetConsoleMode(input, &mode)) return false;
  const HWND window = ::GetConsoleWindow();
  if (window == nullptr) return false;
  // user32 is wanted only here, on the way out of a failed run: the program
  // does not link it, so a normal run never loads it.
  // Named by its full path: no other folder is searched for it.
  const std::wstring file = SystemFile(L"user32.dll");
  const HMODULE user32 = file.empty() ? nullptr : ::LoadLibraryW(file.c_str());
  if (user32 == nullptr) return false;
  using IsWindowVisibleFunction = BOOL(WINAPI*)(HWND);
  const auto is_visible =
      reinterpret_cast<IsWindowVisibleFunction>(reinterpret_cast<void*>(::GetProcAddress(user32, "IsWindowVisible")));
  const bool visible = is_visible != nullptr && is_visible(window) != FALSE;
  ::FreeLibrary(user32);
  return visible;
}

bool ConsoleHoldsThisProgramAlone() {
  DWORD processes[2];
  return ::GetConsoleProcessList(processes, 2) == 1;
}

// Another program in the console (cmd.exe, a batch file, a console ripper)
// keeps it open, and the message on it, once we have ended.
bool ConsoleClosesWithProgram() { return ConsoleHoldsThisProgramAlone() && StandardInputIsVisibleConsole(); }

}  // namespace zorbant::win32
