// An encoder built for the system's code page alone (a Windows program on
// the ANSI main()) cannot open a file whose name holds other characters:
// the system hands it a "?" for each.  Such names reach it in a form it can
// take: an existing file or folder by its short (8.3) name, a new output
// under a name of ASCII characters in its folder, which gets the output's
// own name once the encoder has ended well.  Runs whose names fit the code
// page are left as they are.
#pragma once

#include <string>
#include <vector>

#include "app/EncoderCommand.h"
#include "app/ReportChannel.h"
#include "app/RunState.h"
#include "platform/Env.h"

namespace zorbant {

struct TEncoderNames {
  TEncoderCommand Command;  // the encoder's command, on the names it takes
  // The file that the encoder writes under a name of this run's own, and the
  // output's name that it gets afterwards; both empty when there is none.
  std::string Written;
  std::string Output;
  // The names that hold characters outside the code page and have no form
  // within it, in the order of the command line.
  std::vector<std::string> Untakable;
};

// The log's name, the input's and the output's, as the encoder can take
// them, for the run as it stands once the re-rip's old file is aside.
TEncoderNames NamesTheEncoderTakes(Env& env, const TRunState& state);

// "This name holds characters outside the system's code page that the
// encoder may not take, and no short name can stand in for it: NAME"
std::string UntakableNameLine(const std::string& name);

// Runs the encoder (RunEncoder) on the names it takes.  First a line for
// each name that it may not take goes where the report goes, on |channel|
// (a log is closed again, as the encoder appends to it); once the encoder
// has ended well, the file it wrote under a name of this run's own gets the
// output's name.  When it fails, that file goes.
void RunEncoderOnNamesItTakes(Env& env, const TRunState& state, TReportChannel& channel);

}  // namespace zorbant
