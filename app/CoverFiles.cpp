#include "app/CoverFiles.h"

#include <cstdint>

#include "app/FileNames.h"
#include "app/LeftOutItems.h"
#include "app/TagSources.h"
#include "apetag/FileValue.h"
#include "platform/Ascii.h"

namespace zorbant {
namespace {

constexpr std::string_view kCoverKeyStart = "COVER ART (";
constexpr char kFromFile = '@';
// The largest picture taken: larger ones are no cover a player shows.
constexpr std::int64_t kLargestCover = 64 << 20;

// "Left out of the tag: key "Cover Art (Front)", file "C:\Temp\cover.jpg":
// there is no such file."
std::string LeftOutLine(const std::string& key, const std::string& file, const std::string& why) {
  return std::string(kLeftOutOfTheTag) + "key \"" + KeyAsWritten(key) + "\", file \"" + OnOneLine(file) + "\": " + why +
         ".";
}

std::string WhyNot(const TFileValue& value, const std::string& file, Env& env) {
  switch (value.fault) {
    case TFileValueFault::kNoName:
      return "no file name follows the \"@\"";
    case TFileValueFault::kMissing:
      return "there is no such file";
    case TFileValueFault::kNotAFile:
      return env.IsFolder(file) ? "it is a folder" : "it is not a file";
    case TFileValueFault::kDenied:
      return "it may not be read (permission denied)";
    case TFileValueFault::kUnreadable: {
      std::string why = "it cannot be read: " + value.failure.Message();
      if (!value.failure.Reason().empty()) why += " (" + std::string(value.failure.Reason()) + ")";
      return why;
    }
    case TFileValueFault::kEmpty:
      return "it is empty";
    case TFileValueFault::kTooLarge:
      return "it is larger than " + std::to_string(kLargestCover >> 20) + " MiB (" + std::to_string(value.size) +
             " bytes)";
    case TFileValueFault::kNone:
      break;
  }
  return std::string();
}

// Every item of a command line passes here: no copy of its key.
bool IsCoverKey(const std::string& key) {
  if (key.size() < kCoverKeyStart.size()) return false;
  for (std::size_t i = 0; i < kCoverKeyStart.size(); ++i) {
    if (UpperAscii(key[i]) != kCoverKeyStart[i]) return false;
  }
  return true;
}

}  // namespace

void NoteCoverFile(TRunState& state, const std::string& key, const std::string& value) {
  if (IsCoverKey(key) && !value.empty() && value[0] == kFromFile) {
    state.CoverFiles[MatchForm(key)] = value.substr(1);
  } else if (!state.CoverFiles.empty()) {
    state.CoverFiles.erase(MatchForm(key));
  }
}

void TakeCoversFromFiles(TRunState& state, Env& env) {
  if (state.CoverFiles.empty()) return;
  auto taken = std::make_unique<TApeTag>(&env);
  for (const TApeTagItem& item : state.Tag->Items) {
    const auto cover = state.CoverFiles.find(MatchForm(item.Key));
    // A key the writer leaves out is told as such, with its value as given.
    if (cover == state.CoverFiles.end() || !IsKeyWritable(item.Key)) {
      taken->AddItem(item.Key, ValueOfItem(item));
      continue;
    }
    const std::string& file = cover->second;
    if (state.TagMode == 1) {
      state.LeftOutCovers.push_back(
          LeftOutLine(item.Key, file, "an APE tag 1.0 (--tags) holds no pictures. Give --tags2 instead"));
      continue;
    }
    const TFileValue value = BinaryValueOfFile(file, kLargestCover, env);
    if (value.fault != TFileValueFault::kNone) {
      state.LeftOutCovers.push_back(LeftOutLine(item.Key, file, WhyNot(value, file, env)));
      continue;
    }
    taken->AddItem(item.Key, value.value);
  }
  state.Tag = std::move(taken);
}

void FitCoversIntoTheTag(TRunState& state, Env& env) {
  constexpr auto kMostBytes = static_cast<std::uint64_t>(INT32_MAX);
  while (state.TagMode == 2) {
    TApeTag& command_line = *state.CommandLineTag;
    std::int32_t last = command_line.Count() - 1;
    while (last >= 0 && (command_line.Items[static_cast<std::size_t>(last)].Rest.empty() ||
                         state.CoverFiles.count(MatchForm(command_line.GetKey(last))) == 0))
      --last;
    // With no picture to leave out, the writer says what is too large; the
    // tag is laid out to be measured only where there is one.
    if (last < 0) return;
    // The header is not counted in the size field.
    const std::uint64_t size = state.Tag->WrittenSize(2.0f) - kBlockSize;
    if (size <= kMostBytes) return;
    auto kept = std::make_unique<TApeTag>(&env);
    for (std::int32_t i = 0; i < command_line.Count(); ++i) {
      if (i != last) kept->AddItem(command_line.GetKey(i), ValueOfItem(command_line.Items[static_cast<std::size_t>(i)]));
    }
    state.LeftOutCovers.push_back(
        LeftOutLine(command_line.GetKey(last), state.CoverFiles[MatchForm(command_line.GetKey(last))],
                    "with it the tag would be larger than an APE tag can be (" + std::to_string(size) +
                        " bytes; at most " + std::to_string(kMostBytes) + ")"));
    state.CommandLineTag = std::move(kept);
    state.Tag = MergedTag(state, nullptr, env);
  }
}

void WarnOfLeftOutCovers(const TRunState& state, TReportChannel& channel) {
  for (const std::string& line : state.LeftOutCovers) channel.WriteLine(line);
}

}  // namespace zorbant
