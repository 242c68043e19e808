#include "tests/e2e/E2eFixture.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zorbant::testing {

std::string ExpectedReport(const std::string& command, int tag_mode, const std::vector<std::string>& item_lines) {
  std::string report = "mppenc string: " + command + "\r\n";
  if (tag_mode != 0) {
    report += "Tag type: APE Tag v" + std::to_string(tag_mode) + "\r\n";
    report += "--- Tags " + std::string(70, '-') + "\r\n";
    for (const std::string& line : item_lines) report += line + "\r\n";
  } else {
    report += "Tag type: None\r\n";
  }
  report += "--- Mppenc output " + std::string(61, '-') + "\r\n";
  return report;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void E2eTest::SetUp() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zorbant-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  bin_ = root_ + "/bin";
  work_ = root_ + "/work";
  std::filesystem::create_directory(bin_);
  std::filesystem::create_directory(work_);
  InstallEncoder(bin_, "mppenc.exe");
  path_ = bin_;
}

void E2eTest::TearDown() { std::filesystem::remove_all(root_); }

void E2eTest::InstallEncoder(const std::string& dir, const std::string& name) {
  std::filesystem::copy_file(STAND_IN_EXE, dir + "/" + name, std::filesystem::copy_options::overwrite_existing);
}

ProcessResult E2eTest::Run(const std::vector<std::string>& args, ProcessOptions options) {
  std::vector<std::string> argv{ZORBANT_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  if (options.cwd.empty()) options.cwd = work_;
  options.env.push_back("PATH=" + path_);
  options.env.push_back("STAND_IN_RECORD=" + root_ + "/record");
  options.env.insert(options.env.end(), env_.begin(), env_.end());
  return RunProcess(argv, options);
}

std::optional<std::vector<std::string>> E2eTest::Recorded() const {
  if (!FileExists(root_ + "/record")) return std::nullopt;
  const std::string bytes = ReadFileBytes(root_ + "/record");
  std::vector<std::string> words;
  std::string::size_type start = 0;
  for (std::string::size_type zero; (zero = bytes.find('\0', start)) != std::string::npos; start = zero + 1) {
    words.push_back(bytes.substr(start, zero - start));
  }
  return words;
}

std::optional<std::vector<std::string>> E2eTest::EncoderArgs() const {
  auto words = Recorded();
  if (!words) return std::nullopt;
  words->erase(words->begin());
  return words;
}

std::string E2eTest::EncoderName() const {
  auto words = Recorded();
  return words && !words->empty() ? words->front() : std::string();
}

}  // namespace zorbant::testing
