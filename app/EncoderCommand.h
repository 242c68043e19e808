// The encoder's command as a list of words, from the argument scan to the
// launch: POSIX hands the words on as they are, Windows writes them into one
// command line (CommandLineOf), and the report shows that line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/RunState.h"

namespace zorbant {

struct TEncoderCommand {
  std::string Program{kEncoderProgram};
  // The log the encoder appends to, "--stderr" and its name before the
  // arguments; empty when the run has none.
  std::string Log;
  // Every encoder argument, as given and in order.
  std::vector<std::string> Arguments;

  // The program's name, "--stderr" and the log's name, the arguments.
  std::vector<std::string> Words() const;
  // The words that a command line holds as they stand: the program's name,
  // and "--stderr", which this program adds.
  std::size_t PlainWords() const { return Log.empty() ? 1 : 2; }
  // The command line as Windows gets it, and as the report shows it.
  std::string Line() const;
};

// The command of the run as it stands: the log once it is opened.
TEncoderCommand EncoderCommandOf(const TRunState& state);

}  // namespace zorbant
