/* The least a wrapper like ours can cost: a static C program that starts
   the encoder with its arguments, waits for it, and writes the pairs after
   --tags2 as a version 2.0 tag in place at the end of the encoder's output,
   its last argument.  The benchmark's reference.

     spawn_floor ENCODER ARGUMENT... OUTPUT [--tags2 KEY=VALUE...] */
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>

#include "FloorTag.h"

extern char** environ;

int main(int argc, char** argv) {
  int tags = argc;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--tags2") == 0) {
      tags = i;
      break;
    }
  }
  if (tags < 3) return 1;
  argv[tags] = 0;  /* the encoder's arguments end here */
  pid_t pid;
  int status;
  if (posix_spawn(&pid, argv[1], 0, 0, argv + 1, environ) != 0) return 1;
  waitpid(pid, &status, 0);
  if (tags == argc) return 0;

  static struct floor_tag tag;
  floor_tag_begin(&tag);
  for (int i = tags + 1; i < argc; ++i) {
    const char* equals = strchr(argv[i], '=');
    if (equals == 0) continue;
    floor_tag_item(&tag, argv[i], (size_t)(equals - argv[i]), equals + 1, strlen(equals + 1));
  }
  floor_tag_end(&tag);
  return floor_tag_write(&tag, argv[tags - 1]);
}
