/* The least a wrapper like ours can cost: a static C program that starts
   the encoder with its arguments, waits for it, and writes the pairs after
   --tags2 as a version 2.0 tag in place at the end of the encoder's output,
   its last argument.  The benchmark's reference.  On POSIX, with
   --move-tag, an output that begins with a tag is copied anew without it
   and the tag goes to its end (with --move-tag-same-offsets, as many bytes
   are copied where the offsets agree: see floor_tag_move_to_end).

     spawn_floor [--move-tag | --move-tag-same-offsets] ENCODER ARGUMENT... OUTPUT [--tags2 KEY=VALUE...] */
#include <string.h>

#include "FloorTag.h"

#ifdef _WIN32
#include <wchar.h>
#include <windows.h>

/* The next word of a command line: blanks end it, double quotes enclose a
   run.  Gives its end in |line|, and the word in |word|. */
static const wchar_t* next_word(const wchar_t* line, wchar_t* word) {
  while (*line == L' ' || *line == L'\t') ++line;
  int quoted = 0;
  while (*line != 0 && (quoted || (*line != L' ' && *line != L'\t'))) {
    if (*line == L'"') quoted = !quoted;
    else *word++ = *line;
    ++line;
  }
  *word = 0;
  return line;
}

/* On Windows: the encoder's command line is ours between the floor's own
   name and --tags2, as it stands; CreateProcessW, wait, the tag. */
int main(void) {
  static wchar_t line[32768], word[32768], encoder[32768];
  wcscpy(line, GetCommandLineW());
  const wchar_t* at = next_word(line, word);
  while (*at == L' ' || *at == L'\t') ++at;
  const wchar_t* encoder_start = at;
  const wchar_t* output = 0;
  static wchar_t output_word[32768];
  const wchar_t* tags = 0;
  for (;;) {
    const wchar_t* before = at;
    at = next_word(at, word);
    if (word[0] == 0) break;
    if (wcscmp(word, L"--tags2") == 0) {
      size_t n = (size_t)(before - encoder_start);
      wmemcpy(encoder, encoder_start, n);
      encoder[n] = 0;
      tags = at;
      break;
    }
    wcscpy(output_word, word);
    output = output_word;
  }
  if (tags == 0) wcscpy(encoder, encoder_start);
  STARTUPINFOW startup;
  PROCESS_INFORMATION process;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessW(0, encoder, 0, 0, TRUE, 0, 0, 0, &startup, &process)) return 1;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (tags == 0 || output == 0) return 0;

  static struct floor_tag tag;
  static char item[32768 * 3], name[32768 * 3];
  floor_tag_begin(&tag);
  for (;;) {
    tags = next_word(tags, word);
    if (word[0] == 0) break;
    int n = WideCharToMultiByte(CP_UTF8, 0, word, -1, item, sizeof item, 0, 0);
    if (n == 0) return 1;
    const char* equals = strchr(item, '=');
    if (equals == 0) continue;
    floor_tag_item(&tag, item, (size_t)(equals - item), equals + 1, strlen(equals + 1));
  }
  floor_tag_end(&tag);
  if (WideCharToMultiByte(CP_UTF8, 0, output, -1, name, sizeof name, 0, 0) == 0) return 1;
  return floor_tag_write(&tag, name);
}

#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
  int move = 0, same_offsets = 0;
  if (argc > 1 && (strcmp(argv[1], "--move-tag") == 0 || strcmp(argv[1], "--move-tag-same-offsets") == 0)) {
    move = 1;
    same_offsets = strcmp(argv[1], "--move-tag-same-offsets") == 0;
    ++argv;
    --argc;
  }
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
  if (move) return floor_tag_move_to_end(&tag, argv[tags - 1], same_offsets);
  return floor_tag_write(&tag, argv[tags - 1]);
}
#endif
