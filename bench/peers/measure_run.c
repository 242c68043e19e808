/* Runs a command and reports its wall time and peak memory.  The peak that
   wait4 gives for a child counts the memory of the process it was spawned
   from, up to its exec; started from this small static program, that is next
   to nothing, whatever the benchmark itself holds.

     measure_run RESULT PROGRAM [ARG...]

   RESULT receives one line: the exit code (128 + the signal's number when
   one ended it), the wall time in nanoseconds from the spawn to the end of
   the wait, and ru_maxrss in KiB.  The command inherits the standard
   handles. */
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const long long start = now_ns();
  pid_t pid;
  if (posix_spawn(&pid, argv[2], NULL, NULL, argv + 2, environ) != 0) return 3;
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 4;
  }
  const long long wall = now_ns() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  FILE* out = fopen(argv[1], "w");
  if (out == NULL) return 5;
  fprintf(out, "%d %lld %ld\n", code, wall, usage.ru_maxrss);
  return fclose(out) == 0 ? 0 : 5;
}
