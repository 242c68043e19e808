// A "Year" that is no positive number is emptied, so that a ripper's
// placeholder year (0) does not reach the file.
#pragma once

#include "apetag/ApeTag.h"

namespace zorbant {

// A Year that is not a number at all is left as it is.
void ApplyYearRule(TApeTag& tag, Env& env);

}  // namespace zorbant
