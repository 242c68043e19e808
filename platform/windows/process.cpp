// Starting the encoder: where it is looked for, its environment, the job
// that ends it with this program, and the wait.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "platform/Ascii.h"
#include "platform/windows/errors.h"
#include "platform/windows/files.h"
#include "platform/windows/services.h"
#include "platform/windows/text.h"

namespace zorbant::win32 {

std::wstring ProgramFileName() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return std::wstring();
    if (n < name.size()) {
      name.resize(n);
      return name;
    }
    if (name.size() >= 32768) return std::wstring();
    name.resize(name.size() * 2);  // cut short: a longer name than the buffer
  }
}

namespace {

// CreateProcessW's limit: 32,767 characters with the zero that ends them.
constexpr std::size_t kCommandLineLimit = 32766;

std::string FolderOf(std::string path) {
  const std::string::size_type end = path.find_last_of("\\/");
  path.resize(end == std::string::npos ? 0 : end);
  return path;
}

bool IsAbsoluteFolder(const std::string& folder) {
  return (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/')) ||
         folder.rfind("\\\\", 0) == 0;
}

// A folder the system names: GetSystemDirectoryW and its like.
template <typename Query>
std::string SystemFolder(Query query) {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const UINT n = query(folder.data(), static_cast<UINT>(folder.size()));
  if (n == 0 || n >= folder.size()) return std::string();
  folder.resize(n);
  return Utf8Of(folder);
}

std::wstring EnvironmentVariable(const wchar_t* name) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring value(size, L'\0');
  const DWORD n = ::GetEnvironmentVariableW(name, value.data(), size);
  value.resize(n < size ? n : 0);
  return value;
}

// Where a bare program name is looked for: the program's own folder, the
// system folders, then the absolute folders of PATH.  The system's own search
// also looks in the current directory, where a ripper may be writing into a
// downloaded album's folder: a program planted there must not be run.
std::vector<std::string> ProgramFolders() {
  std::vector<std::string> folders;
  const std::wstring own = ProgramFileName();
  if (!own.empty()) folders.push_back(FolderOf(Utf8Of(own)));
  for (const std::string& folder : {SystemFolder(::GetSystemDirectoryW), SystemFolder(::GetWindowsDirectoryW)})
    if (!folder.empty()) folders.push_back(folder);
  const std::string path = Utf8Of(EnvironmentVariable(L"PATH"));
  std::string::size_type start = 0;
  while (!path.empty() && start <= path.size()) {
    std::string::size_type end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') folder = folder.substr(1, folder.size() - 2);
    if (IsAbsoluteFolder(folder)) folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

// A file opened for no access at all, as any file allows, only to be told
// apart: it shares everything.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileId IdOf(HANDLE file) {
  FileId id;
  BY_HANDLE_FILE_INFORMATION info;
  if (file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info))
    id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, true};
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return id;
}

