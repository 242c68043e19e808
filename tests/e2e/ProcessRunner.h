// Runs a program as a child process, as a ripper would: given standard
// input, standard output and error captured, its exit code collected.
#pragma once

#include <string>
#include <vector>

namespace zorbant::testing {

struct ProcessOptions {
  std::string cwd;                  // empty: the test's own
  // "NAME=value".  POSIX: the child's whole environment.  Windows: these on
  // top of the test's own environment, which the system needs.
  std::vector<std::string> env;
  std::string stdin_data;           // fed through a pipe
  bool keep_stdin_open = false;     // close the pipe only once the child has ended
  std::string stdin_file;           // standard input on this file instead of a pipe
  // POSIX: standard input is a pseudo-terminal.  Once the child has written
  // |type_after| to standard output or error and |pause_ms| have passed,
  // |terminal_line| is typed on it.
  bool stdin_terminal = false;
  std::string type_after, terminal_line;
  int pause_ms = 0;
  int timeout_ms = 0;               // the child is killed after this; 0: no limit
  bool close_stdout = false;        // the child starts without a standard output
  bool close_stderr = false;        // the child starts without a standard error
  std::string stdout_file;          // standard output on this file instead of a pipe
  // Windows: the command line after the program's quoted path, as it is,
  // in place of the arguments.
  std::string raw_arguments;
};

struct ProcessResult {
  int exit_code = -1;  // POSIX: the signal's number + 128 when one ended it
  std::string out;
  std::string err;
  bool timed_out = false;        // killed after timeout_ms
  long long stdin_offset = -1;   // where the child left stdin_file
  bool waited_for_line = false;  // still running when terminal_line was typed
};

// argv[0] is the program's path; no search.  On Windows each argument goes
// onto the command line in double quotes, with the text in UTF-8 handed
// over as UTF-16, as a ripper hands over its own; an argument cannot hold a
// double quote there.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

}  // namespace zorbant::testing
