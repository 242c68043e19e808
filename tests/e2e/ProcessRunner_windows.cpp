/*
 * Starts a program with its standard handles on pipes or files and serves the pipes from three
 * threads: two drain standard output and error, one feeds standard input. The calling thread
 * meanwhile waits for the program and looks for the file that calls for the end and for the
 * timeout. The results are complete only after the threads are joined, and the readers return only
 * when the last process holding a write end has let go. A guarded program runs in a job, through
 * which it is killed with what it started.
 */
#include "tests/e2e/ProcessRunner.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <stdexcept>
#include <thread>

namespace zorbant::testing {
namespace {

// The first call only counts the UTF-16 units, the second fills them in: the two bytes of "é"
// become one unit. Empty text returns early because the function fails for a length of 0.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

void AppendQuoted(std::string& line, const std::string& word) {
  if (word.find('"') != std::string::npos)
    throw std::invalid_argument("a Windows command line cannot carry a double quote: " + word);
  line.push_back('"');
  line.append(word);
  line.push_back('"');
}

std::wstring UpperName(const std::wstring& entry) {
  // The search starts at 1 because Windows keeps entries such as "=C:=C:\dir", whose name is
  // "=C:". Upper case makes "Path" and "PATH" the same name.
  std::wstring name = entry.substr(0, entry.find(L'=', 1));
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  return name;
}

// The test's own environment with |changes| in place of the variables of
// the same names, as a block of zero-ended strings.
std::wstring EnvironmentBlock(const std::vector<std::string>& changes) {
  std::vector<std::wstring> entries;
  for (const std::string& change : changes) entries.push_back(Wide(change));
  wchar_t* own = ::GetEnvironmentStringsW();
  for (const wchar_t* p = own; *p != L'\0'; p += std::wcslen(p) + 1) {
    const std::wstring entry(p);
    bool replaced = false;
    for (const std::string& change : changes) replaced = replaced || UpperName(Wide(change)) == UpperName(entry);
    if (!replaced) entries.push_back(entry);
  }
  ::FreeEnvironmentStringsW(own);
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block.push_back(L'\0');
  }
  // One more zero ends the block: A=1 and B=2 become "A=1", zero, "B=2", zero, zero.
  block.push_back(L'\0');
  return block;
}

// It has no destructor: RunProcess closes each end itself, at the point where the other side must
// see it go.
struct Pipe {
  HANDLE read = nullptr, write = nullptr;
  // The child's end is inherited, ours is not.
  explicit Pipe(bool child_reads) {
    // Both ends start out inheritable, then ours loses the flag. A child that inherited the write
    // end of its own standard input would never read its end.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (!::CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    ::SetHandleInformation(child_reads ? write : read, HANDLE_FLAG_INHERIT, 0);
  }
};

// The handle is cleared, so a second Close of the same variable does nothing; RunProcess relies on
// this for |in.write|.
void Close(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  handle = nullptr;
}

// Reads |from| to its end; |check| after every piece.
void Drain(HANDLE from, std::string* sink, const std::function<void()>& check) {
  char buffer[65536];
  DWORD got = 0;
  // ReadFile fails once the last write end is closed, which is the normal way out.
  while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    sink->append(buffer, got);
    if (check) check();
  }
}

