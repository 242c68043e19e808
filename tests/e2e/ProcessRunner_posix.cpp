#include "tests/e2e/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace zorbant::testing {
namespace {

void Pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

std::vector<char*> CStrings(const std::vector<std::string>& words) {
  std::vector<char*> out;
  for (const std::string& w : words) out.push_back(const_cast<char*>(w.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  Pipe(in);
  Pipe(out);
  Pipe(err);
  int out_file = -1;
  if (!options.stdout_file.empty()) {
    out_file = ::open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_file < 0) throw std::runtime_error("cannot open " + options.stdout_file);
  }
  std::vector<char*> args = CStrings(argv);
  std::vector<char*> env = CStrings(options.env);

  // A group of its own, to be killed as one.
  const bool guarded = options.kill_when || options.timeout_ms > 0;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (guarded) ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    // The end comes as the test means it, whatever the test was given.
    if (options.end_signal > 0) ::signal(options.end_signal, SIG_DFL);
    for (int signal_number : options.ignored_signals) ::signal(signal_number, SIG_IGN);
    ::dup2(in[0], 0);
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

  ProcessResult result;
  std::size_t fed = 0;
  int in_fd = in[1];
  if (options.stdin_data.empty() && !options.keep_stdin_open) {
    ::close(in_fd);
    in_fd = -1;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::time_point ended_at;
  bool ended = false;
  auto kill_all = [&] {
    result.killed = true;
    ::kill(-pid, SIGKILL);
  };
  int out_fd = out[0], err_fd = err[0];
  while (out_fd >= 0 || err_fd >= 0) {
    if (!ended && !options.end_when_exists.empty() && ::access(options.end_when_exists.c_str(), F_OK) == 0) {
      ::kill(pid, options.end_signal);
      ended_at = Clock::now();
      ended = true;
    }
    if (guarded && !result.killed && options.timeout_ms > 0 &&
        Clock::now() - start > std::chrono::milliseconds(options.timeout_ms))
      kill_all();
    if (result.killed) ::kill(-pid, SIGKILL);  // again, for any started meanwhile
    pollfd fds[3];
    nfds_t n = 0;
    auto add = [&](int fd, short events) {
      if (fd >= 0) fds[n++] = pollfd{fd, events, 0};
    };
    add(out_fd, POLLIN);
    add(err_fd, POLLIN);
    const bool feeding = in_fd >= 0 && fed < options.stdin_data.size();
    if (feeding) add(in_fd, POLLOUT);
    const bool watching = (!ended && !options.end_when_exists.empty()) || options.timeout_ms > 0 || result.killed;
    if (::poll(fds, n, watching ? 10 : -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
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
      std::string& sink = fds[i].fd == out_fd ? result.out : result.err;
      if (got > 0) {
        sink.append(buffer, static_cast<std::size_t>(got));
        if (options.kill_when && !result.killed && options.kill_when(result.err)) kill_all();
      } else {
        ::close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  if (ended) result.seconds_after_end = std::chrono::duration<double>(Clock::now() - ended_at).count();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (in_fd >= 0) ::close(in_fd);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

}  // namespace zorbant::testing
