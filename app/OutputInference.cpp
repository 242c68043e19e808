#include "app/OutputInference.h"

#include "app/FileNames.h"

namespace zorbant {

void InferOutputFile(TRunState& state) {
  if (UpperAscii(GetFileExtension(state.OutputFile)) != ".MPC" && state.OutputFile != "-") {
    state.GivenInputFile = state.InputFile;
    state.InputFile = state.OutputFile;
    state.GivenOutputFile = state.OutputFile;
    state.OutputFile = ReplaceFileExtension(state.InputFile, ".mpc");
  }
}

bool GivenNameFollowsInput(const TRunState& state, Env& env) {
  const std::string& before = state.GivenInputFile;
  if (state.GivenOutputFile.empty()) return false;
  // Standard input, or a file that is no option: the encoder's input.  A
  // folder is none (an option's value such as an artist's name may be one).
  // An option's value that happens to name a file makes the encoder miss its
  // input, and the run fails with the old file back.
  return before == "-" || (!before.empty() && before[0] != '-' && env.IsPlainFile(before));
}

bool GivenNameIsOutput(const TRunState& state, Env& env) {
  return GivenNameFollowsInput(state, env) && env.Exists(state.GivenOutputFile);
}

}  // namespace zorbant
