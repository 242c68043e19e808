#include "app/ArgumentScan.h"

#include "app/CoverFiles.h"

namespace zorbant {

TTagItemText SplitTagItem(const std::string& argument) {
  const std::string::size_type equals = argument.find('=');
  if (equals == std::string::npos) return {std::string(), argument};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

void ScanArguments(TRunState& state, const std::vector<std::string>& arguments) {
  const std::int32_t count = static_cast<std::int32_t>(arguments.size());
  for (std::int32_t i = 1; i <= count; ++i) {
    const std::string& argument = arguments[static_cast<std::size_t>(i - 1)];
    if (state.TagMode != 0) {
      if (argument.empty()) continue;  // no item, where a command line can hold one at all
      if (argument.find('=') == std::string::npos) state.LooseWords.push_back(argument);
      TTagItemText item = SplitTagItem(argument);
      if (argument[0] == '=' && !item.Value.empty()) state.KeylessValues.push_back(item.Value);
      NoteCoverFile(state, item.Key, item.Value);
      state.Tag->SetValue(item.Key, TTagValue::AnsiText(std::move(item.Value)));
      continue;
    }
    // The options are tested before the log file's name, so a name that is
    // itself an option also acts as one.
    if (argument == "--tags" || argument == "--tags2") {
      state.TagMode = argument == "--tags" ? 1 : 2;
      // Every later argument is a pair: the items get their room at once.
      state.Tag->Items.reserve(static_cast<std::size_t>(count - i));
      continue;
    }
    if (argument == "--stderr") {
      state.LogArgIndex = i + 1;
      continue;
    }
    if (i == state.LogArgIndex) continue;

    state.EncoderArguments.push_back(argument);
    if (argument == "--verbose") state.Verbose = true;
    if (argument == "--silent") state.Verbose = false;
    state.InputFile = state.OutputFile;
    state.OutputFile = argument;
  }
}

}  // namespace zorbant
