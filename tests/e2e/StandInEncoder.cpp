// A stand-in for the Musepack encoder, for the tests and the benchmark.  It
// does what the program relies on of the real one, and shows what it got:
//
//   STAND_IN_RECORD   file that receives argv, each word followed by a zero
//                     byte (argv[0] as given; on Windows its base name).  On Windows also
//                     <record>.cmdline, the command line as GetCommandLineA
//                     gives it, and <record>.startup, "flags=N show=N" from
//                     GetStartupInfoA
//   STAND_IN_CONTENT  the stream it writes (default below)
//   STAND_IN_CONTENT_FILE a file whose bytes are the stream it writes
//   STAND_IN_SLEEP_MS time to take before writing
//   STAND_IN_EXIT     its exit code
//   STAND_IN_PID_FILE file that receives its process id, in decimal, once
//                     its stream is written
//   STAND_IN_LINGER_MS time to take after that, before it ends
//   STAND_IN_NO_STREAM when set, it writes no stream: no file, nothing on
//                     standard output (an encoder that fails early)
//   STAND_IN_RAISE    POSIX: a signal number it ends by at the end, in
//                     place of an exit code (a crash)
//   STAND_IN_SIGNAL_FILE POSIX: every SIGINT, SIGTERM and SIGHUP that
//                     reaches it appends its number and a line feed there;
//                     the first ends it as it ends a program that does not
//                     catch it, after STAND_IN_SIGNAL_GRACE_MS (default 0;
//                     with a grace it waits busily)
//   STAND_IN_IGNORE_SIGNALS POSIX: when set, it ignores SIGINT, SIGTERM and
//                     SIGHUP
//   STAND_IN_SIGNAL_PARENT_LATER POSIX: "SIGNAL MS": when it ends, it leaves
//                     behind a process of its own that sends SIGNAL to its
//                     parent MS milliseconds later (a Cancel that comes once
//                     the encoder is done)
//
//   STAND_IN_REFUSE_EXISTING when set, it ends with code 72 when its output
//                     file exists already (where Debian's mpcenc would ask)
//   STAND_IN_GIVEN_OUTPUT when set, with two file names the last is its
//                     output whatever its extension, as Debian's mpcenc takes it
//
// Built with STAND_IN_ANSI (Windows), it is an encoder built for the system's
// code page alone: it takes its names from the ANSI main() and opens them
// with fopen, and it reads its input.  A file it cannot open ends it with
// code 1 and "ansienc: cannot open 'NAME'" on standard error.
//
// "--stderr NAME" as its first two arguments: it appends one line to NAME.
// Its last argument is the file to write, or "-" for standard output; when
// that is no ".mpc" name it is the input, and the output is named after it.
// An input of "-" makes it copy standard input into its stream.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char kDefaultContent[] = "MPCK stand-in stream\n";

#ifdef _WIN32
const char kFolderEnds[] = "\\/:";
#else
const char kFolderEnds[] = "/";
#endif

std::string::size_type LastDot(const std::string& name) {
  const std::string::size_type at = name.find_last_of(std::string(".") + kFolderEnds);
  return at != std::string::npos && name[at] == '.' ? at : std::string::npos;
}

bool EndsWithMpc(const std::string& name) {
  const std::string::size_type dot = LastDot(name);
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".MPC";
}

std::string WithMpc(const std::string& name) {
  const std::string::size_type dot = LastDot(name);
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".mpc";
}

