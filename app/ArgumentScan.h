// Sorting the command line into encoder arguments, tag items and options.
#pragma once

#include <string>
#include <vector>

#include "app/RunState.h"

namespace zorbant {

struct TTagItemText {
  std::string Key;
  std::string Value;
};

// "Key=Value" at the first "="; without one, an empty key and the whole
// argument as the value.
TTagItemText SplitTagItem(const std::string& argument);

// Fills EncoderArguments, TagMode, Verbose, LogArgIndex, InputFile and
// OutputFile (the last two encoder arguments) and the tag's items.
void ScanArguments(TRunState& state, const std::vector<std::string>& arguments);

}  // namespace zorbant
