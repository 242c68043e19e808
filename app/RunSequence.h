// The program from start to exit.
#pragma once

#include <string>
#include <vector>

#include "platform/Env.h"

namespace zorbant {

// One run with the program's arguments; gives the exit code: 0 after a
// normal run and after the usage text, 1 after a failure it reported.
int RunProgram(Env& env, const std::vector<std::string>& arguments);

}  // namespace zorbant
