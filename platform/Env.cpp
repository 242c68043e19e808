#include "platform/Env.h"

namespace zorbant {

Status ReadFully(File& file, void* buffer, std::size_t n) {
  std::size_t got = 0;
  Status status = file.Read(buffer, n, &got);
  if (!status.ok()) return status;
  if (got != n) return Status::Error(kReadBeyondEnd);
  return Status::OK();
}

std::vector<std::string> Env::Arguments(int argc, char** argv) {
  return Default()->Arguments(argc, argv);
}
bool Env::ProbeStdout() { return Default()->ProbeStdout(); }
Status Env::WriteStdout(std::string_view bytes) { return Default()->WriteStdout(bytes); }
Status Env::WriteStderr(std::string_view bytes) { return Default()->WriteStderr(bytes); }
bool Env::ReadStdinByte(char* byte) { return Default()->ReadStdinByte(byte); }
std::uint32_t Env::RunAndWait(const ProcessLaunch& launch) { return Default()->RunAndWait(launch); }
bool Env::TextToDouble(const std::string& text, double* value) {
  return Default()->TextToDouble(text, value);
}

}  // namespace zorbant
