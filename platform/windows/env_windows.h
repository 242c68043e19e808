// The Windows side's Env, beyond Default(): one whose system calls a test
// chooses, to meet the faults that no real run can be made to meet on
// demand.
#pragma once

#include <memory>

#include "platform/Env.h"
#include "platform/windows/services.h"

namespace zorbant::win32 {

// An Env like Default()'s that puts the programs it starts into their job
// through |assign|.  Default() is one that does it through
// AssignProcessToJobObject.
std::unique_ptr<Env> NewEnvAssigningJobsBy(JobAssignment assign);

}  // namespace zorbant::win32
