// The run's tag from its sources, each later one replacing the items of the
// same key of those before (a read-only item stays as it is): an ".APE"
// input's own tag, then the tag the encoder wrote at the end of its output
// in this run, then the items of the command line.  The encoder gets its
// tag's values from its own options, which the command line gives after
// the input's tag was written, and the items after the tag option are the
// ones meant for the file.
#pragma once

#include <string>
#include <vector>

#include "app/ReportChannel.h"
#include "app/RunState.h"

namespace zorbant {

// The tag of the sources in |state| and |encoder_tag| (none before the
// encoder has run).  It keeps the version and the placement that the first
// of the tags read from a file has.
std::unique_ptr<TApeTag> MergedTag(const TRunState& state, const TApeTag* encoder_tag, Env& env);

// Sets the command line's tag aside, reads an ".APE" input's tag (its large
// values stay in the input until they are written), and makes the run's tag
// of them.  A damaged source tag gives the items before the damage, or none:
// the run goes on with the command line's items.
void MergeTagSources(TRunState& state, Env& env);

// Reads the tag at the end of |file|, which the encoder wrote in this run,
// and makes it part of the run's tag.  |name| is the output as the command
// line names it.  Gives the lines about what of it is left out: the items
// from a damage on, and those whose keys the writer leaves out.
std::vector<std::string> MergeEncoderTag(TRunState& state, const std::string& file, const std::string& name,
                                         Env& env);

// The line that tells what of the damaged tag of an ".APE" input is left
// out; empty when that tag is whole.
std::string DamagedSourceTagLine(const TRunState& state);

}  // namespace zorbant
