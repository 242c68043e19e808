#include "app/LeftOutItems.h"

#include "app/Report.h"

namespace zorbant {
namespace {

// Quotes help only where the shell cut a placeholder at its blanks; other
// keys must change.
constexpr char kQuoteHint[] = "Put every \"Key=Value\" in double quotes.";
// "Put the encoder's options and the file names before --tags2."
constexpr char kOrderHint[] = "Put the encoder's options and the file names before ";
constexpr char kNameHint[] = "Give the field a name.";
constexpr char kRenameHint[] = "Give the field another name.";
constexpr char kShortenHint[] = "Shorten the key.";

}  // namespace

std::string OnOneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

std::string LeftOutItemLine(const TApeTag& tag, std::int32_t index) {
  // Shown as it would be written: no control byte reaches the console.
  const std::string key = KeyAsWritten(tag.GetKey(index));
  std::string why;
  std::string hint;
  switch (KeyFaultOf(key)) {
    case TKeyFault::kEmpty:
      why = "is empty";
      hint = kNameHint;
      break;
    case TKeyFault::kTooShort:
      why = "is shorter than 2 characters";
      hint = kRenameHint;
      break;
    case TKeyFault::kTooLong:
      why = "is longer than 255 bytes";
      hint = kShortenHint;
      break;
    case TKeyFault::kReserved:
    case TKeyFault::kNone:  // not for an item that is left out
      why = "is a name that readers take for another kind of tag";
      hint = kRenameHint;
      break;
  }
  const std::string text =
      OnOneLine(ReportValueText(ValueOfItem(tag.Items[static_cast<std::size_t>(index)]), tag.env()));
  return std::string(kLeftOutOfTheTag) + "key \"" + key + "\" " + why + ", value \"" + text + "\". " + hint;
}

std::string LooseWordsLine(const std::vector<std::string>& words, bool misplaced, std::string_view tag_option) {
  std::string line = std::string(kLeftOutOfTheTag) + "words without a key: ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += ", ";
    line += '"';
    line += OnOneLine(words[i]);
    line += '"';
  }
  line += ". ";
  if (misplaced) {
    line += kOrderHint;
    line += tag_option;
    line += '.';
  } else {
    line += kQuoteHint;
  }
  return line;
}

std::string KeylessValueLine(const std::string& value) {
  return std::string(kLeftOutOfTheTag) + "key \"\" is empty, value \"" + OnOneLine(value) + "\". " + kNameHint;
}

void WarnOfLeftOutItems(const TApeTag& tag, const TKeylessItems& keyless, TReportChannel& channel) {
  const bool from_command_line = !keyless.LooseWords.empty() || !keyless.Values.empty();
  if (!keyless.LooseWords.empty()) {
    // Options and file names after the tag option: the encoder's arguments
    // came last, as some rippers put them.
    bool misplaced = false;
    for (const std::string& word : keyless.LooseWords) {
      if (word[0] == '-' || tag.env().Exists(word)) misplaced = true;
    }
    channel.WriteLine(LooseWordsLine(keyless.LooseWords, misplaced, keyless.TagOption));
  }
  for (const std::string& value : keyless.Values) channel.WriteLine(KeylessValueLine(value));
  for (std::int32_t i = 0; i < tag.Count(); ++i) {
    if (!IsLeftOut(tag.Items[static_cast<std::size_t>(i)])) continue;
    if (from_command_line && tag.GetKey(i).empty()) continue;  // told above
    channel.WriteLine(LeftOutItemLine(tag, i));
  }
}

}  // namespace zorbant