// Writes |bytes| into the file |name|, emptied first or appended to.
bool PutFile(const std::string& name, bool append, const std::string& bytes) {
#if defined(_WIN32) && !defined(STAND_IN_ANSI)
  // UTF-8 names (the manifest's code page), of any length.
  std::wstring wide(name.size() + 1, L'\0');
  wide.resize(static_cast<std::size_t>(
      ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                            static_cast<int>(wide.size()))));
  if (wide.size() >= MAX_PATH - 12) {
    std::wstring full(32768, L'\0');
    full.resize(::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    wide = L"\\\\?\\" + full;
  }
  HANDLE file = ::CreateFileW(wide.c_str(), append ? GENERIC_READ | FILE_APPEND_DATA : GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Wine's appends are not atomic: the program's lock on a shared log, far
  // past its end, is taken here too, so that parallel runs keep every line.
  OVERLAPPED lock;
  ::ZeroMemory(&lock, sizeof lock);
  lock.Offset = 0xFFFFFFFE;
  lock.OffsetHigh = 0x7FFFFFFF;
  const bool locked = append && ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock);
  DWORD put = 0;
  const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                  put == bytes.size();
  if (locked) ::UnlockFileEx(file, 0, 1, 0, &lock);
  return ::CloseHandle(file) && ok;
#else
  std::FILE* file = std::fopen(name.c_str(), append ? "ab" : "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
#endif
}

#ifdef STAND_IN_ANSI
// Opens |name| (but "-") as |mode| says and closes it again; where it
// cannot, says so.
bool Opens(const std::string& name, const char* mode) {
  if (name.empty() || name == "-") return true;
  std::FILE* file = std::fopen(name.c_str(), mode);
  if (file == nullptr) {
    std::fprintf(stderr, "ansienc: cannot open '%s'\n", name.c_str());
    return false;
  }
  std::fclose(file);
  return true;
}
#endif

std::string ReadAll(std::FILE* from) {
  std::string data;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, from)) > 0) data.append(buffer, got);
  return data;
}

std::string ReadAllStdin() { return ReadAll(stdin); }

std::string Stream() {
  if (const char* name = std::getenv("STAND_IN_CONTENT_FILE")) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return {};
    std::string data = ReadAll(file);
    std::fclose(file);
    return data;
  }
  const char* content = std::getenv("STAND_IN_CONTENT");
  return content ? content : kDefaultContent;
}

// STAND_IN_CONTENT_FILE copied into |output| in the kernel, as an encoder
// writes a long track without holding all of it; false where that cannot be
// done, and the stream is written the usual way.
bool CopyContentFile(const std::string& output) {
#ifdef _WIN32
  (void)output;
  return false;
#else
  const char* name = std::getenv("STAND_IN_CONTENT_FILE");
  if (name == nullptr) return false;
  struct stat content, existing;
  if (::stat(name, &content) != 0 ||
      (::stat(output.c_str(), &existing) == 0 && existing.st_dev == content.st_dev && existing.st_ino == content.st_ino))
    return false;  // its own output: read before it is written
  const int in = ::open(name, O_RDONLY);
  if (in < 0) return false;
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  bool done = out >= 0;
  while (done) {
    const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (copied == 0) break;
    done = copied > 0;
  }
  if (out >= 0 && ::close(out) != 0) done = false;
  ::close(in);
  return done;
#endif
}

#ifndef _WIN32
int g_signal_file = -1;
volatile sig_atomic_t g_first_signal = 0;
bool g_grace = false;

extern "C" void RecordSignal(int signal_number) {
  char line[8];
  int n = 0;
  if (signal_number >= 10) line[n++] = static_cast<char>('0' + signal_number / 10);
  line[n++] = static_cast<char>('0' + signal_number % 10);
  line[n++] = '\n';
  if (::write(g_signal_file, line, static_cast<std::size_t>(n)) < 0) {
  }
  if (g_first_signal == 0) g_first_signal = signal_number;
  if (!g_grace) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
  }
}

void WatchSignals() {
  const int kEnds[] = {SIGINT, SIGTERM, SIGHUP};
  if (std::getenv("STAND_IN_IGNORE_SIGNALS") != nullptr) {
    for (int s : kEnds) ::signal(s, SIG_IGN);
  }
  const char* file = std::getenv("STAND_IN_SIGNAL_FILE");
  if (file == nullptr) return;
  g_signal_file = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  g_grace = std::getenv("STAND_IN_SIGNAL_GRACE_MS") != nullptr;
  struct sigaction record = {};
  record.sa_handler = RecordSignal;
  for (int s : kEnds) ::sigaction(s, &record, nullptr);
}

