// One run of a program as a child of a whole-program benchmark, timed from
// its spawn to the end of the wait, and rounds of such runs taking turns.
// POSIX.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace zorbant::bench {

// Starts |argv| (its program's path first, a null last) in |cwd|, with |env|
// (a null last) as its whole environment and standard output and error on
// /dev/null; its process id.  A program that cannot be started ends the
// benchmark.
inline pid_t SpawnQuietly(const std::vector<char*>& argv, const std::vector<char*>& env, const std::string& cwd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  return pid;
}

// Runs |program| with |args| as SpawnQuietly does and gives the milliseconds
// from its spawn to its exit.  A run that fails ends the benchmark, naming
// |label|.
inline double TimedRun(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<char*>& env, const std::string& cwd, const char* label) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = SpawnQuietly(argv, env, cwd);
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", label);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// |rounds| rounds of |count| commands taking turns, after |warm_up| rounds
// in their order that are not kept; |run|(k) runs command k and gives its
// time.  Each command's times, round by round.
template <typename Run>
std::vector<std::vector<double>> TakingTurns(std::size_t count, int warm_up, int rounds, Run run) {
  for (int warm = 0; warm < warm_up; ++warm) {
    for (std::size_t k = 0; k < count; ++k) run(k);
  }
  std::vector<std::vector<double>> times(count);
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::mt19937 shuffle(2024);
  for (int i = 0; i < rounds; ++i) {
    // Each round in another order, so that none always follows the same:
    // what the one before leaves in the page cache and on the disk (a file
    // not yet written back, or one that is) costs the next.
    std::shuffle(order.begin(), order.end(), shuffle);
    for (const std::size_t k : order) times[k].push_back(run(k));
  }
  return times;
}

}  // namespace zorbant::bench
