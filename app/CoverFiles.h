// Covers from picture files: a command-line item whose key begins with
// "Cover Art (" (in any ASCII letter case) and whose value begins with "@"
// becomes a binary item of the file named after the "@", as taggers store a
// picture: its base name, a zero byte, its bytes.  A cover that cannot be
// taken is left out of the tag with a line that says why; the rest of the
// tag is written, and the run's result does not change.
#pragma once

#include <string>

#include "app/ReportChannel.h"
#include "app/RunState.h"

namespace zorbant {

// Notes a tag item of the command line: a cover from a file, or, for any
// other value, no cover under that key (a later pair replaces an earlier).
void NoteCoverFile(TRunState& state, const std::string& key, const std::string& value);

// Turns the covers of the command line's tag (the run's tag so far) into
// binary items of their files.  With --tags, whose version 1.0 holds no
// binary items, every cover is left out.
void TakeCoversFromFiles(TRunState& state, Env& env);

// Leaves out the command line's covers, from the last one back, while the
// run's tag would be too large for an APE tag's size field.
void FitCoversIntoTheTag(TRunState& state, Env& env);

void WarnOfLeftOutCovers(const TRunState& state, TReportChannel& channel);

}  // namespace zorbant
