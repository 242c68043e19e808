/*
 * Stops a program started as its own encoder: writes a line to standard error, naming
 * kEncoderProgram when ProgramFile gives nothing, and returns true.
 */
#include "app/OwnEncoder.h"

#include <string>

#include "app/RunState.h"
#include "app/Texts.h"

namespace zorbant {

bool RefuseToRunAsOwnEncoder(Env& env) {
  if (!env.StartedAsOwnEncoder()) return false;
  const std::string file = env.ProgramFile();
  std::string line(kStartedAsOwnEncoder);
  line += file.empty() ? std::string(kEncoderProgram) : file;
  line += kLineEnd;
  env.WriteStderr(line);  // nowhere else to tell it
  return true;
}

}  // namespace zorbant
