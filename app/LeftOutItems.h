// The items that the tag cannot carry, told to the user before the encoder
// runs, while the report channel is open.
#pragma once

#include <string>

#include "app/ReportChannel.h"
#include "apetag/ApeTag.h"

namespace zorbant {

// One line for an item the writer leaves out for its key: the key, the
// value and what to do about it.
std::string LeftOutItemLine(const TApeTag& tag, std::int32_t index);

// A line on |channel| for each item of |tag| that the writer leaves out.
void WarnOfLeftOutItems(const TApeTag& tag, TReportChannel& channel);

}  // namespace zorbant
