// An ".APE" input's own tag carried over into the encoder's output.
#pragma once

#include <string>

#include "app/RunState.h"
#include "app/ReportChannel.h"

namespace zorbant {

bool IsApeInput(const TRunState& state);

// Reads the input's tag and sets the command line's items on it by key; the
// result becomes the run's tag.  A damaged source tag gives the items before
// the damage, or none: the run goes on with the command line's items.
void MergeSourceTag(TRunState& state, Env& env);

// The line that tells what of a damaged source tag is left out; empty when
// the source's tag is whole.
std::string DamagedSourceTagLine(const TRunState& state);

}  // namespace zorbant
