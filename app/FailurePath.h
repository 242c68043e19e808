// How a run that failed ends, and how its failures say what they are about.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Env.h"
#include "platform/Failure.h"

namespace zorbant {

// Where the failure's message can go.
struct TFailureTarget {
  bool ConsoleOk = false;         // standard output is usable
  bool StreamOnStdout = false;    // standard output carries the encoder's stream
};

// Shows |message|, then |outcome| (what became of the output, one line
// each; may be empty) on standard output, or on standard error when
// standard output carries the stream or cannot take them.  Where the
// console would close with the program (Env::ConsoleClosesWithProgram),
// "Press Enter to exit" follows, and one line is read.  Gives the exit
// code 1.
int ReportFailure(Env& env, const TFailureTarget& target, const std::string& message,
                  const std::vector<std::string>& outcome = {});

// Reads one line of standard input (Env::ReadStdinLine).
void WaitForEnter(Env& env);

// The failure of an operation on |name| (a file, or standard output or
// error): the message as it stands, then ": " and the name, then the
// failure's detail in parentheses when there is one (the system's reason,
// what is damaged in the file's tag, where its old content is).
[[noreturn]] void ThrowAbout(const EFailure& failure, std::string_view name);
inline void CheckAbout(const Status& status, std::string_view name) {
  if (!status.ok()) ThrowAbout(EInOutError(status), name);
}

// Runs |step|; a failure in it names |name|.
template <typename Step>
void AboutFile(std::string_view name, Step&& step) {
  try {
    step();
  } catch (const EFailure& failure) {
    ThrowAbout(failure, name);
  }
}

}  // namespace zorbant
