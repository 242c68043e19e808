// The POSIX side of the platform seam.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // renameat2
#endif

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/Env.h"
#include "platform/posix/env_posix.h"
#include "utf8/UTF8Lib.h"

namespace zorbant {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The words for the errors a user may meet; the number alone for the rest.
std::string_view ErrnoReason(int err) {
  switch (err) {
    case EBADF: return "not open";
    case EIO: return "the device reported an error";
    case EPIPE: return "the reader has gone away";
    case EBUSY: return "the file is in use";
    case ETXTBSY: return "the file is in use by a running program";
    case EISDIR: return "it is a folder";
    case ELOOP: return "too many symbolic links";
    case EFBIG: return "the file is too large";
    case EDQUOT: return "the disk quota is used up";
    case ENXIO:
    case ENODEV: return "no such device";
    case EINVAL: return "not possible for this file";
    case ESPIPE: return "it is a pipe or terminal, not a file";
    case ENOEXEC: return "not a program this system can run";
    case E2BIG: return "the argument list is too long";
    case ENOMEM: return "out of memory";
    case ECHILD: return "no such child process";
    case EAGAIN: return "resource temporarily unavailable";
    case EOPNOTSUPP: return "not supported by the file system";
    case ETIMEDOUT: return "timed out";
    case ESTALE: return "the network file is no longer there";
    case EXDEV: return "on another file system";
    case EPERM: return "not permitted";
    case EACCES: return "permission denied";
    case ENOENT: return "no such file or folder";
    case ENOTDIR: return "a part of the path is not a folder";
    case ENAMETOOLONG: return "the name is too long";
    default: return {};
  }
}

// The one place where errno becomes a program error code.  |path| is the
// file an open or rename named, to tell a missing file from a missing folder.
Status ErrnoStatus(int err, const std::string* path = nullptr) {
  switch (err) {
    case ENOENT:
      if (path != nullptr && !IsDirectory(ParentOf(*path))) return Status::Error(kInvalidFilename, kNoFolder);
      return Status::Error(kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
      return Status::Error(kInvalidFilename, ErrnoReason(err));
    case EMFILE:
    case ENFILE:
      return Status::Error(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
      return Status::Error(kAccessDenied);
    case ENOSPC:
      return Status::Error(kDiskFull);
    case EEXIST:
      return Status::AlreadyExists(err);
    default:
      return Status::Platform(err, ErrnoReason(err));
  }
}

// Network file systems whose servers copy a file's bytes themselves, so
// that none of them crosses the network.
bool CopiesOnItsOwnSide(int fd) {
  constexpr long kNfs = 0x6969, kSmb2 = 0xFE534D42, kCifs = 0xFF534D42;
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  const long type = static_cast<long>(fs.f_type);
  return type == kNfs || type == kSmb2 || type == kCifs;
}

// Writes every byte or fails; a write that stores nothing means a full disk.
Status WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus(errno);
    }
    if (put == 0) return Status::Error(kDiskFull);
    done += static_cast<std::size_t>(put);
  }
  return Status::OK();
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixFile() override { Close(); }

  Status Size(std::int64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus(errno);
    *size = st.st_size;
    return Status::OK();
  }

  Status Position(std::int64_t* position) override {
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return ErrnoStatus(errno);
    *position = at;
    return Status::OK();
  }

  Status Seek(std::int64_t position) override {
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return ErrnoStatus(errno);
    return Status::OK();
  }

  Status Read(void* buffer, std::size_t n, std::size_t* bytes_read) override {
    char* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      ssize_t got = ::read(fd_, out + done, n - done);
      if (got < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus(errno);
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    *bytes_read = done;
    return Status::OK();
  }

  Status Write(const void* data, std::size_t n) override {
    return WriteAll(fd_, std::string_view(static_cast<const char*>(data), n));
  }

  Status Truncate() override {
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(fd_, at) != 0) return ErrnoStatus(errno);
    return Status::OK();
  }

