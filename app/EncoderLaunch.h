// Starting the encoder and waiting for it.
#pragma once

#include <string>

#include "app/EncoderCommand.h"
#include "platform/Env.h"

namespace zorbant {

// A request to end the program (POSIX: a signal) that came while the
// encoder ran and that the encoder has had: the run ends by it once its
// files are in order.
struct TEndRequest {
  int request;
};

// The file that RunEncoder would start for |command|, and one it would
// pass over as it cannot be run.  The encoder's name is also looked up as
// the names it has on other systems.
ProgramSearch FindEncoder(Env& env, const TEncoderCommand& command);

// The line that tells of an encoder file passed over; empty when none was.
std::string PassedOverLine(const ProgramSearch& search);

// Runs |command|, its window hidden, and waits for it; a failure when it could not be started
// (its command line too long for the system included), ended with an exit
// code other than 0 or by a signal, or its end could not be told;
// TEndRequest for a request to end.  |encoder_file| is FindEncoder's answer
// when it was asked already.
void RunEncoder(Env& env, const TEncoderCommand& command, const std::string& encoder_file);

}  // namespace zorbant
