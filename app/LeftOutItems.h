// The items that the tag cannot carry, told to the user before the encoder
// runs, while the report channel is open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/ReportChannel.h"
#include "apetag/ApeTag.h"

namespace zorbant {

// Every line that tells what the tag leaves out begins so.
inline constexpr std::string_view kLeftOutOfTheTag = "Left out of the tag: ";

// |text| for one line, whatever line ends it holds.
std::string OnOneLine(std::string text);

// One line for an item the writer leaves out for its key: the key, the
// value and what to do about it.
std::string LeftOutItemLine(const TApeTag& tag, std::int32_t index);

// The line for the words of the command line that have no "Key=" before
// them: a placeholder without quotes cut at its blanks, or, where some are
// options or name files that exist (|misplaced|), arguments of the encoder
// put after the tag option (|tag_option|).  Each is a value of the one item
// with an empty key, and only the last would show there.
std::string LooseWordsLine(const std::vector<std::string>& words, bool misplaced = false,
                           std::string_view tag_option = "--tags2");

// The line for a value given with an empty key ("=x").
std::string KeylessValueLine(const std::string& value);

// The tag items of the command line that have no key: its words without
// "=" and its values after an empty key.
struct TKeylessItems {
  const std::vector<std::string>& LooseWords;
  const std::vector<std::string>& Values;
  std::string_view TagOption;  // "--tags" or "--tags2"
};

// A line on |channel| for each item of |tag| that the writer leaves out.
// The item with an empty key is told by the command line's |keyless| items
// when there are any: every one of them, not only the last.
void WarnOfLeftOutItems(const TApeTag& tag, const TKeylessItems& keyless, TReportChannel& channel);

}  // namespace zorbant
