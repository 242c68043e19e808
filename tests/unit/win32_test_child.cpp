// A child process for the Win32 tests, built with the UTF-8 code page
// manifest like the program itself.
//   exit N       ends with exit code N
//   report ...   writes to its standard output what it received: the command
//                line, the arguments as cut, the current directory, the
//                startup flags and the code page
//   code-page    checks the UTF-8 conversions; ends with 0 when all hold
//   environment NAME...  writes "NAME=[value]" for each variable, or
//                "NAME unset", then "in job=0" or "in job=1"
//   interactive  ends with 1 when its standard input is a console, plus 2
//                when a person can see that console, plus 4 when the
//                console would close with it (ConsoleClosesWithProgram)
//   alone        ends with 1 when it is alone in its console, 2 when not
//   shared       runs "alone" in its own console and ends as that does
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Env.h"
#include "platform/windows/services.h"

namespace {

void Put(const std::string& line) {
  const std::string text = line + "\r\n";
  zorbant::win32::WriteStandard(zorbant::win32::StandardStream::kOutput, text.data(), text.size());
}

int Report(const std::vector<std::string>& args) {
  Put(std::string("cmdline=") + ::GetCommandLineA());
  for (const std::string& arg : args) Put("arg=[" + arg + "]");
  char cwd[MAX_PATH + 1];
  const DWORD n = ::GetCurrentDirectoryA(sizeof cwd, cwd);
  Put("cwd=" + std::string(cwd, n));
  STARTUPINFOA startup;
  ::GetStartupInfoA(&startup);
  Put("flags=" + std::to_string(startup.dwFlags) + " show=" + std::to_string(startup.wShowWindow));
  Put("acp=" + std::to_string(::GetACP()));
  return 0;
}

int CheckCodePage() {
  zorbant::Env* env = zorbant::Env::Default();
  int failures = 0;
  if (::GetACP() != CP_UTF8) failures |= 1;
  if (env->CodePageToWide("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") != u"\u00E9\u20AC\U0001F600")
    failures |= 2;
  if (env->WideToCodePage(u"\u00E9\u20AC\U0001F600\u4E2D") !=
      "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE4\xB8\xAD")
    failures |= 4;
  if (env->CodePageToWide("a\xC3") != u"a\uFFFD") failures |= 8;
  if (env->WideToCodePage(u"\xD800" "b") != "\xEF\xBF\xBD" "b") failures |= 16;
  return failures;
}

int Environment(const std::vector<std::string>& names) {
  for (std::size_t i = 1; i < names.size(); ++i) {
    const std::u16string name = zorbant::Env::Default()->CodePageToWide(names[i]);
    std::wstring value(32768, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(name.c_str()), value.data(),
                                              static_cast<DWORD>(value.size()));
    if (n == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
      Put(names[i] + " unset");
    } else {
      value.resize(n);
      Put(names[i] + "=[" +
          zorbant::Env::Default()->WideToCodePage(std::u16string(value.begin(), value.end())) + "]");
    }
  }
  BOOL in_job = FALSE;
  ::IsProcessInJob(::GetCurrentProcess(), nullptr, &in_job);
  Put(std::string("in job=") + (in_job ? "1" : "0"));
  return 0;
}

// Whether this process is in a job.
int Job() {
  BOOL in_job = FALSE;
  if (!::IsProcessInJob(::GetCurrentProcess(), nullptr, &in_job)) return 1;
  Put(std::string("in job=") + (in_job ? "1" : "0"));
  return 0;
}

// Writes UTF-8 text to standard output, a console here, and reads back the
// characters it shows: 1 when they are the text's, 2 when not, 0 without a
// console.
int ConsoleText() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(out, &mode)) return 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(out, &info)) return 0;
  const std::string text = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE8\xA1\xA8\xE3\x82\xBD \xCE\xA9 Bj\xC3\xB6rk";
  const std::wstring shown = L"\u041F\u0440\u0438\u0432\u0435\u0442 \u8868\u30BD \u03A9 Bj\u00F6rk";
  if (!zorbant::win32::WriteStandard(zorbant::win32::StandardStream::kOutput, text.data(), text.size()).ok())
    return 2;
  std::wstring read(shown.size() * 2, L'\0');
  DWORD got = 0;
  if (!::ReadConsoleOutputCharacterW(out, read.data(), static_cast<DWORD>(read.size()), info.dwCursorPosition, &got))
    return 0;
  read.resize(got);
  // A wide character may take two cells, each holding it.
  std::wstring once;
  for (wchar_t c : read)
    if (once.empty() || c != once.back() || c == L' ') once.push_back(c);
  return once.rfind(shown, 0) == 0 ? 1 : 2;
}

// A child of this one in the same console: "alone" there says 2.
int Shared() {
  wchar_t own[MAX_PATH + 1];
  const DWORD n = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(own, n) + L"\" alone";
  STARTUPINFOW startup;
  ::ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 0;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return static_cast<int>(code);
}

}  // namespace

int main() {
  const std::vector<std::string> args = zorbant::win32::Arguments();
  if (args.size() == 2 && args[0] == "exit")
    ::ExitProcess(static_cast<UINT>(std::strtoul(args[1].c_str(), nullptr, 10)));
  if (!args.empty() && args[0] == "report") return Report(args);
  if (args.size() == 1 && args[0] == "code-page") return CheckCodePage();
  if (!args.empty() && args[0] == "environment") return Environment(args);
  if (args.size() == 1 && args[0] == "job") return Job();
  if (args.size() == 1 && args[0] == "console-text") return ConsoleText();
  if (args.size() == 1 && args[0] == "interactive") {
    DWORD mode = 0;
    const bool console = ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
    return (console ? 1 : 0) | (zorbant::win32::StandardInputIsVisibleConsole() ? 2 : 0) |
           (zorbant::Env::Default()->ConsoleClosesWithProgram() ? 4 : 0);
  }
  if (args.size() == 1 && args[0] == "alone") return zorbant::win32::ConsoleHoldsThisProgramAlone() ? 1 : 2;
  if (args.size() == 1 && args[0] == "shared") return Shared();
  return 255;
}
