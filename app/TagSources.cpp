#include "app/TagSources.h"

#include "app/FailurePath.h"
#include "app/FileNames.h"
#include "app/LeftOutItems.h"

namespace zorbant {
namespace {

bool IsApeInput(const TRunState& state) { return UpperAscii(GetFileExtension(state.InputFile)) == ".APE"; }

// The line that tells what of the damaged tag of |file| is left out; empty
// when that tag is whole.
std::string DamagedTagLine(const std::string& file, const TApeTag& tag) {
  if (tag.Damage.empty()) return std::string();
  const char* what = tag.Exists ? " from the damaged one on" : "";
  return std::string(kLeftOutOfTheTag) + "the items of " + file + what + ": its APE tag is damaged (" + tag.Damage +
         ").";
}

}  // namespace

std::string DamagedSourceTagLine(const TRunState& state) {
  if (state.SourceTag == nullptr) return std::string();
  return DamagedTagLine(state.InputFile, *state.SourceTag);
}

std::unique_ptr<TApeTag> MergedTag(const TRunState& state, const TApeTag* encoder_tag, Env& env) {
  const TApeTag* first = state.SourceTag ? state.SourceTag.get() : encoder_tag;
  auto merged = first != nullptr ? std::make_unique<TApeTag>(*first) : std::make_unique<TApeTag>(&env);
  if (first != encoder_tag && encoder_tag != nullptr) MergeItems(*merged, *encoder_tag);
  MergeItems(*merged, *state.CommandLineTag);
  return merged;
}

void MergeTagSources(TRunState& state, Env& env) {
  state.CommandLineTag = std::move(state.Tag);
  if (IsApeInput(state)) {
    state.SourceTag = std::make_unique<TApeTag>(&env);
    AboutFile(state.InputFile, [&] { state.SourceTag->ReadFromFile(state.InputFile, TLargeValues::kLeftInFile); });
  }
  state.Tag = MergedTag(state, nullptr, env);
}

std::vector<std::string> MergeEncoderTag(TRunState& state, const std::string& file, const std::string& name,
                                         Env& env) {
  // Whole in memory: the tag is written over it.
  TApeTag encoder_tag(&env);
  AboutFile(name, [&] { encoder_tag.ReadFromFile(file); });
  std::vector<std::string> lines;
  if (const std::string line = DamagedTagLine(name, encoder_tag); !line.empty()) lines.push_back(line);
  if (!encoder_tag.Exists) return lines;
  // Keys of the other sources were told before the encoder ran.
  for (std::int32_t i = 0; i < encoder_tag.Count(); ++i) {
    if (!IsLeftOut(encoder_tag.Items[static_cast<std::size_t>(i)])) continue;
    const std::string& key = encoder_tag.GetKey(i);
    if (state.CommandLineTag->IndexOf(key) >= 0 || (state.SourceTag && state.SourceTag->IndexOf(key) >= 0)) continue;
    lines.push_back(LeftOutItemLine(encoder_tag, i));
  }
  state.Tag = MergedTag(state, &encoder_tag, env);
  return lines;
}

}  // namespace zorbant
