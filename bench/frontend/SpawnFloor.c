/* The least a wrapper can cost: a static C program that starts its first
   argument with the rest and waits for it.  The benchmark's reference. */
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
  pid_t pid;
  int status;
  if (argc < 2 || posix_spawn(&pid, argv[1], 0, 0, argv + 1, environ) != 0) return 1;
  waitpid(pid, &status, 0);
  return 0;
}
