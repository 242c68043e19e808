// Runs a program as a child process, as a ripper would: given standard
// input, standard output and error captured, its exit code collected.
#pragma once

#include <functional>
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
  // POSIX, with stdin_terminal: the program leads a session of its own with
  // the pseudo-terminal as its controlling terminal, as in a terminal
  // window: a Ctrl-C typed reaches its whole foreground group.
  bool terminal_session = false;
  bool close_stdout = false;        // the child starts without a standard output
  bool close_stderr = false;        // the child starts without a standard error
  std::string stdout_file;          // standard output on this file instead of a pipe
  // Windows: the command line after the program's quoted path, as it is,
  // in place of the arguments.
  std::string raw_arguments;
  // Once this file exists, the program is ended as a ripper cancels a
  // track: POSIX with |end_signal|, Windows with TerminateProcess.  The
  // processes it started are left to what the program made of them.
  std::string end_when_exists;
  int end_signal = 0;
  // A guard against runaway and hanging programs: when this holds of the
  // standard error read so far, or after |timeout_ms| (0: never), the
  // program and every process it started are killed (POSIX: its process
  // group; Windows: its job).
  std::function<bool(const std::string& err)> kill_when;
  int timeout_ms = 0;
  // POSIX: signals the program starts with ignored, as nohup starts it.
  std::vector<int> ignored_signals;
  // POSIX: run by the user "nobody" (65534) when the tests run as root, so
  // that a folder's permissions apply to the program.
  bool as_nobody = false;
};

struct ProcessResult {
  int exit_code = -1;  // POSIX: the signal's number + 128 when one ended it
  std::string out;
  std::string err;
  bool killed = false;     // by kill_when or the timeout
  bool timed_out = false;  // killed after timeout_ms
  // From the end by |end_when_exists| until the program and every process
  // that held its standard output and error had ended; -1 without an end.
  double seconds_after_end = -1;
  long long stdin_offset = -1;   // where the child left stdin_file
  bool waited_for_line = false;  // still running when terminal_line was typed
};

// argv[0] is the program's path; no search.  On Windows each argument goes
// onto the command line in double quotes, with the text in UTF-8 handed
// over as UTF-16, as a ripper hands over its own; an argument cannot hold a
// double quote there.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

}  // namespace zorbant::testing
