// The usage text, the banner, the --stderr log file and the report of what
// the run is about to do.
#pragma once

#include <string>
#include <vector>

#include "app/ReportChannel.h"
#include "app/RunState.h"

namespace zorbant {

// The banner line and the usage lines, each with its line end.
std::string UsageText();
void WriteUsage(TReportChannel& channel);
// The banner of a run with arguments: its line ends "\n\r\r\n".
void WriteBanner(TReportChannel& channel);

// A log name with a folder is taken as it is; a bare one goes beside the
// output file.
std::string LogFileName(const std::string& name, const std::string& output_file);
// Resolves the log file's name, which also puts "--stderr" and the name
// first on the encoder's command (EncoderCommandOf), and binds |channel| to
// the file.  An empty name, or one of the encoder's input or output file,
// is an invalid one.
void OpenLogFile(TRunState& state, const std::vector<std::string>& arguments, TReportChannel& channel, Env& env);

// A value as report text.
std::string ReportValueText(const TTagValue& value, Env& env);
// One item's line: the key padded to 12 characters, " = ", the value.
std::string ReportItemLine(const std::string& key, const std::string& value);
void WriteReport(const TRunState& state, TReportChannel& channel);

}  // namespace zorbant
