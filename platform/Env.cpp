#include "platform/Env.h"

#include <algorithm>
#include <cstdint>

namespace zorbant {

Status ReadFully(File& file, void* buffer, std::size_t n) {
  std::size_t got = 0;
  Status status = file.Read(buffer, n, &got);
  if (!status.ok()) return status;
  // File::Read reports a short read at the end of the file as success, so the count has to be
  // compared here.
  if (got != n) return Status::Error(kReadBeyondEnd);
  return Status::OK();
}

Status Env::CreateLike(const std::string& name, const std::string& model, std::unique_ptr<File>* file) {
  Status status = Create(name, file);
  if (!status.ok()) return status;
  status = CopyAttributes(model, name);
  if (!status.ok()) {
    // The handle is released before the file is deleted, and the caller is left with a null
    // |file|. Delete's own status is dropped, so that the reason returned is the one from
    // CopyAttributes.
    file->reset();
    Delete(name);  // a file that cannot be made like the model is not left behind
  }
  return status;
}

namespace {

// Addresses that agree in their low 12 bits alias in the processor: a copy
// whose target runs a few bytes ahead of its source that way goes at less
// than half its speed.
constexpr std::size_t kAliasSpan = 4096, kAliasAhead = 64;

// Where in |buffer| (kAliasSpan bytes longer than the copy's chunks) the
// bytes of a copy from |offset| to |to_offset| stand: as far into the span
// as in their source, so that neither the read into the buffer nor the
// write out of it runs a few bytes ahead; half a span further where the
// target stands that little ahead of the source.
char* ChunkStart(std::vector<char>& buffer, std::int64_t offset, std::int64_t to_offset) {
  const auto ahead = static_cast<std::size_t>(to_offset - offset) & (kAliasSpan - 1);
  const std::size_t shift = ahead > 0 && ahead < kAliasAhead ? kAliasSpan / 2 : 0;
  const std::size_t want = (static_cast<std::size_t>(offset) + shift) & (kAliasSpan - 1);
  const std::size_t have = reinterpret_cast<std::uintptr_t>(buffer.data()) & (kAliasSpan - 1);
  return buffer.data() + ((want - have) & (kAliasSpan - 1));
}

}  // namespace

Status Env::CopyRange(File& from, std::int64_t offset, std::int64_t length, File& to) {
  if (std::optional<Status> copied = CopyInKernel(from, offset, length, to)) return *copied;
  std::int64_t to_offset = 0;
  Status status = to.Position(&to_offset);
  if (!status.ok()) return status;
  status = from.Seek(offset);
  if (!status.ok()) return status;
  const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(length, kCopyBufferSize));
  std::vector<char> buffer(chunk + kAliasSpan);
  char* const data = ChunkStart(buffer, offset, to_offset);
  while (length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(length, chunk));
    status = ReadFully(from, data, want);
    if (!status.ok()) return status;
    status = to.Write(data, want);
    if (!status.ok()) return status;
    length -= static_cast<std::int64_t>(want);
  }
  return Status::OK();
}

std::optional<Status> Env::CopyInKernel(File&, std::int64_t, std::int64_t, File&) { return std::nullopt; }

// The front end's services of an Env that does not provide them are
// Default()'s.  Default() provides them all; were one missing there, these
// would answer as a platform without it: no console, no program started.
std::vector<std::string> Env::Arguments(int argc, char** argv) {
  return Default() != this ? Default()->Arguments(argc, argv) : std::vector<std::string>();
}
bool Env::ProbeStdout() { return Default() != this && Default()->ProbeStdout(); }
Status Env::WriteStdout(std::string_view bytes) {
  return Default() != this ? Default()->WriteStdout(bytes) : Status::Error(kAccessDenied);
}
Status Env::WriteStderr(std::string_view bytes) {
  return Default() != this ? Default()->WriteStderr(bytes) : Status::Error(kAccessDenied);
}
std::string Env::ReadStdinLine() { return Default() != this ? Default()->ReadStdinLine() : std::string(); }
bool Env::ConsoleClosesWithProgram() { return Default() != this && Default()->ConsoleClosesWithProgram(); }
ProcessOutcome Env::RunAndWait(const ProcessLaunch& launch) {
  return Default() != this ? Default()->RunAndWait(launch) : ProcessOutcome{};
}
void Env::HoldEndRequests() {
  if (Default() != this) Default()->HoldEndRequests();
}
int Env::PendingEndRequest() { return Default() != this ? Default()->PendingEndRequest() : 0; }
void Env::ReleaseEndRequests() {
  if (Default() != this) Default()->ReleaseEndRequests();
}
void Env::EndByRequest(int request) {
  if (Default() != this) Default()->EndByRequest(request);
}
ProgramSearch Env::FindProgram(const ProcessLaunch& launch) {
  return Default() != this ? Default()->FindProgram(launch) : ProgramSearch{};
}
std::string Env::SignalName(int signal_number) {
  return Default() != this ? Default()->SignalName(signal_number) : std::string();
}
bool Env::StartedAsOwnEncoder() { return Default() != this && Default()->StartedAsOwnEncoder(); }
std::string Env::ProgramFile() { return Default() != this ? Default()->ProgramFile() : std::string(); }
bool Env::TextToDouble(const std::string& text, double* value) {
  return Default() != this && Default()->TextToDouble(text, value);
}
// The log file is one more file of this Env.
Status Env::OpenLogFile(const std::string& name, LogFileOpen how, std::unique_ptr<File>* file) {
  return how == LogFileOpen::kExisting ? OpenExisting(name, FileAccess::kReadWrite, file) : Create(name, file);
}
bool Env::SameFile(const std::string& a, const std::string& b) {
  return Default() != this && Default()->SameFile(a, b);
}
bool Env::SameName(const std::string& a, const std::string& b) {
  return Default() != this ? Default()->SameName(a, b) : a == b;
}
bool Env::IsPlainFile(const std::string& name) { return Default() != this && Default()->IsPlainFile(name); }
bool Env::FitsAnsiCodePage(const std::string& name) { return Default() == this || Default()->FitsAnsiCodePage(name); }
std::string Env::ShortName(const std::string& name) { return Default() != this ? Default()->ShortName(name) : name; }
bool Env::IsFolder(const std::string& name) { return Default() != this && Default()->IsFolder(name); }
std::string Env::LinkTarget(const std::string& name) {
  return Default() != this ? Default()->LinkTarget(name) : std::string();
}
bool Env::IsLeadByte(char byte) { return Default() != this && Default()->IsLeadByte(byte); }

}  // namespace zorbant
