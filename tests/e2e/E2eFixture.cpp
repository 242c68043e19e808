#include "tests/e2e/E2eFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace zorbant::testing {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The folder of the running test program, with its final backslash.
std::string OwnFolder() {
  char path[MAX_PATH + 1];
  const DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
  std::string own(path, n);
  // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the folder comes out
  // empty. Otherwise "C:\t\e2e.exe" gives "C:\t\".
  return own.substr(0, own.find_last_of('\\') + 1);
}

#endif

std::string ZorbantExe() {
#ifdef _WIN32
  return BuiltProgram(ZORBANT_EXE);
#else
  return ZORBANT_EXE;
#endif
}

std::string StandInExe() {
#ifdef _WIN32
  return BuiltProgram(STAND_IN_EXE);
#else
  return STAND_IN_EXE;
#endif
}

std::string TempRoot() {
#ifdef _WIN32
  char temp[MAX_PATH + 1];
  const DWORD n = ::GetTempPathA(sizeof temp, temp);
  std::string dir(temp, n);
  // GetTempPathA ends its answer with a backslash, and SetUp puts a separator of its own after
  // this folder.
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir;
#else
  const char* tmp = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as not set.
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
#endif
}

}  // namespace

#ifdef _WIN32
std::string BuiltProgram(const char* relative) {
  std::string path = OwnFolder() + relative;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}
#endif

// Mode 0 stands for no tag, and |item_lines| are then left out altogether. Both rules are filled
// to 79 columns: 9 characters and 70 dashes, or 18 and 61.
std::string ExpectedReport(const std::string& command, int tag_mode, const std::vector<std::string>& item_lines,
                           const std::string& encoder_file) {
  std::string report = "mppenc string: " + command + "\r\n";
  if (!encoder_file.empty()) report += "Encoder file: " + encoder_file + "\r\n";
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

#ifdef _WIN32
// The system's conversion of names in the process's code page (UTF-8 by the
// manifest); the C runtime's may differ from it.
std::string ReadFileBytes(const std::string& path) {
  // Sharing for writing lets a file be read while another process still has it open to write. A
  // file that cannot be opened reads as empty, so callers cannot tell it from an empty one.
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  ::CloseHandle(file);
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed assertion leaves only this function; the calling test goes on unless it checks for
  // the failure itself.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD put = 0;
  EXPECT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr)) << path;
  ::CloseHandle(file);
}
#else
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
#endif

bool FileExists(const std::string& path) {
#ifdef _WIN32
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  std::error_code error;
  // The link itself is looked at, not its target, so a dangling symbolic link still exists here.
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
#endif
}

#ifdef _WIN32
void MakeDirectory(const std::string& path) { fs::create_directory(fs::u8path(path)); }
#else
void MakeDirectory(const std::string& path) { fs::create_directory(path); }
#endif

#ifdef _WIN32
bool ProcessRuns(int pid) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  // A process handle is signalled once the process has ended, so a wait of zero that times out
  // means it still runs.
  const bool runs = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return runs;
}

void KillProcess(int pid) {
  HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return;
  ::TerminateProcess(process, 1);
  ::CloseHandle(process);
}
#else
bool ProcessRuns(int pid) {
  // The state follows the name in parentheses: Z and X have ended.
  const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  // The name may hold parentheses itself, so the last one is taken: in "42 (a)b) S 1" it is at 7
  // and the state S at 9. A process that is gone reads as an empty text and counts as ended.
  const std::string::size_type name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return false;
  const char state = stat[name_end + 2];
  return state != 'Z' && state != 'X';
}

void KillProcess(int pid) { ::kill(pid, SIGKILL); }
#endif

// Counts matches that do not overlap: "aa" is in "aaa" once and in "aaaa" twice. |text| must not
// be empty, since the search moves on by its length.
int CountOf(const std::string& in, const std::string& text) {
  int count = 0;
  for (std::string::size_type at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size())) ++count;
  return count;
}

void E2eTest::SetUp() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
    const std::string candidate = TempRoot() + kSep + "zorbant-e2e-" + std::to_string(random() % 1000000000);
    std::error_code error;
    // create_directory gives false for a folder that is already there, so a name taken by another
    // run is passed over and a new one drawn, up to 100 times.
    if (fs::create_directory(candidate, error)) root_ = candidate;
  }
  ASSERT_FALSE(root_.empty()) << "no test folder in " << TempRoot();
  bin_ = In(root_, "bin");
  work_ = In(root_, "work");
  MakeDirectory(bin_);
  MakeDirectory(work_);
  InstallEncoder(bin_, "mppenc.exe");
  encoder_file_ = In(bin_, "mppenc.exe");
#ifdef _WIN32
  program_ = In(bin_, "zorbant.exe");
  fs::copy_file(ZorbantExe(), program_);
  const char* path = std::getenv("PATH");
  path_ = path != nullptr ? path : "";
#else
  program_ = ZorbantExe();
  path_ = bin_;
#endif
}

void E2eTest::TearDown() {
  std::error_code error;
  // The overload with an error code keeps a folder that cannot be removed from throwing out of the
  // teardown.
  fs::remove_all(root_, error);
}

void E2eTest::InstallEncoder(const std::string& dir, const std::string& name) {
  fs::copy_file(StandInExe(), In(dir, name), fs::copy_options::overwrite_existing);
}

#ifndef _WIN32
void E2eTest::ProgramForAnyone() {
  const std::string copy = In(root_, "zorbant");
  fs::copy_file(program_, copy, fs::copy_options::overwrite_existing);
  program_ = copy;
}
#endif

ProcessResult E2eTest::Run(const std::vector<std::string>& args, ProcessOptions options) {
  std::vector<std::string> argv{program_};
  argv.insert(argv.end(), args.begin(), args.end());
  // |options| is the method's own copy, so these additions do not reach the caller's. The test's
  // env_ goes in last, after PATH and the record's name.
  if (options.cwd.empty()) options.cwd = work_;
  options.env.push_back("PATH=" + path_);
  options.env.push_back("STAND_IN_RECORD=" + In(root_, "record"));
  options.env.insert(options.env.end(), env_.begin(), env_.end());
  return RunProcess(argv, options);
}

std::optional<std::vector<std::string>> E2eTest::Recorded() const {
  const std::string record = In(root_, "record");
  if (!FileExists(record)) return std::nullopt;
  const std::string bytes = ReadFileBytes(record);
  std::vector<std::string> words;
  std::string::size_type start = 0;
  // Each word ends with a zero byte, so empty arguments survive: "a", zero, zero gives "a" and "".
  // Bytes after the last zero are dropped.
  for (std::string::size_type zero; (zero = bytes.find('\0', start)) != std::string::npos; start = zero + 1) {
    words.push_back(bytes.substr(start, zero - start));
  }
  return words;
}

std::optional<std::vector<std::string>> E2eTest::EncoderArgs() const {
  auto words = Recorded();
  if (!words) return std::nullopt;
  // The first recorded word is the name the encoder was started by, which EncoderName gives.
  words->erase(words->begin());
  return words;
}

std::string E2eTest::EncoderName() const {
  auto words = Recorded();
  return words && !words->empty() ? words->front() : std::string();
}

#ifdef _WIN32
std::string E2eTest::EncoderCommandLine() const { return ReadFileBytes(In(root_, "record.cmdline")); }
std::string E2eTest::EncoderStartup() const { return ReadFileBytes(In(root_, "record.startup")); }
#endif

}  // namespace zorbant::testing