// Ends its processes when it is closed: with the test, should that end first.
HANDLE KillOnCloseJob() {
  // Without security attributes the handle is not inherited, so no child can keep the job open.
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) throw std::runtime_error("CreateJobObject failed");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
  ::ZeroMemory(&limits, sizeof limits);
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  std::string line;
  AppendQuoted(line, argv.at(0));
  if (!options.raw_arguments.empty()) {
    line.push_back(' ');
    line.append(options.raw_arguments);
  } else {
    for (std::size_t i = 1; i < argv.size(); ++i) {
      line.push_back(' ');
      AppendQuoted(line, argv[i]);
    }
  }
  if (options.stdin_terminal) throw std::invalid_argument("no pseudo-terminal on Windows");
  // Not const: CreateProcessW may write into the command line it is given.
  std::wstring command_line = Wide(line);
  const std::wstring environment = EnvironmentBlock(options.env);
  const std::wstring cwd = Wide(options.cwd);

  Pipe in(true), out(false), err(false);
  // A file for a standard handle of the child; none for an empty name.
  const auto inheritable_file = [](const std::string& name, DWORD access, DWORD disposition) -> HANDLE {
    if (name.empty()) return nullptr;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // Shared for reading and writing, so that others can open the file while the child has it.
    HANDLE file = ::CreateFileW(Wide(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + name);
    return file;
  };
  HANDLE out_file = inheritable_file(options.stdout_file, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE in_file = inheritable_file(options.stdin_file, GENERIC_READ, OPEN_EXISTING);

  STARTUPINFOW startup;
  ::ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The child sees no handle at all for INVALID_HANDLE_VALUE.
  startup.hStdInput = in_file != nullptr ? in_file : in.read;
  startup.hStdOutput = options.close_stdout ? INVALID_HANDLE_VALUE : out_file != nullptr ? out_file : out.write;
  startup.hStdError = options.close_stderr ? INVALID_HANDLE_VALUE : err.write;
  PROCESS_INFORMATION process;
  ::ZeroMemory(&process, sizeof process);
  // A console of its own, without a window, as a ripper starts it.  In a
  // job of its own to be killed as one, when guarded.
  const bool guarded = options.kill_when || options.timeout_ms > 0;
  // Started suspended when guarded: it cannot start a process of its own before it is in the job.
  const BOOL started = ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW |
                                            (guarded ? CREATE_SUSPENDED : 0),
                                        const_cast<wchar_t*>(environment.c_str()),
                                        cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
  // Our copies of the child's ends must go, or the readers would wait for this very process.
  // |in_file| stays open for its position to be read at the end.
  Close(in.read);
  Close(out.write);
  Close(err.write);
  Close(out_file);
  if (!started) {
    Close(in_file);
    Close(in.write);
    Close(out.read);
    Close(err.read);
    throw std::runtime_error("cannot start " + argv[0] + ": error " + std::to_string(::GetLastError()));
  }

  ProcessResult result;
  HANDLE job = nullptr;
  if (guarded) {
    job = KillOnCloseJob();
    if (!::AssignProcessToJobObject(job, process.hProcess)) {
      ::TerminateProcess(process.hProcess, 1);
      throw std::runtime_error("cannot put " + argv[0] + " into a job: error " + std::to_string(::GetLastError()));
    }
    ::ResumeThread(process.hThread);
  }
  // The error reader and the calling thread can both kill; the exchange lets only the first
  // through. Both get there only with |kill_when| or a timeout set, so |job| exists.
  std::atomic<bool> killed{false};
  auto kill_all = [&] {
    if (!killed.exchange(true)) ::TerminateJobObject(job, 1);
  };
  std::thread out_reader(Drain, out.read, &result.out, nullptr);
  std::thread err_reader(Drain, err.read, &result.err, [&] {
    if (options.kill_when && options.kill_when(result.err)) kill_all();
  });
  // A thread of its own, as WriteFile blocks while the pipe is full and the child may be busy
  // writing output.
  std::thread feeder([&] {
    DWORD put = 0;
    std::size_t fed = 0;
    while (fed < options.stdin_data.size() &&
           ::WriteFile(in.write, options.stdin_data.data() + fed,
                       static_cast<DWORD>(options.stdin_data.size() - fed), &put, nullptr)) {
      fed += put;
    }
    if (!options.keep_stdin_open) Close(in.write);
  });

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::time_point ended_at;
  bool ended = false;
  const bool watching = !options.end_when_exists.empty() || options.timeout_ms > 0;
  // With nothing to watch for this is one wait without limit; otherwise the loop body runs about
  // every 10 ms.
  while (::WaitForSingleObject(process.hProcess, watching ? 10 : INFINITE) == WAIT_TIMEOUT) {
    if (!ended && !options.end_when_exists.empty() &&
        ::GetFileAttributesW(Wide(options.end_when_exists).c_str()) != INVALID_FILE_ATTRIBUTES) {
      ::TerminateProcess(process.hProcess, 1);
      ended_at = Clock::now();
      ended = true;
    }
    if (options.timeout_ms > 0 && !result.timed_out &&
        Clock::now() - start > std::chrono::milliseconds(options.timeout_ms)) {
      // Set once, so the kill is not repeated; the loop goes on until the program has really
      // ended.
      result.timed_out = true;
      kill_all();
    }
  }
  DWORD exit_code = 0;
  ::GetExitCodeProcess(process.hProcess, &exit_code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  // Joined before |in.write| is touched again, since the feeder may close it itself.
  feeder.join();
  Close(in.write);
  // This waits for every holder of the write ends, so the time taken below covers the processes
  // the program left behind.
  out_reader.join();
  err_reader.join();
  if (ended) result.seconds_after_end = std::chrono::duration<double>(Clock::now() - ended_at).count();
  Close(out.read);
  Close(err.read);
  // Closed after the readers are done; whatever still runs in the job ends here.
  if (job != nullptr) ::CloseHandle(job);
  result.killed = killed;
  if (in_file != nullptr) {
    // The child's handle was this one's copy: they share the position.
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    // A move by 0 from the current position changes nothing and reports where the child stopped.
    if (::SetFilePointerEx(in_file, zero, &at, FILE_CURRENT)) result.stdin_offset = at.QuadPart;
    Close(in_file);
  }
  // A crash code above the range of int turns negative: 0xC0000005 becomes -1073741819.
  result.exit_code = static_cast<int>(exit_code);
  return result;
}

}  // namespace zorbant::testing
