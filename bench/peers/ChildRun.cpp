/*
 * Runs a command through the MEASURE_RUN helper and builds its ChildOutcome from two files: the
 * helper's result line and the captured standard output. A failure of the helper throws, while the
 * command's own exit code goes back to the caller to judge. Both file names come from out_file, so
 * runs that overlap in time need different ones.
 */
#include "bench/peers/ChildRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace zorbant::bench {
namespace {

// The pointers borrow from |words|, which must outlive the result and stay unchanged; the closing
// null ends the array for posix_spawn.
std::vector<char*> CStrings(const std::vector<std::string>& words) {
  std::vector<char*> out;
  for (const std::string& w : words) out.push_back(const_cast<char*>(w.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

ChildOutcome RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& out_file) {
  const std::string result_file = out_file + ".measured";
  std::vector<std::string> words{MEASURE_RUN, result_file};
  words.insert(words.end(), argv.begin(), argv.end());
  std::vector<char*> args = CStrings(words);
  std::vector<char*> envp = CStrings(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ::unlink(result_file.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + MEASURE_RUN);
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so EINTR just waits again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  ChildOutcome outcome;
  long long wall_ns = 0;
  long max_rss_kib = 0;
  std::ifstream measured(result_file);
  // The status here is the helper's, non-zero when it could not start or measure the command. A
  // command that ran and failed still passes, with its code in exit_code.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !(measured >> outcome.exit_code >> wall_ns >> max_rss_kib)) {
    throw std::runtime_error("cannot run " + argv[0]);
  }
  outcome.wall_ms = static_cast<double>(wall_ns) / 1e6;
  outcome.peak_mib = static_cast<double>(max_rss_kib) / 1024.0;
  std::ifstream in(out_file, std::ios::binary);
  outcome.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return outcome;
}

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current directory.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace zorbant::bench