// Ends as the first signal that came ends a program, once its grace is over.
// With a grace it keeps to the processor, so that each signal is taken at
// once and two that come close together are not one.
void Pause(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::chrono::steady_clock::time_point ends{};
  bool ending = false;
  while (std::chrono::steady_clock::now() < until || ending) {
    if (g_first_signal != 0 && !ending) {
      const char* grace = std::getenv("STAND_IN_SIGNAL_GRACE_MS");
      ends = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace ? std::atoi(grace) : 0);
      ending = true;
    }
    if (ending && std::chrono::steady_clock::now() >= ends) {
      ::signal(g_first_signal, SIG_DFL);
      ::raise(g_first_signal);
    }
    if (!g_grace) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
// A process that outlives this one, holds none of its files, and signals
// the parent after the time given.
void SignalParentLater(const char* setting) {
  const int signal_number = std::atoi(setting);
  const char* blank = std::strchr(setting, ' ');
  const int ms = blank != nullptr ? std::atoi(blank + 1) : 0;
  const pid_t parent = ::getppid();
  if (::fork() != 0) return;
  ::setsid();
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  ::kill(parent, signal_number);
  ::_exit(0);
}
#else
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
#endif

void Record(const char* record, int argc, char** argv) {
  const char* base = argv[0];
#ifdef _WIN32
  for (const char* p = argv[0]; *p != '\0'; ++p) {
    if (std::strchr(kFolderEnds, *p) != nullptr) base = p + 1;
  }
#endif
  std::string words = std::string(base) + '\0';
  for (int i = 1; i < argc; ++i) words += std::string(argv[i]) + '\0';
  PutFile(record, false, words);
#ifdef _WIN32
  PutFile(std::string(record) + ".cmdline", false, ::GetCommandLineA());
  STARTUPINFOA startup;
  ::GetStartupInfoA(&startup);
  PutFile(std::string(record) + ".startup", false,
            "flags=" + std::to_string(startup.dwFlags) + " show=" + std::to_string(startup.wShowWindow));
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The stream's bytes pass unchanged.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  WatchSignals();
#endif
  if (const char* record = std::getenv("STAND_IN_RECORD")) Record(record, argc, argv);
  if (const char* sleep = std::getenv("STAND_IN_SLEEP_MS")) Pause(std::atoi(sleep));
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--stderr") == 0) {
    PutFile(argv[2], true, "stand-in encoder ran\r\n");
    first = 3;
  }
  if (argc > first && std::getenv("STAND_IN_NO_STREAM") == nullptr) {
    const std::string last = argv[argc - 1];
    std::string input = argc - 2 >= first ? argv[argc - 2] : "";
    std::string output = last;
    const bool given = std::getenv("STAND_IN_GIVEN_OUTPUT") != nullptr && argc - 2 >= first;
    if (last != "-" && !EndsWithMpc(last) && !given) {
      input = last;
      output = WithMpc(last);
    }
#ifdef STAND_IN_ANSI
    // What it reads and what it writes, by the names it was given.
    if (!Opens(input, "rb") || !Opens(output, "ab")) return 1;
#endif
    const bool from_stdin = input == "-";
    std::string stream = from_stdin ? ReadAllStdin() : std::string();
    if (std::getenv("STAND_IN_REFUSE_EXISTING") != nullptr && output != "-") {
      if (std::FILE* existing = std::fopen(output.c_str(), "rb")) {
        std::fclose(existing);
        return 72;
      }
    }
    if (from_stdin || output == "-" || !CopyContentFile(output)) {
      if (!from_stdin) stream = Stream();
      if (output == "-") {
        if (std::fwrite(stream.data(), 1, stream.size(), stdout) != stream.size() || std::fflush(stdout) != 0)
          return 70;
      } else if (!PutFile(output, false, stream)) {
        return 71;
      }
    }
  }
  if (const char* pid_file = std::getenv("STAND_IN_PID_FILE")) {
#ifdef _WIN32
    PutFile(pid_file, false, std::to_string(::GetCurrentProcessId()));
#else
    PutFile(pid_file, false, std::to_string(::getpid()));
#endif
  }
  if (const char* linger = std::getenv("STAND_IN_LINGER_MS")) Pause(std::atoi(linger));
#ifndef _WIN32
  if (const char* later = std::getenv("STAND_IN_SIGNAL_PARENT_LATER")) SignalParentLater(later);
  if (const char* raise_signal = std::getenv("STAND_IN_RAISE")) {
    ::signal(std::atoi(raise_signal), SIG_DFL);
    ::raise(std::atoi(raise_signal));
  }
#endif
  const char* code = std::getenv("STAND_IN_EXIT");
  return code != nullptr ? std::atoi(code) : 0;
}
