// The Win32 side of the platform seam: the Env, each of its methods handed
// to the file of this folder that does the work (files, names, text,
// console, process; errors in errors.cpp).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Env.h"
#include "platform/windows/env_windows.h"
#include "platform/windows/files.h"
#include "platform/windows/names.h"
#include "platform/windows/services.h"
#include "platform/windows/text.h"

namespace zorbant {
namespace {

std::string ProgramOf(const ProcessLaunch& launch) {
  return launch.arguments.empty() ? std::string() : launch.arguments.front();
}

class WindowsEnv final : public Env {
 public:
  explicit WindowsEnv(win32::JobAssignment assign) : assign_(assign) {}

  Status OpenExisting(const std::string& name, FileAccess access,
                      std::unique_ptr<File>* file) override {
    return win32::OpenExisting(name, access, file);
  }
  Status Create(const std::string& name, std::unique_ptr<File>* file) override {
    return win32::Create(name, file);
  }
  Status Rename(const std::string& from, const std::string& to) override { return win32::Rename(from, to); }
  Status Delete(const std::string& name) override { return win32::Delete(name); }
  bool Exists(const std::string& name) override { return win32::Exists(name); }
  Status CopyAttributes(const std::string& from, const std::string& to) override {
    return win32::CopyAttributes(from, to);
  }

  std::u16string CodePageToWide(std::string_view text) override { return win32::CodePageToWide(text); }
  std::string WideToCodePage(std::u16string_view text) override { return win32::WideToCodePage(text); }

  // The front end's services.  |argv| is the C runtime's cut of the command
  // line, by rules of its own: the program cuts the line itself.
  std::vector<std::string> Arguments(int, char**) override { return win32::Arguments(); }

  bool ProbeStdout() override {
    return win32::ProbeStandardHandle(win32::StandardStream::kOutput) != win32::HandleKind::kUnusable;
  }

  Status WriteStdout(std::string_view bytes) override {
    return win32::WriteStandard(win32::StandardStream::kOutput, bytes.data(), bytes.size());
  }

  Status WriteStderr(std::string_view bytes) override {
    return win32::WriteStandard(win32::StandardStream::kError, bytes.data(), bytes.size());
  }

  std::string ReadStdinLine() override { return win32::ReadStandardInputLine(); }

  bool ConsoleClosesWithProgram() override { return win32::ConsoleClosesWithProgram(); }

  // The program gets its words as one command line, which its C runtime
  // cuts back into them.  One found already is started as it stands: a
  // name with a folder is not searched for again.
  ProcessOutcome RunAndWait(const ProcessLaunch& launch) override {
    const std::string program = launch.program_file.empty() ? ProgramOf(launch) : launch.program_file;
    return win32::RunAndWait(program, CommandLineOf(launch.arguments, launch.plain_arguments), launch.show_window,
                             assign_);
  }

  ProgramSearch FindProgram(const ProcessLaunch& launch) override {
    return ProgramSearch{win32::FindProgram(ProgramOf(launch)), {}, {}};
  }

  bool SameFile(const std::string& a, const std::string& b) override { return win32::SameFile(a, b); }
  bool IsPlainFile(const std::string& name) override { return win32::IsPlainFile(name); }
  bool IsFolder(const std::string& name) override { return win32::IsFolder(name); }
  bool SameName(const std::string& a, const std::string& b) override { return win32::SameFullName(a, b); }

  bool StartedAsOwnEncoder() override {
    return ::GetEnvironmentVariableW(win32::WideOf(kEncoderParentMark).c_str(), nullptr, 0) > 0;
  }

  std::string ProgramFile() override { return win32::Utf8Of(win32::ProgramFileName()); }

  bool TextToDouble(const std::string& text, double* value) override {
    return win32::TextToDouble(text, value);
  }

  Status OpenLogFile(const std::string& name, LogFileOpen how, std::unique_ptr<File>* file) override {
    return win32::OpenLogFile(name, how, file);
  }

  bool FitsAnsiCodePage(const std::string& name) override { return win32::FitsAnsiCodePage(name); }
  std::string ShortName(const std::string& name) override { return win32::ShortName(name); }

  bool IsLeadByte(char byte) override { return win32::IsLeadByte(byte); }

 private:
  const win32::JobAssignment assign_;
};

}  // namespace

Env* Env::Default() {
  static WindowsEnv* env = new WindowsEnv(::AssignProcessToJobObject);
  return env;
}

namespace win32 {

std::unique_ptr<Env> NewEnvAssigningJobsBy(JobAssignment assign) { return std::make_unique<WindowsEnv>(assign); }

// No character of a word's separators or quotes is part of a multi-byte
// UTF-8 character, so the words of the WTF-8 line are those of the UTF-16
// one.
std::vector<std::string> Arguments() { return ArgumentsOfCommandLine(Utf8Of(::GetCommandLineW())); }

}  // namespace win32
}  // namespace zorbant
