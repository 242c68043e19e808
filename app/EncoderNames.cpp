#include "app/EncoderNames.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "app/EncoderLaunch.h"
#include "app/FailurePath.h"
#include "app/FileNames.h"
#include "app/Texts.h"

namespace zorbant {
namespace {

// Names of this run's own for a new output: tried so many before there is
// none (earlier runs that were ended may have left some).
constexpr int kWrittenNameTries = 9;

std::string Folder(const std::string& name) { return GetFileDirectory(name); }
std::string Leaf(const std::string& name) { return name.substr(GetFileDirectory(name).size()); }

bool IsPrintableAscii(const std::string& text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// Eight hex digits of |text| (FNV-1a): outputs of one folder get names of
// their own, so that parallel runs there never write one file.
std::string Digest(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash));
  return digits;
}

// |folder| (with its final delimiter, or empty) as the encoder takes it: as
// it stands, or by its short name; none where it has none in the code page.
std::optional<std::string> TakableFolder(Env& env, const std::string& folder) {
  if (env.FitsAnsiCodePage(folder)) return folder;
  const std::string short_name = env.ShortName(folder.substr(0, folder.size() - 1));
  if (short_name.empty() || !env.FitsAnsiCodePage(short_name)) return std::nullopt;
  return short_name + folder.back();
}

// An existing file as the encoder takes it: its folder as TakableFolder
// gives it, and its own name as it stands or by its short name.
std::optional<std::string> TakableExisting(Env& env, const std::string& name) {
  if (env.FitsAnsiCodePage(name)) return name;
  const std::optional<std::string> folder = TakableFolder(env, Folder(name));
  if (!folder) return std::nullopt;
  std::string leaf = Leaf(name);
  if (!env.FitsAnsiCodePage(leaf)) {
    leaf = Leaf(env.ShortName(name));
    if (leaf.empty() || !env.FitsAnsiCodePage(leaf)) return std::nullopt;
  }
  return *folder + leaf;
}

// A name for a new output in its folder that no file has:
// "zorbant-1a2b3c4d.mpc", then "zorbant-1a2b3c4d-2.mpc" and so on; empty
// when all are taken.
std::string WrittenLeaf(Env& env, const std::string& output) {
  std::string extension = GetFileExtension(output);
  if (!IsPrintableAscii(extension)) extension = ".mpc";
  const std::string stem = "zorbant-" + Digest(output);
  for (int n = 1; n <= kWrittenNameTries; ++n) {
    std::string leaf = stem;
    if (n > 1) {
      leaf += '-';
      leaf += std::to_string(n);
    }
    leaf += extension;
    if (!env.Exists(Folder(output) + leaf)) return leaf;
  }
  return std::string();
}

}  // namespace

TEncoderNames NamesTheEncoderTakes(Env& env, const TRunState& state) {
  TEncoderNames names;
  names.Command = EncoderCommandOf(state);
  std::vector<std::string>& arguments = names.Command.Arguments;
  auto take_existing = [&](std::string& word) {
    if (env.FitsAnsiCodePage(word)) return;
    const std::optional<std::string> takable = TakableExisting(env, word);
    if (!takable) {
      names.Untakable.push_back(word);
      return;
    }
    word = *takable;
  };

  if (!names.Command.Log.empty()) take_existing(names.Command.Log);
  if (!arguments.empty() && state.GivenOutputFile.empty()) {
    // The input, then the output.
    if (arguments.size() > 1) take_existing(arguments[arguments.size() - 2]);
    std::string& output = arguments.back();
    if (output != "-" && !env.FitsAnsiCodePage(output)) {
      const std::optional<std::string> folder = TakableFolder(env, Folder(output));
      const std::string leaf = Leaf(output);
      const std::string written = folder && !env.FitsAnsiCodePage(leaf) && !env.Exists(output)
                                      ? WrittenLeaf(env, output)
                                      : std::string();
      if (folder && env.FitsAnsiCodePage(leaf)) {
        output = *folder + leaf;  // the same file
      } else if (!written.empty()) {
        names.Written = Folder(output) + written;
        names.Output = output;
        output = *folder + written;
      } else {
        names.Untakable.push_back(output);
      }
    }
  } else if (!arguments.empty()) {
    // The input alone: the encoder writes the name it gets with ".mpc".
    std::string& input = arguments.back();
    if (!env.FitsAnsiCodePage(input)) {
      const std::optional<std::string> takable = TakableExisting(env, input);
      const std::string written_leaf = takable ? Leaf(ReplaceFileExtension(*takable, ".mpc")) : std::string();
      const std::string& output = state.OutputFile;
      const bool renamed = written_leaf != Leaf(output);
      if (!takable || (renamed && (env.Exists(Folder(output) + written_leaf) || env.Exists(output)))) {
        names.Untakable.push_back(input);
      } else {
        if (renamed) {
          names.Written = Folder(output) + written_leaf;
          names.Output = output;
        }
        input = *takable;
      }
    }
  }
  return names;
}

std::string UntakableNameLine(const std::string& name) { return std::string(kUntakableName) + name; }

void RunEncoderOnNamesItTakes(Env& env, const TRunState& state, TReportChannel& channel) {
  const TEncoderNames names = NamesTheEncoderTakes(env, state);
  if (!names.Untakable.empty()) {
    // Where the report went, before the encoder appends to it.
    channel.Reopen();
    for (const std::string& name : names.Untakable) channel.WriteLine(UntakableNameLine(name));
    if (!state.LogFileName.empty()) channel.Close();
  }
  try {
    RunEncoder(env, names.Command, state.EncoderFile);
    if (!names.Written.empty() && env.Exists(names.Written)) {
      CheckAbout(env.Rename(names.Written, names.Output), names.Output);
    }
  } catch (...) {
    // The file under the name this run made up belongs to no one else.
    if (!names.Written.empty() && env.IsPlainFile(names.Written)) env.Delete(names.Written);
    throw;
  }
}

}  // namespace zorbant
