#include "tests/e2e/ProcessRunner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace zorbant::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Close-on-exec keeps both ends out of the program; dup2 clears the flag on the copies at 0, 1 and
// 2. Otherwise the child would hold the write end of its own standard input and never read its
// end.
void Pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// The pointers lead into |words|, which must outlive the result unchanged. execve needs the
// closing null.
std::vector<char*> CStrings(const std::vector<std::string>& words) {
  std::vector<char*> out;
  for (const std::string& w : words) out.push_back(const_cast<char*>(w.c_str()));
  out.push_back(nullptr);
  return out;
}

int OpenFile(const std::string& name, int flags) {
  const int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + name);
  return fd;
}

// Milliseconds from now until |at|, at least 0; -1 for no time at all.
int MillisecondsUntil(const Clock::time_point* at) {
  if (at == nullptr) return -1;
  // Rounded down: with 0.6 ms left this is 0, and the loop goes round until the time has come.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*at - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  Pipe(in);
  Pipe(out);
  Pipe(err);
  const int out_file = options.stdout_file.empty() ? -1 : OpenFile(options.stdout_file, O_WRONLY | O_CREAT | O_TRUNC);
  const int in_file = options.stdin_file.empty() ? -1 : OpenFile(options.stdin_file, O_RDONLY);
  int terminal = -1, terminal_side = -1;
  if (options.stdin_terminal) {
    if (::openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal_side, F_SETFD, FD_CLOEXEC);
  }
  std::vector<char*> args = CStrings(argv);
  std::vector<char*> env = CStrings(options.env);

  // A group of its own, to be killed as one.
  const bool guarded = (options.kill_when || options.timeout_ms > 0) && !options.terminal_session;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (guarded) ::setpgid(0, 0);
    if (options.terminal_session && terminal_side >= 0) {
      ::setsid();
      ::ioctl(terminal_side, TIOCSCTTY, 0);
    }
    ::signal(SIGPIPE, SIG_DFL);
    // The end comes as the test means it, whatever the test was given.
    if (options.end_signal > 0) ::signal(options.end_signal, SIG_DFL);
    for (int signal_number : options.ignored_signals) ::signal(signal_number, SIG_IGN);
    if (options.as_nobody && ::getuid() == 0) {
      const gid_t none[1] = {65534};
      if (::setgroups(1, none) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
    }
    ::dup2(terminal_side >= 0 ? terminal_side : in_file >= 0 ? in_file : in[0], 0);
    ::dup2(out_file >= 0 ? out_file : out[1], 1);
    ::dup2(err[1], 2);
    if (options.close_stdout) ::close(1);
    if (options.close_stderr) ::close(2);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  if (guarded) ::setpgid(pid, pid);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (out_file >= 0) ::close(out_file);
  if (terminal_side >= 0) ::close(terminal_side);

  ProcessResult result;
  std::size_t fed = 0;
  int in_fd = in[1];
  if (options.stdin_data.empty() && !options.keep_stdin_open) {
    ::close(in_fd);
    in_fd = -1;
  }
  Clock::time_point ended_at;
  bool ended = false;
  bool reaped = false;
  int status = 0;
  auto kill_all = [&] {
    result.killed = true;
    if (!reaped) ::kill(-pid, SIGKILL);
  };
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeout_ms);
  Clock::time_point type_at;
  bool typing_due = false, typed = false;
  int out_fd = out[0], err_fd = err[0];
  while (out_fd >= 0 || err_fd >= 0) {
    if (!ended && !options.end_when_exists.empty() && ::access(options.end_when_exists.c_str(), F_OK) == 0) {
      ::kill(pid, options.end_signal);
      ended_at = Clock::now();
      ended = true;
    }
    if (options.timeout_ms > 0 && !result.timed_out && Clock::now() >= deadline) {
      result.timed_out = true;
      kill_all();
    }
    if (result.killed && !reaped) ::kill(-pid, SIGKILL);  // again, for any started meanwhile
    pollfd fds[4];
    nfds_t n = 0;
    auto add = [&](int fd, short events) {
      if (fd >= 0) fds[n++] = pollfd{fd, events, 0};
    };
    add(out_fd, POLLIN);
    add(err_fd, POLLIN);
    add(terminal, POLLIN);  // its echo, read only so that it never fills
    const bool feeding = in_fd >= 0 && fed < options.stdin_data.size();
    if (feeding) add(in_fd, POLLOUT);
    // Files to watch for and processes to kill are looked at often.
    const bool watching = (!ended && !options.end_when_exists.empty()) || result.killed;
    Clock::time_point soon = Clock::now() + std::chrono::milliseconds(10);
    const Clock::time_point* next = watching ? &soon : nullptr;
    if (options.timeout_ms > 0 && !result.timed_out && (next == nullptr || deadline < *next)) next = &deadline;
    if (typing_due && (next == nullptr || type_at < *next)) next = &type_at;
    if (::poll(fds, n, MillisecondsUntil(next)) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    if (typing_due && Clock::now() >= type_at) {
      typing_due = false;
      typed = true;
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      reaped = done == pid;
      result.waited_for_line = done == 0;
      if (::write(terminal, options.terminal_line.data(), options.terminal_line.size()) < 0) {
        // The child has gone, and the terminal with it.
      }
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        ssize_t put = ::write(in_fd, options.stdin_data.data() + fed, options.stdin_data.size() - fed);
        if (put > 0) fed += static_cast<std::size_t>(put);
        if (put < 0 || fed == options.stdin_data.size()) {
          if (put < 0 || !options.keep_stdin_open) {
            ::close(in_fd);
            in_fd = -1;
          }
        }
        continue;
      }
      char buffer[65536];
      ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (fds[i].fd == terminal) {
        if (got <= 0) {  // EIO once the child has let go of it
          ::close(terminal);
          terminal = -1;
        }
        continue;
      }
      std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
      if (got > 0) {
        sink.append(buffer, static_cast<std::size_t>(got));
        if (options.kill_when && !result.killed && options.kill_when(result.err)) kill_all();
      } else {
        ::close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
    if (options.stdin_terminal && !typed && !typing_due &&
        (result.out.find(options.type_after) != std::string::npos ||
         result.err.find(options.type_after) != std::string::npos)) {
      typing_due = true;
      type_at = Clock::now() + std::chrono::milliseconds(options.pause_ms);
    }
  }
  if (ended) result.seconds_after_end = std::chrono::duration<double>(Clock::now() - ended_at).count();
  while (!reaped && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (in_fd >= 0) ::close(in_fd);
  if (terminal >= 0) ::close(terminal);
  if (in_file >= 0) {
    result.stdin_offset = ::lseek(in_file, 0, SEEK_CUR);
    ::close(in_file);
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

}  // namespace zorbant::testing
