// Which files the encoder reads and writes, from its last arguments.
#pragma once

#include "app/RunState.h"
#include "platform/Env.h"

namespace zorbant {

// When the last encoder argument is neither an ".mpc" name nor "-", it is
// the input, and the encoder writes the input's name with ".mpc".
void InferOutputFile(TRunState& state);

// Whether the last encoder argument, taken as the input above, names a file
// that is the encoder's output all the same, for an encoder that takes the
// last of two names as its output whatever its extension: a file of that
// name exists and the argument before it is standard input ("-"), or no
// option and a file (no folder) that exists.  A name alone is the input.
// Asked before anything is moved aside.
bool GivenNameIsOutput(const TRunState& state, Env& env);
// The same, whether or not a file of the given name exists: the encoder may
// write either name.
bool GivenNameFollowsInput(const TRunState& state, Env& env);

}  // namespace zorbant
