// Each test gets a folder of its own: bin/ holds the stand-in encoder as
// "mppenc.exe" and is the whole PATH; work/ is the current directory.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/ProcessRunner.h"

namespace zorbant::testing {

// The banner as a run with arguments writes it to standard error.
inline const std::string kBanner = "ZORBANT v0.32    Musepack encoding with APE tags\n\r\r\n";
// What the stand-in encoder writes unless told otherwise.
inline const std::string kStream = "MPCK stand-in stream\n";

// The report as the program writes it: the encoder's command line, the tag
// type (0: none) with one line per item, and the closing separator.
std::string ExpectedReport(const std::string& command, int tag_mode, const std::vector<std::string>& item_lines);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies the stand-in encoder to |dir|/|name|.
  void InstallEncoder(const std::string& dir, const std::string& name);

  // Runs build/zorbant in work/ with |args| and an environment of PATH
  // (path_), the stand-in's record file and env_.
  ProcessResult Run(const std::vector<std::string>& args, ProcessOptions options = {});

  // The arguments the encoder got (argv[0] left out), or none when it did
  // not run.
  std::optional<std::vector<std::string>> EncoderArgs() const;
  // The name the encoder was started under.
  std::string EncoderName() const;

  std::string Work(const std::string& name) const { return work_ + "/" + name; }
  std::string ReadWork(const std::string& name) const { return ReadFileBytes(Work(name)); }
  void WriteWork(const std::string& name, const std::string& bytes) const { WriteFileBytes(Work(name), bytes); }

  std::string root_, bin_, work_;
  std::string path_;              // PATH for the program; bin_ unless a test changes it
  std::vector<std::string> env_;  // more "NAME=value" for the program and the encoder

 private:
  std::optional<std::vector<std::string>> Recorded() const;
};

}  // namespace zorbant::testing
