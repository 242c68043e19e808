// The items that the tag cannot carry, told to the user before the encoder
// runs, while the report channel is open.
#pragma once

#include <string>
#include <vector>

#include "app/ReportChannel.h"
#include "apetag/ApeTag.h"

namespace zorbant {

// One line for an item the writer leaves out for its key: the key, the
// value and what to do about it.
std::string LeftOutItemLine(const TApeTag& tag, std::int32_t index);

// The line for the words of the command line that have no "Key=" before
// them: a placeholder without quotes cut at its blanks.  Each is a value of
// the one item with an empty key, and only the last would show there.
std::string LooseWordsLine(const std::vector<std::string>& words);

// A line on |channel| for each item of |tag| that the writer leaves out;
// the item with an empty key is told by its |loose_words| when there are any.
void WarnOfLeftOutItems(const TApeTag& tag, const std::vector<std::string>& loose_words, TReportChannel& channel);

}  // namespace zorbant