  Status Sync() override {
    if (::fsync(fd_) != 0) return ErrnoStatus(errno);
    // A new file's name is on disk only once its folder is; a file system
    // that cannot sync a folder keeps names in order without it.
    int dir;
    do {
      dir = ::open(ParentOf(name_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (dir < 0 && errno == EINTR);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return Status::OK();
  }

  int fd() const { return fd_; }

  Status Close() override {
    if (fd_ < 0) return Status::OK();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return ErrnoStatus(errno);
    return Status::OK();
  }

 private:
  int fd_;
  std::string name_;  // as opened, for its folder
};

Status OpenFd(const std::string& name, int flags, std::unique_ptr<File>* file) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrnoStatus(errno, &name);
  *file = std::make_unique<PosixFile>(fd, name);
  return Status::OK();
}

// A file by its identity, the same under every name it has: hard links and
// symbolic links included.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
};

// The file this program runs from.
const FileId& OwnFile() {
  static const FileId own = [] {
    FileId id;
    struct stat st;
    if (::stat("/proc/self/exe", &st) == 0) id = FileId{st.st_dev, st.st_ino, true};
    return id;
  }();
  return own;
}

// What a file of a name looked for is to the search.
enum class Candidate { kNone, kProgram, kNotRunnable };

// A regular file that may be run, and not this program under another name:
// a link to it named as the encoder would start it again, and again.  One
// that may not be run is worth telling; a folder or a device is no program
// at all.
Candidate CandidateOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Candidate::kNone;
  const FileId& own = OwnFile();
  if (own.known && st.st_dev == own.device && st.st_ino == own.inode) return Candidate::kNone;
  return ::access(path.c_str(), X_OK) == 0 ? Candidate::kProgram : Candidate::kNotRunnable;
}

// The first of |names| found in a folder of PATH, each name through the whole
// PATH before the next.  Only absolute folders count: an empty or relative
// entry would make the current directory part of the search.
ProgramSearch FindOnPath(const std::vector<std::string>& names) {
  ProgramSearch search;
  const char* env_path = ::getenv("PATH");
  std::string path;
  if (env_path != nullptr) {
    path = env_path;
  } else {
    std::size_t n = ::confstr(_CS_PATH, nullptr, 0);
    if (n > 0) {
      path.resize(n);
      ::confstr(_CS_PATH, path.data(), n);
      path.resize(n - 1);
    }
  }
  for (const std::string& name : names) {
    if (name.empty() || name.find('/') != std::string::npos) continue;
    std::string::size_type start = 0;
    while (start <= path.size()) {
      std::string::size_type colon = path.find(':', start);
      if (colon == std::string::npos) colon = path.size();
      std::string dir = path.substr(start, colon - start);
      start = colon + 1;
      if (dir.empty() || dir[0] != '/') continue;
      std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
      const Candidate kind = CandidateOf(candidate);
      if (kind == Candidate::kProgram) {
        search.file = candidate;
        return search;
      }
      if (kind == Candidate::kNotRunnable && search.unusable_file.empty()) {
        search.unusable_file = candidate;
        search.unusable = Status::Error(kAccessDenied, "it has no execute permission");
      }
    }
  }
  return search;
}

// The child's environment: ours, with the mark that tells an instance of
// this program that it was started as its own encoder.
std::vector<char*> ChildEnvironment(std::string& mark) {
  const std::string name = std::string(kEncoderParentMark) + "=";
  mark = name + std::to_string(::getpid());
  std::vector<char*> list;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name.c_str(), name.size()) != 0) list.push_back(*entry);
  }
  list.push_back(mark.data());
  list.push_back(nullptr);
  return list;
}

// The requests to end the program that are passed on to the encoder.
constexpr int kPassedOnSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_child = 0;     // the encoder's pid while it runs
volatile sig_atomic_t g_end_signal = 0;  // the request that came meanwhile
// We and the encoder are the terminal's foreground group: what the terminal
// sends (Ctrl-C, a hang-up) reaches the encoder by itself.
volatile sig_atomic_t g_in_foreground = 0;

extern "C" void PassOnToChild(int signal_number, siginfo_t* info, void*) {
  const int saved = errno;
  if (g_end_signal == 0) g_end_signal = signal_number;
  const pid_t child = static_cast<pid_t>(g_child);
  const bool sent_to_the_group = info != nullptr && info->si_code == SI_KERNEL && g_in_foreground != 0;
  if (child > 0 && !sent_to_the_group) ::kill(child, signal_number);
  errno = saved;
}

