// Which files the encoder reads and writes, from its last arguments.
#pragma once

#include "app/RunState.h"

namespace zorbant {

// When the last encoder argument is neither an ".mpc" name nor "-", it is
// the input, and the encoder writes the input's name with ".mpc".
void InferOutputFile(TRunState& state);

}  // namespace zorbant
