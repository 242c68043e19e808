#include "app/Report.h"

#include <algorithm>

#include "app/EncoderCommand.h"
#include "app/FailurePath.h"
#include "app/FileNames.h"
#include "app/Texts.h"
#include "utf8/UTF8Lib.h"

namespace zorbant {
namespace {

constexpr std::string::size_type kKeyWidth = 12;
// The longest name before a binary value's bytes that the report shows.
constexpr std::string::size_type kLongestName = 255;

}  // namespace

// Bytes are not text in any code page: their count says more than they
// would, and the name that taggers put before a picture's bytes says which
// it is.
std::string ReportValueText(const TTagValue& value, Env& env) {
  if (!value.IsByteArray()) return env.WideToCodePage(value.ToWide(env));
  const std::string& bytes = value.ByteData();
  const std::string::size_type zero = bytes.find('\0');
  if (zero != std::string::npos && zero > 0 && zero <= kLongestName) {
    const std::string name = bytes.substr(0, zero);
    if (IsWellFormedUtf8(name) && std::none_of(name.begin(), name.end(), [](char c) {
          return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        })) {
      return "<binary: " + name + ", " + std::to_string(value.ByteCount() - zero - 1) + " bytes>";
    }
  }
  return "<binary, " + std::to_string(value.ByteCount()) + " bytes>";
}

std::string UsageText() {
  std::string text(kBannerLine);
  text += kLineEnd;
  for (std::string_view line : kUsageLines) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

void WriteUsage(TReportChannel& channel) { channel.Write(UsageText()); }

void WriteBanner(TReportChannel& channel) {
  std::string banner(kBannerLine);
  banner += "\n\r";
  banner += kLineEnd;
  channel.Write(banner);
}

std::string LogFileName(const std::string& name, const std::string& output_file) {
  if (!GetFileDirectory(name).empty()) return name;
  // Joined with nothing in between, so this relies on GetFileDirectory keeping the separator at
  // the end of the folder.
  return GetFileDirectory(output_file) + name;
}

void OpenLogFile(TRunState& state, const std::vector<std::string>& arguments, TReportChannel& channel, Env& env) {
  if (state.LogArgIndex > static_cast<std::int32_t>(arguments.size())) throw EFailure(std::string(kMissingLogName));
  const std::string& name = arguments[static_cast<std::size_t>(state.LogArgIndex - 1)];
  // An empty name would make the folder, or nothing, the log.
  if (name.empty()) throw EInOutError(kInvalidFilename);
  state.LogFileName = LogFileName(name, state.OutputFile);
  // The report channel writes no file but the log: appending to the
  // encoder's own input or output would damage it, and a log made under the
  // name of an output still to come would be taken for it.  Names are
  // compared as places, as the output may not be there yet; the word before
  // a given name may be an option's value, so it counts only as a file.
  const auto refuse = [&] { ThrowAbout(EInOutError(kInvalidFilename), state.LogFileName); };
  for (const std::string* file : {&state.InputFile, &state.OutputFile, &state.GivenOutputFile}) {
    if (!file->empty() && *file != "-" && env.SameName(state.LogFileName, *file)) refuse();
  }
  for (const std::string* file : {&state.InputFile, &state.OutputFile, &state.GivenOutputFile, &state.GivenInputFile}) {
    if (!file->empty() && *file != "-" && env.SameFile(state.LogFileName, *file)) refuse();
  }
  channel.OpenLog(state.LogFileName);
}

std::string ReportItemLine(const std::string& key, const std::string& value) {
  std::string line = key;
  // "Year" gets 8 blanks; a key of 12 or more characters is neither padded nor cut, so its " = "
  // moves to the right.
  if (line.size() < kKeyWidth) line.append(kKeyWidth - line.size(), ' ');
  line += " = ";
  line += value;
  return line;
}

void WriteReport(const TRunState& state, TReportChannel& channel) {
  channel.WriteLine(std::string(kEncoderStringLabel) + EncoderCommandOf(state).Line());
  if (!state.EncoderFile.empty()) channel.WriteLine(std::string(kEncoderFileLabel) + state.EncoderFile);
  if (state.TagMode != 0) {
    channel.WriteLine(std::string(kTagTypeLabel) + std::to_string(state.TagMode));
    channel.WriteLine(kTagsSeparator);
    const TApeTag& tag = *state.Tag;
    for (std::int32_t i = 0; i < tag.Count(); ++i) {
      // A binary item is shown as one whatever the version the tag has yet.
      const TTagValue value = ValueOfItem(tag.Items[static_cast<std::size_t>(i)]);
      channel.WriteLine(ReportItemLine(tag.GetKey(i), ReportValueText(value, tag.env())));
    }
  } else {
    channel.WriteLine(kTagTypeNone);
  }
  channel.WriteLine(kEncoderOutputSeparator);
}

}  // namespace zorbant
