// The Win32 side of the platform seam, and the Win32 services of the front
// end (win32_services.h).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Env.h"
#include "platform/win32_services.h"

namespace zorbant {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 is wchar_t on Windows");

// The one place where GetLastError() becomes a program error code.
Status Win32Status(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      return Status::Error(kFileNotFound);
    case ERROR_PATH_NOT_FOUND:
      return Status::Error(kInvalidFilename);
    case ERROR_TOO_MANY_OPEN_FILES:
      return Status::Error(kTooManyOpenFiles);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:  // a read-only medium
      return Status::Error(kAccessDenied);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Status::Error(kDiskFull);
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return Status::AlreadyExists(static_cast<int>(err));
    case ERROR_SUCCESS:
      // A failed call that leaves no error must not read as success.
      return Status::Error(ERROR_GEN_FAILURE);
    default:
      return Status::Platform(static_cast<int>(err));
  }
}

Status LastError() { return Win32Status(::GetLastError()); }

// ReadFile and WriteFile count in DWORDs.
constexpr std::size_t kMaxTransfer = 1u << 30;

Status ReadHandle(HANDLE handle, void* buffer, std::size_t n, std::size_t* bytes_read) {
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const DWORD want = static_cast<DWORD>(std::min(n - done, kMaxTransfer));
    DWORD got = 0;
    if (!::ReadFile(handle, out + done, want, &got, nullptr)) return LastError();
    if (got == 0) break;
    done += got;
  }
  *bytes_read = done;
  return Status::OK();
}

Status WriteHandle(HANDLE handle, const void* data, std::size_t n) {
  const char* in = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    const DWORD want = static_cast<DWORD>(std::min(n - done, kMaxTransfer));
    DWORD put = 0;
    if (!::WriteFile(handle, in + done, want, &put, nullptr)) return LastError();
    if (put == 0) return Status::Error(kDiskFull);
    done += put;
  }
  return Status::OK();
}

class WindowsFile final : public File {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override { Close(); }

  Status Size(std::int64_t* size) override {
    LARGE_INTEGER li;
    if (!::GetFileSizeEx(handle_, &li)) return LastError();
    *size = li.QuadPart;
    return Status::OK();
  }

  Status Position(std::int64_t* position) override {
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    if (!::SetFilePointerEx(handle_, zero, &at, FILE_CURRENT)) return LastError();
    *position = at.QuadPart;
    return Status::OK();
  }

  Status Seek(std::int64_t position) override {
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return LastError();
    return Status::OK();
  }

  Status Read(void* buffer, std::size_t n, std::size_t* bytes_read) override {
    return ReadHandle(handle_, buffer, n, bytes_read);
  }

  Status Write(const void* data, std::size_t n) override { return WriteHandle(handle_, data, n); }

  Status Truncate() override {
    if (!::SetEndOfFile(handle_)) return LastError();
    return Status::OK();
  }

  Status Sync() override {
    if (!::FlushFileBuffers(handle_)) return LastError();
    return Status::OK();
  }

  Status Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status::OK();
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) return LastError();
    return Status::OK();
  }

 private:
  HANDLE handle_;
};

