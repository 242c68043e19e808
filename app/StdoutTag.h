// The tag after the encoder's stream, when the encoder writes to standard
// output.
#pragma once

#include "apetag/ApeTag.h"

namespace zorbant {

// Writes exactly the bytes that the tag would have in an empty file, without
// a file of its own, so that runs side by side in one folder cannot meet; a
// value that stays in its file (a cover) goes out in pieces.
void SendTagToStdout(TApeTag& tag, Env& env, bool console_ok);

}  // namespace zorbant
