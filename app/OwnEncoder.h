// The program installed under the encoder's name, and so started by itself.
#pragma once

#include "platform/Env.h"

namespace zorbant {

// When this instance is the encoder of another one (a copy of the program
// saved under the encoder's name), it says so in one line on standard error
// and gives true: the run starts nothing and ends with exit code 1, as
// another instance, and another, would follow.
bool RefuseToRunAsOwnEncoder(Env& env);

}  // namespace zorbant
