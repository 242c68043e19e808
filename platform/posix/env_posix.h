// The POSIX side's Env, beyond Default(): one whose system calls a test
// chooses, to meet the faults that no real run can be made to meet on
// demand.
#pragma once

#include <sys/types.h>

#include <memory>

#include "platform/Env.h"

namespace zorbant::posix {

// How RunAndWait waits for the child it started: as waitpid does.
using WaitForChild = pid_t (*)(pid_t pid, int* status, int options);

// An Env like Default()'s that waits for its children through |wait|.
// Default() is one that waits through waitpid.
std::unique_ptr<Env> NewEnvWaitingBy(WaitForChild wait);

}  // namespace zorbant::posix
