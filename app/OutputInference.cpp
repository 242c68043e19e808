#include "app/OutputInference.h"

#include "app/FileNames.h"

namespace zorbant {

void InferOutputFile(TRunState& state) {
  if (UpperAscii(GetFileExtension(state.OutputFile)) != ".MPC" && state.OutputFile != "-") {
    state.InputFile = state.OutputFile;
    state.GivenOutputFile = state.OutputFile;
    state.OutputFile = ReplaceFileExtension(state.InputFile, ".mpc");
  }
}

}  // namespace zorbant
