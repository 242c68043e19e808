// An ".APE" input's own tag carried over into the encoder's output.
#pragma once

#include "app/RunState.h"

namespace zorbant {

bool IsApeInput(const TRunState& state);

// Reads the input's tag and sets the command line's items on it by key; the
// result becomes the run's tag.
void MergeSourceTag(TRunState& state, Env& env);

}  // namespace zorbant
