#include "app/LeftOutItems.h"

#include "app/Report.h"

namespace zorbant {

std::string LeftOutItemLine(const TApeTag& tag, std::int32_t index) {
  // Shown as it would be written: no control byte reaches the console.
  const std::string key = KeyAsWritten(tag.GetKey(index));
  std::string why;
  // An argument without "=" gives an empty key, and a title cut at its
  // blanks gives several: the usual cause is a placeholder without quotes.
  std::string hint = "Put every \"Key=Value\" in double quotes.";
  switch (KeyFaultOf(key)) {
    case TKeyFault::kEmpty:
      why = "is empty";
      break;
    case TKeyFault::kTooShort:
      why = "is shorter than 2 characters";
      break;
    case TKeyFault::kTooLong:
      why = "is longer than 255 bytes";
      break;
    case TKeyFault::kReserved:
    case TKeyFault::kNone:  // not for an item that is left out
      why = "is a name that readers take for another kind of tag";
      hint = "Give the field another name.";
      break;
  }
  TTagValue value;
  tag.GetItemValue(index, value);
  std::string text = ReportValueText(value, tag.env());
  // One line per item, whatever line ends the value holds.
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return "Left out of the tag: key \"" + key + "\" " + why + ", value \"" + text + "\". " + hint;
}

void WarnOfLeftOutItems(const TApeTag& tag, TReportChannel& channel) {
  for (std::int32_t i = 0; i < tag.Count(); ++i) {
    if (IsLeftOut(tag.Items[static_cast<std::size_t>(i)])) channel.WriteLine(LeftOutItemLine(tag, i));
  }
}

}  // namespace zorbant
