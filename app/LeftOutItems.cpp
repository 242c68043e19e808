#include "app/LeftOutItems.h"

#include "app/Report.h"

namespace zorbant {
namespace {

constexpr std::string::size_type kShortestKey = 2;

}  // namespace

std::string LeftOutItemLine(const TApeTag& tag, std::int32_t index) {
  // Shown as it would be written: no control byte reaches the console.
  const std::string key = KeyAsWritten(tag.GetKey(index));
  std::string why;
  // An argument without "=" gives an empty key, and a title cut at its
  // blanks gives several: the usual cause is a placeholder without quotes.
  std::string hint = "Put every \"Key=Value\" in double quotes.";
  if (key.empty()) {
    why = "is empty";
  } else if (key.size() < kShortestKey) {
    why = "is shorter than 2 characters";
  } else if (key.size() > 255) {
    why = "is longer than 255 bytes";
  } else {
    why = "is a name that readers take for another kind of tag";
    hint = "Give the field another name.";
  }
  TTagValue value;
  tag.GetItemValue(index, value);
  return "Left out of the tag: key \"" + key + "\" " + why + ", value \"" + ReportValueText(value, tag.env()) +
         "\". " + hint;
}

void WarnOfLeftOutItems(const TApeTag& tag, TReportChannel& channel) {
  for (std::int32_t i = 0; i < tag.Count(); ++i) {
    if (IsLeftOut(tag.Items[static_cast<std::size_t>(i)])) channel.WriteLine(LeftOutItemLine(tag, i));
  }
}

}  // namespace zorbant
