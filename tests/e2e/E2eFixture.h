// Each test gets a folder of its own: bin/ holds the stand-in encoder as
// "mppenc.exe"; work/ is the current directory.  On POSIX bin/ is the whole
// PATH.  On Windows bin/ also holds a copy of the program, so that the
// system's search for a bare name finds the encoder beside it, as a user
// installs the two; PATH is the test's own.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/ProcessRunner.h"

namespace zorbant::testing {

// The banner as a run with arguments writes it to standard error.
inline const std::string kBanner = "ZORBANT v0.32    Musepack encoding with APE tags\n\r\r\n";
// What a failed run shows: its message, then what became of the output, a
// line each.  No one waits for Enter there.
inline std::string FailureText(const std::string& message, const std::vector<std::string>& outcome = {}) {
  std::string text = message + "\r\n";
  for (const std::string& line : outcome) text += line + "\r\n";
  return text;
}
// What a run without the encoder is told: the names and the places that the
// platform looks in.
#ifdef _WIN32
inline const std::string kEncoderNotStarted =
    "The encoder could not be started: looked for mppenc.exe in the program's own folder, the system folders and "
    "the folders of PATH";
#else
inline const std::string kEncoderNotStarted =
    "The encoder could not be started: looked for mppenc.exe, mppenc, mpcenc in the folders of PATH (it comes in the "
    "Debian package musepack-tools)";
#endif
// The line after a failure of a re-rip over |name|.
inline std::string PutBack(const std::string& name) { return "the previous " + name + " was put back"; }
// What the stand-in encoder writes unless told otherwise.
inline const std::string kStream = "MPCK stand-in stream\n";

// What ends a folder in the program's file names, and separates the
// folders of PATH.
#ifdef _WIN32
inline const std::string kSep = "\\";
inline constexpr char kPathListSep = ';';
#else
inline const std::string kSep = "/";
inline constexpr char kPathListSep = ':';
#endif

// The report as the program writes it: the encoder's command line, the
// encoder's file when it is given, the tag type (0: none) with one line per
// item, and the closing separator.
std::string ExpectedReport(const std::string& command, int tag_mode, const std::vector<std::string>& item_lines,
                           const std::string& encoder_file);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
void MakeDirectory(const std::string& path);
// Whether the process |pid| still runs (an ended one that nobody has
// waited for yet does not), and its end by force.
bool ProcessRuns(int pid);
void KillProcess(int pid);
// How often |text| occurs in |in|.
int CountOf(const std::string& in, const std::string& text);
#ifdef _WIN32
// A program of the build by its path relative to the tests (ZORBANT_EXE...).
std::string BuiltProgram(const char* relative);
#endif

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The report of a run that finds encoder_file_.
  std::string ExpectedReport(const std::string& command, int tag_mode,
                             const std::vector<std::string>& item_lines) const {
    return testing::ExpectedReport(command, tag_mode, item_lines, encoder_file_);
  }

  // Copies the stand-in encoder to |dir|/|name|.
  void InstallEncoder(const std::string& dir, const std::string& name);
#ifndef _WIN32
  // Runs a copy of the program in the test's folder, where any user may
  // run it (ProcessOptions::as_nobody): the build may lie in a private one.
  void ProgramForAnyone();
#endif

  // Runs the program with |args| in work/, with PATH (path_), the stand-in's
  // record file and env_ in its environment.
  ProcessResult Run(const std::vector<std::string>& args, ProcessOptions options = {});

  // The arguments the encoder got (argv[0] left out), or none when it did
  // not run.
  std::optional<std::vector<std::string>> EncoderArgs() const;
  // The name the encoder was started under.
  std::string EncoderName() const;
#ifdef _WIN32
  // The encoder's GetCommandLineA, byte for byte.
  std::string EncoderCommandLine() const;
  // Its GetStartupInfoA: "flags=N show=N".
  std::string EncoderStartup() const;
#endif

  std::string In(const std::string& dir, const std::string& name) const { return dir + kSep + name; }
  std::string Work(const std::string& name) const { return In(work_, name); }
  std::string ReadWork(const std::string& name) const { return ReadFileBytes(Work(name)); }
  void WriteWork(const std::string& name, const std::string& bytes) const { WriteFileBytes(Work(name), bytes); }

  std::string root_, bin_, work_;
  std::string program_;           // the program that Run starts
  std::string path_;              // PATH for the program
  std::string encoder_file_;      // the encoder the program finds: bin/mppenc.exe
  std::vector<std::string> env_;  // more "NAME=value" for the program and the encoder

 private:
  std::optional<std::vector<std::string>> Recorded() const;
};

}  // namespace zorbant::testing