// Whether this process group is the foreground group of a controlling
// terminal.
bool InTerminalForeground() {
  int tty;
  do {
    tty = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (tty < 0 && errno == EINTR);
  if (tty < 0) return false;
  const bool foreground = ::tcgetpgrp(tty) == ::getpgrp();
  ::close(tty);
  return foreground;
}

constexpr std::size_t kPassedOnCount = sizeof kPassedOnSignals / sizeof kPassedOnSignals[0];

// Installs PassOnToChild for each of kPassedOnSignals that is not ignored,
// keeping what it replaced in |previous|; tells in |installed| which.
void InstallPassOn(struct sigaction (&previous)[kPassedOnCount], bool (&installed)[kPassedOnCount]) {
  struct sigaction pass_on = {};
  pass_on.sa_sigaction = PassOnToChild;
  pass_on.sa_flags = SA_RESTART | SA_SIGINFO;
  sigfillset(&pass_on.sa_mask);
  for (std::size_t i = 0; i < kPassedOnCount; ++i) {
    installed[i] = ::sigaction(kPassedOnSignals[i], &pass_on, &previous[i]) == 0;
    if (installed[i] && previous[i].sa_handler == SIG_IGN) {
      ::sigaction(kPassedOnSignals[i], &previous[i], nullptr);
      installed[i] = false;
    }
  }
}

void Reinstall(const struct sigaction (&previous)[kPassedOnCount], bool (&installed)[kPassedOnCount]) {
  for (std::size_t i = 0; i < kPassedOnCount; ++i) {
    if (installed[i]) ::sigaction(kPassedOnSignals[i], &previous[i], nullptr);
    installed[i] = false;
  }
}

// Our handlers for the length of one encoder run; a signal that was ignored
// stays ignored, for us and, as exec keeps that, for the encoder.
class SignalsPassedOn {
 public:
  SignalsPassedOn() {
    default_action_.sa_handler = SIG_DFL;
    InstallPassOn(previous_, installed_);
    // A caller that ignores SIGCHLD would have the kernel reap the encoder,
    // and its exit code would be lost.
    struct sigaction child_default = {};
    child_default.sa_handler = SIG_DFL;
    child_reset_ = ::sigaction(SIGCHLD, &child_default, &previous_child_) == 0;
  }
  // Exec would do it, but a signal may come before.  The encoder gets back
  // the caller's SIGCHLD.
  void ResetInChild() const {
    for (std::size_t i = 0; i < kCount; ++i) {
      if (installed_[i]) ::sigaction(kPassedOnSignals[i], &default_action_, nullptr);
    }
    if (child_reset_) ::sigaction(SIGCHLD, &previous_child_, nullptr);
  }
  ~SignalsPassedOn() {
    Reinstall(previous_, installed_);
    if (child_reset_) ::sigaction(SIGCHLD, &previous_child_, nullptr);
  }
  SignalsPassedOn(const SignalsPassedOn&) = delete;
  SignalsPassedOn& operator=(const SignalsPassedOn&) = delete;

 private:
  static constexpr std::size_t kCount = kPassedOnCount;
  struct sigaction previous_[kCount];
  struct sigaction default_action_ = {};
  bool installed_[kCount] = {};
  struct sigaction previous_child_ = {};
  bool child_reset_ = false;
};

// vfork and not posix_spawn: the child asks for its parent-death signal
// itself, before exec.  Called with every signal blocked; the child gets
// |mask| back.  An exec that fails gives its errno in |exec_error|.
pid_t StartChild(const char* program, char* const* argv, char* const* envp, const SignalsPassedOn& passed_on,
                 bool restore_sigpipe, const sigset_t& mask, int* exec_error) {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  const pid_t parent = ::getpid();
  volatile int* const error = exec_error;
  const pid_t pid = ::vfork();
  if (pid == 0) {
    // Until exec only system calls: the memory is the parent's.  SIGKILL, as
    // it comes only when the parent could not pass a request on (SIGKILL, a
    // crash), and the encoder must end whatever it does with other signals.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the parent ended before that
    passed_on.ResetInChild();
    // The encoder gets back what we were given.
    if (restore_sigpipe) ::sigaction(SIGPIPE, &default_action, nullptr);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::execve(program, argv, envp);
    *error = errno;
    ::_exit(127);
  }
  return pid;
}

// A name made absolute, its folder's links and "." and ".." resolved; a
// file that exists by its own real name.  What cannot be resolved stays as
// it is.
std::string FullName(const std::string& name) {
  if (char* real = ::realpath(name.c_str(), nullptr)) {
    std::string full(real);
    std::free(real);
    return full;
  }
  const std::string::size_type slash = name.find_last_of('/');
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return name;
  char* folder = ::realpath(ParentOf(name).c_str(), nullptr);
  if (folder == nullptr) return name;
  std::string full(folder);
  std::free(folder);
  return full + (full.back() == '/' ? "" : "/") + base;
}

// Ends the program as |signal_number| ends a program that does not catch it.
[[noreturn]] void EndBy(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

// The user's numeric conventions (LC_ALL, LC_NUMERIC, LANG), read once.
locale_t NumericLocale() {
  static locale_t locale = [] {
    locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    return user != static_cast<locale_t>(0) ? user
                                            : ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

class PosixEnv final : public Env {
 public:
  explicit PosixEnv(posix::WaitForChild wait) : wait_(wait) {}

  Status OpenExisting(const std::string& name, FileAccess access,
                      std::unique_ptr<File>* file) override {
    return OpenFd(name, access == FileAccess::kReadWrite ? O_RDWR : O_RDONLY, file);
  }

  Status Create(const std::string& name, std::unique_ptr<File>* file) override {
    return OpenFd(name, O_RDWR | O_CREAT | O_TRUNC, file);
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      return Status::OK();
    if (errno != EINVAL && errno != ENOSYS) return ErrnoStatus(errno, &from);
    // The file system cannot rename without replacing: a hard link cannot
    // replace either.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return Status::OK();
    }
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP)) return ErrnoStatus(errno, &from);
    // No hard links either (FAT and the like): look first.
    if (Exists(to)) return Status::AlreadyExists(EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) return ErrnoStatus(errno, &from);
    return Status::OK();
  }

  Status Delete(const std::string& name) override {
    if (::unlink(name.c_str()) != 0) return ErrnoStatus(errno, &name);
    return Status::OK();
  }

  bool Exists(const std::string& name) override {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
  }

  Status CreateLike(const std::string& name, const std::string& model, std::unique_ptr<File>* file) override {
    struct stat source;
    if (::stat(model.c_str(), &source) != 0) return ErrnoStatus(errno, &model);
    const mode_t bits = source.st_mode & 07777;
    int fd;
    do {
      // The umask can only take bits away; fchmod then gives the exact ones.
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, bits & 0777);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ErrnoStatus(errno, &name);
    auto created = std::make_unique<PosixFile>(fd, name);
    struct stat now;
    if (::fstat(fd, &now) != 0 || ((now.st_mode & 07777) != bits && ::fchmod(fd, bits) != 0)) {
      const int err = errno;
      ::unlink(name.c_str());  // a file that cannot be made like the model is not left behind
      return ErrnoStatus(err, &name);
    }
    *file = std::move(created);
    return Status::OK();
  }

  // Where the source's offset and the destination's agree within a page,
  // the kernel moves whole pages (and a file system that clones shares
  // them); a file system that copies on its own side does so at any
  // offsets.  Elsewhere the kernel copies through a pipe a page at a time,
  // slower than the buffer.
  std::optional<Status> CopyInKernel(File& from, std::int64_t offset, std::int64_t length, File& to) override {
    auto* in = dynamic_cast<PosixFile*>(&from);
    auto* out = dynamic_cast<PosixFile*>(&to);
    if (in == nullptr || out == nullptr) return std::nullopt;
    const off_t to_at = ::lseek(out->fd(), 0, SEEK_CUR);
    if (to_at < 0) return ErrnoStatus(errno);
    const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    if ((offset - to_at) % page != 0 && !CopiesOnItsOwnSide(out->fd())) return std::nullopt;
    loff_t at = offset;
    bool copied_any = false;
    while (length > 0) {
      const ssize_t done = ::copy_file_range(in->fd(), &at, out->fd(), nullptr, static_cast<std::size_t>(length), 0);
      if (done < 0) {
        if (errno == EINTR) continue;
        // No such call here, or not between these files.
        if (!copied_any && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
                            errno == EBADF || errno == ETXTBSY))
          return std::nullopt;
        return ErrnoStatus(errno);
      }
      if (done == 0) return Status::Error(kReadBeyondEnd);
      copied_any = true;
      length -= done;
    }
    return Status::OK();
  }

  Status CopyAttributes(const std::string& from, const std::string& to) override {
    struct stat source, target;
    if (::stat(from.c_str(), &source) != 0) return ErrnoStatus(errno, &from);
    if (::stat(to.c_str(), &target) != 0) return ErrnoStatus(errno, &to);
    const mode_t bits = source.st_mode & 07777;
    // Where the bits are the same already (a file system without them gives
    // every file the same), nothing is changed, so nothing can fail.
    if ((target.st_mode & 07777) == bits) return Status::OK();
    if (::chmod(to.c_str(), bits) != 0) return ErrnoStatus(errno, &to);
    return Status::OK();
  }

  // The code page of a POSIX system is UTF-8.
  std::u16string CodePageToWide(std::string_view text) override { return Utf8ToWide(text); }
  std::string WideToCodePage(std::u16string_view text) override { return WideToUtf8(text); }

  // Empty ones included: the encoder gets its arguments as given.
  std::vector<std::string> Arguments(int argc, char** argv) override {
    std::vector<std::string> list;
    list.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; ++i) {
      if (argv[i] != nullptr) list.emplace_back(argv[i]);
    }
    return list;
  }

  // Appending: the reports of runs side by side all reach the file, whole.
  // A file that another run has just made is appended to, not emptied.
  Status OpenLogFile(const std::string& name, LogFileOpen how, std::unique_ptr<File>* file) override {
    return OpenFd(name, how == LogFileOpen::kExisting ? O_RDWR | O_APPEND : O_WRONLY | O_CREAT | O_APPEND, file);
  }

  bool SameFile(const std::string& a, const std::string& b) override {
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
  }

  bool IsPlainFile(const std::string& name) override {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool IsFolder(const std::string& name) override { return IsDirectory(name); }

  bool SameName(const std::string& a, const std::string& b) override { return FullName(a) == FullName(b); }

  std::string LinkTarget(const std::string& name) override {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::string();
    char* real = ::realpath(name.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string target(real);
    std::free(real);
    return target;
  }

  bool ProbeStdout() override {
    // A reader that has gone away must fail our write (EPIPE), not end the
    // process before it can report.  The encoder gets back what we were given.
    if (::signal(SIGPIPE, SIG_IGN) == SIG_DFL) restore_sigpipe_ = true;
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0) return false;
    return S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  }

  Status WriteStdout(std::string_view bytes) override { return WriteAll(STDOUT_FILENO, bytes); }
  Status WriteStderr(std::string_view bytes) override { return WriteAll(STDERR_FILENO, bytes); }

  std::string ReadStdinLine() override {
    std::string line;
    char c = 0;
    while (ReadStdinByte(&c)) {
      if (c == '\n' || c == kEndMark) break;
      if (c == '\r') {
        SkipLineFeed();
        break;
      }
      line.push_back(c);
    }
    return line;
  }

  // The terminal that shows the message stays open once we have ended.
  bool ConsoleClosesWithProgram() override { return false; }

  // No shell: the program gets the argument vector as it is.
  ProcessOutcome RunAndWait(const ProcessLaunch& launch) override {
    ProcessOutcome outcome;
    outcome.looked_for = launch.program_names;
    outcome.searched = "the folders of PATH";
    outcome.where_to_get = "it comes in the Debian package musepack-tools";
    if (launch.arguments.empty()) return outcome;
    ProgramSearch search;
    if (launch.program_file.empty()) {
      search = FindOnPath(launch.program_names);
    } else {
      search.file = launch.program_file;
    }
    const std::string& program = search.file;
    if (program.empty()) {
      // Only one that may not be run: that one is what the user meant.
      if (!search.unusable_file.empty()) {
        outcome.program_file = search.unusable_file;
        outcome.start_failure = search.unusable;
      }
      return outcome;
    }
    // The program knows itself by the name it was found under.
    const std::string name = program.substr(program.find_last_of('/') + 1);
    std::vector<char*> argv;
    argv.reserve(launch.arguments.size() + 1);
    argv.push_back(const_cast<char*>(name.c_str()));
    for (std::size_t i = 1; i < launch.arguments.size(); ++i) {
      argv.push_back(const_cast<char*>(launch.arguments[i].c_str()));
    }
    argv.push_back(nullptr);

    std::string mark;
    const std::vector<char*> envp = ChildEnvironment(mark);
    // While requests are held, one kept since belongs to this run; else
    // none has come yet.
    if (!holding_) g_end_signal = 0;
    g_in_foreground = InTerminalForeground() ? 1 : 0;
    int exec_error = 0;
    pid_t waited = -1;
    int wait_error = 0;
    int status = 0;
    pid_t pid;
    {
      // No handler runs before the child's pid is known, nor in the child
      // while it shares our memory.
      sigset_t all, old_mask;
      sigfillset(&all);
      ::sigprocmask(SIG_BLOCK, &all, &old_mask);
      SignalsPassedOn passed_on;
      // A request to end that came before ends the run: no encoder starts.
      pid = g_end_signal != 0 ? 0
                              : StartChild(program.c_str(), argv.data(), envp.data(), passed_on, restore_sigpipe_,
                                           old_mask, &exec_error);
      if (pid < 0) exec_error = errno;
      if (pid > 0 && exec_error == 0) g_child = pid;
      ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
      if (pid > 0) {
        while ((waited = wait_(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (waited != pid) wait_error = waited < 0 ? errno : ECHILD;
      }
      g_child = 0;
    }
    outcome.program_file = program;
    // A request to end came: the encoder had it passed on, or never started.
    if (g_end_signal != 0) {
      outcome.end_request = g_end_signal;
      return outcome;
    }
    if (exec_error != 0) {
      outcome.start_failure = ErrnoStatus(exec_error);
      return outcome;
    }

    outcome.started = true;
    outcome.looked_for.clear();
    outcome.searched.clear();
    if (wait_error != 0) {
      outcome.wait_failure = ErrnoStatus(wait_error);
      return outcome;
    }
    if (WIFEXITED(status)) outcome.exit_code = static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
      outcome.end_signal = WTERMSIG(status);
      outcome.exit_code = 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    }
    return outcome;
  }

  ProgramSearch FindProgram(const ProcessLaunch& launch) override { return FindOnPath(launch.program_names); }

  void HoldEndRequests() override {
    if (holding_) return;
    g_end_signal = 0;
    InstallPassOn(held_previous_, held_);
    holding_ = true;
  }

  int PendingEndRequest() override { return g_end_signal; }

  void ReleaseEndRequests() override {
    if (!holding_) return;
    Reinstall(held_previous_, held_);
    holding_ = false;
  }

  std::string SignalName(int signal_number) override {
    const char* abbreviation = ::sigabbrev_np(signal_number);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation : std::string();
  }

  void EndByRequest(int request) override { EndBy(request); }

  bool StartedAsOwnEncoder() override { return ::getenv(kEncoderParentMark) != nullptr; }

  std::string ProgramFile() override {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 && static_cast<std::size_t>(n) < sizeof buffer ? std::string(buffer, static_cast<std::size_t>(n))
                                                                : std::string();
  }

  // Multi-byte characters of UTF-8 hold no ASCII byte.
  bool IsLeadByte(char) override { return false; }

  bool TextToDouble(const std::string& text, double* value) override {
    std::string::size_type first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    std::string::size_type last = text.find_last_not_of(" \t");
    const std::string number = text.substr(first, last - first + 1);
    // strtod also reads "inf", "nan" and hexadecimal numbers: not numbers
    // a user writes.
    for (char c : number) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if ((letter && c != 'e' && c != 'E') || c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
          c == '\v' || c == '\f')
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double result = ::strtod_l(number.c_str(), &end, NumericLocale());
    if (end != number.c_str() + number.size() || errno == ERANGE) return false;
    *value = result;
    return true;
  }

 private:
  static constexpr char kEndMark = 26;

  static bool ReadStdinByte(char* byte) {
    for (;;) {
      ssize_t got = ::read(STDIN_FILENO, byte, 1);
      if (got == 1) return true;
      if (got < 0 && errno == EINTR) continue;
      return false;
    }
  }

  // Takes the line feed after a carriage return when it is there, without
  // waiting for one that has not come yet.
  static void SkipLineFeed() {
    char c = 0;
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
      if (ReadStdinByte(&c) && c != '\n') ::lseek(STDIN_FILENO, -1, SEEK_CUR);
      return;
    }
    // A pipe or a terminal cannot give a byte back; what follows a carriage
    // return there is its line feed.
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    if (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) ReadStdinByte(&c);
  }

  const posix::WaitForChild wait_;
  bool restore_sigpipe_ = false;
  bool holding_ = false;
  struct sigaction held_previous_[kPassedOnCount] = {};
  bool held_[kPassedOnCount] = {};
};

}  // namespace

Env* Env::Default() {
  static PosixEnv* env = new PosixEnv(::waitpid);
  return env;
}

std::unique_ptr<Env> posix::NewEnvWaitingBy(WaitForChild wait) { return std::make_unique<PosixEnv>(wait); }

}  // namespace zorbant