Status OpenHandle(const std::string& name, DWORD access, DWORD share, DWORD disposition,
                  std::unique_ptr<File>* file) {
  HANDLE handle = ::CreateFileA(name.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  *file = std::make_unique<WindowsFile>(handle);
  return Status::OK();
}

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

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

class WindowsEnv final : public Env {
 public:
  Status OpenExisting(const std::string& name, FileAccess access,
                      std::unique_ptr<File>* file) override {
    const DWORD rights =
        access == FileAccess::kReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    return OpenHandle(name, rights, kShareReadWrite, OPEN_EXISTING, file);
  }

  Status Create(const std::string& name, std::unique_ptr<File>* file) override {
    return OpenHandle(name, GENERIC_READ | GENERIC_WRITE, kShareReadWrite, CREATE_ALWAYS, file);
  }

  Status Rename(const std::string& from, const std::string& to) override {
    // Without MOVEFILE_REPLACE_EXISTING an existing |to| stays and the call fails.
    if (!::MoveFileExA(from.c_str(), to.c_str(), 0)) return LastError();
    return Status::OK();
  }

  Status Delete(const std::string& name) override {
    if (!::DeleteFileA(name.c_str())) return LastError();
    return Status::OK();
  }

  bool Exists(const std::string& name) override {
    return ::GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  Status CopyAttributes(const std::string& from, const std::string& to) override {
    // The attributes a program may set; the others (compressed, encrypted,
    // sparse, ...) belong to the file system.
    constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD source = ::GetFileAttributesA(from.c_str());
    if (source == INVALID_FILE_ATTRIBUTES) return LastError();
    const DWORD target = ::GetFileAttributesA(to.c_str());
    if (target == INVALID_FILE_ATTRIBUTES) return LastError();
    const DWORD wanted = (target & ~kSettable) | (source & kSettable);
    if (wanted == target) return Status::OK();
    if (!::SetFileAttributesA(to.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted)) return LastError();
    return Status::OK();
  }

  std::u16string CodePageToWide(std::string_view text) override {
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

  std::string WideToCodePage(std::u16string_view text) override {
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

  // The front end's services.  |argv| is the C runtime's cut of the command
  // line, by rules of its own: the program cuts the line itself.
  std::vector<std::string> Arguments(int, char**) override { return win32::Arguments(); }

  bool ProbeStdout() override {
    return win32::ProbeStandardHandle(win32::StandardStream::kOutput) != win32::HandleKind::kUnusable;
  }

  Status WriteStdout(std::string_view bytes) override {
    return win32::WriteStandard(win32::StandardStream::kOutput, bytes.data(), bytes.size());
  }

  Status WriteStderr(std::string_view bytes) override {
    return win32::WriteStandard(win32::StandardStream::kError, bytes.data(), bytes.size());
  }

  std::string ReadStdinLine() override { return win32::ReadStandardInputLine(); }

  bool StdinIsInteractive() override { return win32::StandardInputIsVisibleConsole(); }

  ProcessOutcome RunAndWait(const ProcessLaunch& launch) override {
    return win32::RunAndWait(launch.command_line, launch.show_window);
  }

  bool StartedAsOwnEncoder() override { return ::GetEnvironmentVariableA(kEncoderParentMark, nullptr, 0) > 0; }

  std::string ProgramFile() override {
    char name[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameA(nullptr, name, sizeof name);
    return n > 0 && n < sizeof name ? std::string(name, n) : std::string();
  }

  bool TextToDouble(const std::string& text, double* value) override {
    return win32::TextToDouble(text, value);
  }

  Status OpenLogFile(const std::string& name, LogFileOpen how, std::unique_ptr<File>* file) override {
    return win32::OpenLogFile(name, how, file);
  }

  // Of the system's code page; never in UTF-8.
  bool IsLeadByte(char byte) override { return ::IsDBCSLeadByte(static_cast<BYTE>(byte)) != FALSE; }
};

HANDLE StandardHandle(win32::StandardStream stream) {
  return ::GetStdHandle(stream == win32::StandardStream::kOutput ? STD_OUTPUT_HANDLE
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

Env* Env::Default() {
  static WindowsEnv* env = new WindowsEnv;
  return env;
}

namespace win32 {

std::vector<std::string> Arguments() { return ArgumentsOfCommandLine(::GetCommandLineA()); }

namespace {

std::string FolderOf(std::string path) {
  const std::string::size_type end = path.find_last_of("\\/");
  path.resize(end == std::string::npos ? 0 : end);
  return path;
}

bool IsAbsoluteFolder(const std::string& folder) {
  return (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/')) ||
         folder.rfind("\\\\", 0) == 0;
}

// Where a bare program name is looked for: the program's own folder, the
// system folders, then the absolute folders of PATH.  The system's own search
// also looks in the current directory, where a ripper may be writing into a
// downloaded album's folder: a program planted there must not be run.
std::vector<std::string> ProgramFolders() {
  std::vector<std::string> folders;
  char buffer[MAX_PATH * 4];
  DWORD n = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n > 0 && n < sizeof buffer) folders.push_back(FolderOf(std::string(buffer, n)));
  n = ::GetSystemDirectoryA(buffer, sizeof buffer);
  if (n > 0 && n < sizeof buffer) folders.emplace_back(buffer, n);
  n = ::GetWindowsDirectoryA(buffer, sizeof buffer);
  if (n > 0 && n < sizeof buffer) folders.emplace_back(buffer, n);
  const DWORD size = ::GetEnvironmentVariableA("PATH", nullptr, 0);
  if (size > 0) {
    std::string path(size, '\0');
    path.resize(::GetEnvironmentVariableA("PATH", path.data(), size));
    std::string::size_type start = 0;
    while (start <= path.size()) {
      std::string::size_type end = path.find(';', start);
      if (end == std::string::npos) end = path.size();
      std::string folder = path.substr(start, end - start);
      if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') folder = folder.substr(1, folder.size() - 2);
      if (IsAbsoluteFolder(folder)) folders.push_back(folder);
      start = end + 1;
    }
  }
  return folders;
}

// A file by its identity, the same under every name it has: hard links and
// symbolic links included.
struct FileId {
  DWORD volume = 0, index_high = 0, index_low = 0;
  bool known = false;
  bool operator==(const FileId& other) const {
    return known && other.known && volume == other.volume && index_high == other.index_high &&
           index_low == other.index_low;
  }
};

FileId IdOf(HANDLE file) {
  FileId id;
  BY_HANDLE_FILE_INFORMATION info;
  if (file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info))
    id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, true};
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return id;
}

// A file opened for no access at all, as any file allows, only to be told
// apart: it shares everything.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The file this program runs from.
const FileId& OwnFile() {
  static const FileId own = [] {
    std::vector<wchar_t> name(32768);
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0 || n >= name.size()) return FileId{};
    return IdOf(::CreateFileW(name.data(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  }();
  return own;
}

// A file, and not this program under another name: a copy of it named as
// the encoder would start it again, and again.
bool IsOtherProgramFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  return !(IdOf(::CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr)) == OwnFile());
}

// The file to start for the command line's program (the first of its
// |words|): a name with a folder as
// it stands, a bare name by the search above (".exe" added to a name
// without an extension); empty when none is found.
std::string ProgramToStart(const std::vector<std::string>& words) {
  if (words.empty()) return std::string();
  const std::string& program = words.front();
  if (program.find_first_of("\\/:") != std::string::npos) return program;
  const std::string file = program.find('.') == std::string::npos ? program + ".exe" : program;
  for (const std::string& folder : ProgramFolders()) {
    const bool ended = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    const std::string candidate = folder + (ended ? "" : "\\") + file;
    if (IsOtherProgramFile(candidate)) return candidate;
  }
  return std::string();
}

std::wstring UpperName(const wchar_t* entry) {
  std::wstring name;
  for (const wchar_t* c = entry; *c != L'\0' && (*c != L'=' || c == entry); ++c)
    name.push_back(*c >= L'a' && *c <= L'z' ? static_cast<wchar_t>(*c - L'a' + L'A') : *c);
  return name;
}

// The child's environment: ours, with the mark that tells an instance of
// this program that it was started as its own encoder, where it sorts.
std::wstring ChildEnvironment() {
  const std::string mark_name(kEncoderParentMark);
  const std::wstring name(mark_name.begin(), mark_name.end());
  const std::wstring mark = name + L"=" + std::to_wstring(::GetCurrentProcessId());
  std::wstring block;
  bool placed = false;
  wchar_t* own = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = own; entry != nullptr && *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring upper = UpperName(entry);
    if (upper == name) continue;
    if (!placed && upper > name) {
      block.append(mark).push_back(L'\0');
      placed = true;
    }
    block.append(entry).push_back(L'\0');
  }
  if (own != nullptr) ::FreeEnvironmentStringsW(own);
  if (!placed) block.append(mark).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// A job that ends its processes when its last handle closes, which the
// system does when this program ends, however it ends.  Its handle is not
// inherited.
HANDLE KillOnCloseJob() {
  HANDLE job = ::CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
  ::ZeroMemory(&limits, sizeof limits);
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    ::CloseHandle(job);
    return nullptr;
  }
  return job;
}

void CloseProcess(PROCESS_INFORMATION& process) {
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  process = PROCESS_INFORMATION{};
}

}  // namespace

ProcessOutcome RunAndWait(const std::string& command_line, std::uint16_t show_window) {
  ProcessOutcome outcome;
  // The command line's program alone: a name with a folder, or one bare
  // name, ".exe" added when it has no extension.
  const std::vector<std::string> words = SplitCommandLine(command_line);
  if (!words.empty()) outcome.looked_for = {words.front()};
  outcome.searched = "the program's own folder, the system folders and the folders of PATH";
  const std::string program = ProgramToStart(words);
  if (program.empty()) return outcome;
  STARTUPINFOA startup;
  ::ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show_window;
  std::wstring environment = ChildEnvironment();
  // CreateProcessA may write into the command line it is given.
  std::vector<char> line(command_line.begin(), command_line.end());
  line.push_back('\0');
  // The program found is named apart; the child still gets the command line
  // exactly as it stands.  Suspended until it is in the job, so that
  // nothing it starts can leave before.
  auto start = [&](DWORD more_flags, PROCESS_INFORMATION* process) {
    ::ZeroMemory(process, sizeof *process);
    return ::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                            NORMAL_PRIORITY_CLASS | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | more_flags,
                            environment.data(), nullptr, &startup, process) != FALSE;
  };
  PROCESS_INFORMATION process;
  if (!start(0, &process)) return outcome;
  HANDLE job = KillOnCloseJob();
  if (job != nullptr && !::AssignProcessToJobObject(job, process.hProcess)) {
    // Before Windows 8 a process in a job (a ripper's) cannot be put into a
    // second one; outside the ripper's job, where it lets us, ours holds.
    // Failing that the encoder runs as it is: a track encoded matters more
    // than one that might outlast a cancel.
    PROCESS_INFORMATION away;
    if (start(CREATE_BREAKAWAY_FROM_JOB, &away)) {
      if (::AssignProcessToJobObject(job, away.hProcess)) {
        std::swap(process, away);
      }
      ::TerminateProcess(away.hProcess, 1);  // never ran a line of its own
      CloseProcess(away);
    }
  }
  ::ResumeThread(process.hThread);
  outcome.started = true;
  outcome.looked_for.clear();
  outcome.searched.clear();
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  ::GetExitCodeProcess(process.hProcess, &exit_code);
  CloseProcess(process);
  // Whatever the encoder started and left running ends with the job.
  if (job != nullptr) ::CloseHandle(job);
  outcome.exit_code = exit_code;
  return outcome;
}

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

Status OpenLogFile(const std::string& name, LogFileOpen how, std::unique_ptr<File>* file) {
  if (how == LogFileOpen::kExisting)
    return OpenHandle(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, file);
  return OpenHandle(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, file);
}

bool TextToDouble(const std::string& text, double* value) {
  const std::u16string wide = Env::Default()->CodePageToWide(text);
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

}  // namespace win32
}  // namespace zorbant
