// The standard handles: what they are, writing to them, reading a line, and
// whether a person sees the console.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/win32_files.h"
#include "platform/win32_services.h"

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

Status WriteStandard(StandardStream stream, const void* data, std::size_t n) {
  return WriteHandle(StandardHandle(stream), data, n);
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
  const HMODULE user32 = ::LoadLibraryExA("user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (user32 == nullptr) return false;
  using IsWindowVisibleFunction = BOOL(WINAPI*)(HWND);
  const auto is_visible =
      reinterpret_cast<IsWindowVisibleFunction>(reinterpret_cast<void*>(::GetProcAddress(user32, "IsWindowVisible")));
  const bool visible = is_visible != nullptr && is_visible(window) != FALSE;
  ::FreeLibrary(user32);
  return visible;
}

}  // namespace zorbant::win32
