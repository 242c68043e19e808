// What zorbant adds to an encoder run on Windows (or under Wine): runs the
// stand-in encoder directly, through a minimal C program that starts it
// with CreateProcessW, waits and writes the same tag in place, and through
// zorbant, taking turns inside this one Windows process, and compares the
// medians of the wall-clock times.
//
//   program_overhead [runs]      (default 200)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Quantile.h"

namespace {

using zorbant::bench::Quantile;

struct Command {
  const char* label;
  // Passed as it stands, so paths in it carry their own quotes.
  std::wstring line;  // the whole command line
};

// Starts one command with its standard handles on NUL and gives the milliseconds until it has
// ended. A command that can't start or exits with anything but 0 ends the whole benchmark, so no
// failed run gets into the figures.
double RunOnce(const Command& command, std::wstring& environment, const std::wstring& cwd) {
  // TRUE makes the NUL handle inheritable; the child can use it only with this and the TRUE passed
  // to CreateProcessW.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = nul;
  startup.hStdError = nul;
  // CreateProcessW may write into the command line it is given, so each run hands it a fresh copy.
  std::wstring line = command.line;
  PROCESS_INFORMATION process{};
  // Opening NUL and copying the line stay outside the time, as do reading the exit code and
  // closing the handles.
  const auto start = std::chrono::steady_clock::now();
  // The environment block holds wide characters; without CREATE_UNICODE_ENVIRONMENT it would be
  // read as ANSI text.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), cwd.c_str(), &startup, &process)) {
    std::fprintf(stderr, "%s: CreateProcessW failed: %lu\n", command.label, ::GetLastError());
    std::exit(1);
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  const auto end = std::chrono::steady_clock::now();
  // Starts as a failure, so that an exit code that can't be read counts as one.
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(nul);
  if (code != 0) {
    std::fprintf(stderr, "%s failed with %lu\n", command.label, code);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  // The process id keeps the folders of benchmarks running at the same time apart.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("zorbant-bench-" + std::to_string(::GetCurrentProcessId()));
  const std::filesystem::path bin = root / "bin", work = root / "work";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(work);
  std::filesystem::copy_file(STAND_IN_EXE, bin / "mppenc.exe");
  const std::wstring encoder = (bin / "mppenc.exe").wstring();
  // The program beside the encoder, as users install the two.
  std::filesystem::copy_file(ZORBANT_EXE, bin / "zorbant.exe");
  const std::wstring zorbant = (bin / "zorbant.exe").wstring();
  const std::wstring floor = std::filesystem::absolute(SPAWN_FLOOR_EXE).wstring();

  // Our environment, with the encoder's stream.
  std::wstring environment;
  wchar_t* own = ::GetEnvironmentStringsW();
  // The block is a row of zero-ended strings closed by an empty one, as in A=1, 0, B=2, 0, 0. Each
  // step skips a string and its zero; the closing zero isn't copied, so that one more string can
  // follow.
  for (const wchar_t* e = own; *e != 0; e += wcslen(e) + 1) environment.append(e).push_back(0);
  ::FreeEnvironmentStringsW(own);
  environment.append(L"STAND_IN_CONTENT=" + std::wstring(64 * 1024, L'a')).push_back(0);
  // The empty string that closes the block.
  environment.push_back(0);

  // The quotes keep the album pair, which has a blank in it, one argument.
  const std::wstring tags =
      L" --tags2 Artist=Someone Title=Something \"Album=Some album\" Year=2002 Track=1";
  // The order matters: the ratios below take index 1 as the floor and index 2 as zorbant.
  const std::vector<Command> commands{
      {"encoder alone", L"\"" + encoder + L"\" in.wav out.mpc"},
      {"C floor: spawn, wait, tag", L"\"" + floor + L"\" \"" + encoder + L"\" in.wav out.mpc" + tags},
      {"zorbant, --tags2", L"\"" + zorbant + L"\" in.wav out.mpc" + tags},
  };
  std::vector<std::vector<double>> times(commands.size());
  std::vector<double> ratios;
  // Ten rounds whose times are dropped, so that the first loading of the programs doesn't count.
  for (int warm = 0; warm < 10; ++warm)
    for (const Command& c : commands) RunOnce(c, environment, work.wstring());
  for (int i = 0; i < runs; ++i) {
    std::vector<double> round(commands.size());
    for (std::size_t j = 0; j < commands.size(); ++j) {
      // Each round starts one command further on: 0 1 2, then 1 2 0, then 2 0 1. Times are stored
      // by k, so the order run doesn't mix them up.
      const std::size_t k = (j + static_cast<std::size_t>(i)) % commands.size();
      round[k] = RunOnce(commands[k], environment, work.wstring());
    }
    for (std::size_t k = 0; k < commands.size(); ++k) times[k].push_back(round[k]);
    // Both times come from the same round, so a slow spell of the machine tends to weigh on both:
    // 22 ms over 20 ms gives 1.1.
    ratios.push_back(round[2] / round[1]);
  }
  std::error_code ignored;
  // With an error_code this doesn't throw, so a folder that can't be removed doesn't cost the
  // results.
  std::filesystem::remove_all(root, ignored);

  std::printf("%d runs each, taking turns; wall-clock ms from CreateProcessW to the end\n\n", runs);
  std::printf("%-28s %9s %9s %9s\n", "", "p10", "median", "p90");
  for (std::size_t k = 0; k < commands.size(); ++k)
    std::printf("%-28s %9.3f %9.3f %9.3f\n", commands[k].label, Quantile(times[k], 0.1), Quantile(times[k], 0.5),
                Quantile(times[k], 0.9));
  // The first figure divides two medians that may come from different rounds; the second is the
  // median of ratios taken within each round.
  std::printf("\n%s over %s: %.3f x (medians), %.3f x (median of the rounds' ratios)\n", commands[2].label,
              commands[1].label, Quantile(times[2], 0.5) / Quantile(times[1], 0.5), Quantile(ratios, 0.5));
  return 0;
}
