/*
 * Reads the input's own tag into a fresh TApeTag, sets the command line's items over it and makes
 * the result the run's tag. DamagedSourceTagLine takes the damage from that same tag, so it has
 * something to tell only after MergeSourceTag.
 */
#include "app/SourceTagMerge.h"

#include "app/FailurePath.h"
#include "app/FileNames.h"

namespace zorbant {

bool IsApeInput(const TRunState& state) { return UpperAscii(GetFileExtension(state.InputFile)) == ".APE"; }

std::string DamagedSourceTagLine(const TRunState& state) {
  if (!IsApeInput(state) || state.Tag == nullptr || state.Tag->Damage.empty()) return std::string();
  const char* what = state.Tag->Exists ? " from the damaged one on" : "";
  return "Left out of the tag: the items of " + state.InputFile + what + ": its APE tag is damaged (" +
         state.Tag->Damage + ").";
}

void MergeSourceTag(TRunState& state, Env& env) {
  auto merged = std::make_unique<TApeTag>(&env);
  AboutFile(state.InputFile, [&] { merged->ReadFromFile(state.InputFile); });
  const TApeTag& command_line = *state.Tag;
  for (std::int32_t i = 0; i < command_line.Count(); ++i) {
    TTagValue value;
    command_line.GetItemValue(i, value);
    merged->SetValue(command_line.GetKey(i), value);
  }
  // Comes last, since |command_line| refers to the tag that this destroys; a read that throws
  // leaves the run's tag as it was.
  state.Tag = std::move(merged);
}

}  // namespace zorbant
