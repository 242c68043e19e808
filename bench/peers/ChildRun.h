// One run of a tool as a process of its own: wall time from spawn to exit
// and the peak resident memory that the kernel reports for it.
#pragma once

#include <string>
#include <vector>

namespace zorbant::bench {

struct ChildOutcome {
  int exit_code = -1;     // 128 + the signal's number when one ended it
  double wall_ms = 0;     // from the spawn to the end of the wait
  double peak_mib = 0;    // ru_maxrss of the child
  std::string out;        // what it wrote to standard output
};

// argv[0] is the program's path.  Started through measure_run, which takes
// the time and the peak.  Standard input and error are /dev/null; standard
// output goes into |out_file| and is read back afterwards.
ChildOutcome RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& out_file);

// The first file named |program| in the directories of $PATH, or empty.
std::string FindOnPath(const std::string& program);

}  // namespace zorbant::bench
