// Runs a program as a child process, as a ripper would: given standard
// input, standard output and error captured, its exit code collected.
#pragma once

#include <string>
#include <vector>

namespace zorbant::testing {

struct ProcessOptions {
  std::string cwd;                  // empty: the test's own
  std::vector<std::string> env;     // "NAME=value", the child's whole environment
  std::string stdin_data;           // fed through a pipe
  bool keep_stdin_open = false;     // close the pipe only once the child has ended
  bool close_stdout = false;        // the child starts without fd 1
  bool close_stderr = false;        // the child starts without fd 2
  std::string stdout_file;          // fd 1 on this file instead of a pipe
};

struct ProcessResult {
  int exit_code = -1;  // the signal's number + 128 when one ended it
  std::string out;
  std::string err;
};

// argv[0] is the program's path; no PATH search.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

}  // namespace zorbant::testing
