// The tag after the encoder's stream, when the encoder writes to standard
// output.
#pragma once

#include "apetag/ApeTag.h"

namespace zorbant {

// Writes exactly the bytes that the tag would have in an empty file.  Built
// in memory: no file is made, so runs side by side in one folder cannot meet.
void SendTagToStdout(TApeTag& tag, Env& env, bool console_ok);

}  // namespace zorbant