FileId IdOfName(const std::wstring& path) {
  return IdOf(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
}

// The file this program runs from.
const FileId& OwnFile() {
  static const FileId own = [] {
    const std::wstring name = ProgramFileName();
    return name.empty() ? FileId{} : IdOfName(name);
  }();
  return own;
}

// A file, and not this program under another name: a copy of it named as
// the encoder would start it again, and again.
bool IsOtherProgramFile(const std::string& name) {
  const std::wstring path = SystemPath(name);
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  return !(IdOfName(path) == OwnFile());
}

// The file to start for |program|: a name with a folder as it stands, a
// bare name by the search above (".exe" added to a name without an
// extension); empty when none is found.
std::string ProgramToStart(const std::string& program) {
  if (program.empty()) return std::string();
  if (program.find_first_of("\\/:") != std::string::npos) return program;
  const std::string file = program.find('.') == std::string::npos ? program + ".exe" : program;
  for (const std::string& folder : ProgramFolders()) {
    const bool ended = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    const std::string candidate = folder + (ended ? "" : "\\") + file;
    if (IsOtherProgramFile(candidate)) return candidate;
  }
  return std::string();
}

// The name of an environment entry ("NAME=value"; a name may begin with
// "="), upper-cased: the system finds variables in any letter case.
std::wstring UpperName(const wchar_t* entry) {
  std::wstring name;
  for (const wchar_t* c = entry; *c != L'\0' && (*c != L'=' || c == entry); ++c) name.push_back(UpperAscii(*c));
  return name;
}

// The child's environment: ours, with the mark that tells an instance of
// this program that it was started as its own encoder, where it sorts.
std::wstring ChildEnvironment() {
  const std::wstring name = WideOf(kEncoderParentMark);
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
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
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

// A child that must not run on: it ends here, before it is let go.
void EndProcess(PROCESS_INFORMATION& process) {
  if (::TerminateProcess(process.hProcess, 1)) ::WaitForSingleObject(process.hProcess, INFINITE);
  CloseProcess(process);
}

}  // namespace

bool FileId::operator==(const FileId& other) const {
  return known && other.known && volume == other.volume && index_high == other.index_high &&
         index_low == other.index_low;
}

std::string FindProgram(const std::string& program) { return ProgramToStart(program); }

bool SameFile(const std::string& a, const std::string& b) {
  return IdOfName(SystemPath(a)) == IdOfName(SystemPath(b));
}

ProcessOutcome RunAndWait(const std::string& program, const std::string& command_line, std::uint16_t show_window,
                          JobAssignment assign) {
  ProcessOutcome outcome;
  // The program alone: a name with a folder, or one bare name, ".exe" added
  // when it has no extension.
  if (!program.empty()) outcome.looked_for = {program};
  outcome.searched = "the program's own folder, the system folders and the folders of PATH";
  const std::string file = ProgramToStart(program);
  if (file.empty()) return outcome;
  const std::wstring program_path = SystemPath(file);
  STARTUPINFOW startup;
  ::ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show_window;
  // CreateProcessW may write into the command line it is given.
  std::wstring line = WideOf(command_line);
  outcome.program_file = file;
  if (line.size() > kCommandLineLimit) {
    // Windows refuses it, or a system that takes it may cut it short: the
    // encoder would miss arguments, its file names among them.
    outcome.command_line_length = line.size();
    outcome.command_line_limit = kCommandLineLimit;
    return outcome;
  }
  std::wstring environment = ChildEnvironment();
  // The program found is named apart; the child still gets the command line
  // exactly as it stands.  Suspended until it is in the job, so that
  // nothing it starts can leave before.
  auto start = [&](DWORD more_flags, PROCESS_INFORMATION* process) {
    ::ZeroMemory(process, sizeof *process);
    return ::CreateProcessW(program_path.c_str(), line.data(), nullptr, nullptr, TRUE,
                            NORMAL_PRIORITY_CLASS | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | more_flags,
                            environment.data(), nullptr, &startup, process) != FALSE;
  };
  PROCESS_INFORMATION process;
  if (!start(0, &process)) {
    // Found, and not a program this Windows runs (ERROR_BAD_EXE_FORMAT) or
    // not one it may run.
    outcome.start_failure = LastError();
    return outcome;
  }
  HANDLE job = KillOnCloseJob();
  if (job != nullptr && !assign(job, process.hProcess)) {
    // Before Windows 8 a process in a job (a ripper's) cannot be put into a
    // second one; outside the ripper's job, where it lets us, ours holds.
    // Failing that the encoder runs as it is: a track encoded matters more
    // than one that might outlast a cancel.
    PROCESS_INFORMATION away;
    if (start(CREATE_BREAKAWAY_FROM_JOB, &away)) {
      // The one in our job runs; the other never ran a line of its own.
      if (assign(job, away.hProcess)) std::swap(process, away);
      EndProcess(away);
    }
  }
  if (::ResumeThread(process.hThread) == static_cast<DWORD>(-1)) {
    // It never ran: nothing was encoded.
    EndProcess(process);
    if (job != nullptr) ::CloseHandle(job);
    return outcome;
  }
  outcome.started = true;
  outcome.looked_for.clear();
  outcome.searched.clear();
  DWORD exit_code = 0;
  const bool ended = ::WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                     ::GetExitCodeProcess(process.hProcess, &exit_code) && exit_code != STILL_ACTIVE;
  if (!ended) {
    // An encoder whose end cannot be seen has not been seen to succeed.
    ::TerminateProcess(process.hProcess, 1);
    exit_code = ERROR_GEN_FAILURE;
  }
  CloseProcess(process);
  // Whatever the encoder started and left running ends with the job.
  if (job != nullptr) ::CloseHandle(job);
  outcome.exit_code = exit_code;
  return outcome;
}

}  // namespace zorbant::win32
