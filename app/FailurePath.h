// How a run that failed ends.
#pragma once

#include <string>

#include "platform/Env.h"

namespace zorbant {

// Shows |message| and "Press Enter to exit" on standard output and waits for
// one line of standard input; gives the exit code 1.  Without a usable
// standard output nothing is shown, so there is nothing to wait for.
int ReportFailure(Env& env, bool console_ok, const std::string& message);

// Reads one line of standard input (Env::ReadStdinLine).
void WaitForEnter(Env& env);

}  // namespace zorbant
