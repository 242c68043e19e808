// What zorbant adds to an encoder run: its own start, the argument scan, the
// encoder's spawn and wait, and the tag written in place at the end of the
// output.  Runs the stand-in encoder directly and through zorbant, taking
// turns, and compares the medians of the wall-clock times.  A static C
// program that spawns, waits and writes the same tag in place shows the
// floor that any such wrapper pays.  Each is timed over the output of the
// command before (a re-rip: zorbant moves it aside) and over a new output.
//
//   program_overhead [runs]      (default 500)
//
// ZORBANT_BASELINE=FILE runs that build of zorbant in the same rounds too,
// for a before and after; ZORBANT_PROGRAM=FILE runs that one in place of
// this build's.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "bench/Quantile.h"
#include "bench/frontend/BenchFolders.h"
#include "bench/frontend/TimedRun.h"

namespace {

using zorbant::bench::Quantile;
using zorbant::bench::TimedRun;

struct Command {
  const char* label;
  std::string program;
  std::vector<std::string> args;
  // The output is deleted before the run (outside the time), as for a
  // first rip; otherwise the run finds the last one's, as a re-rip does.
  bool new_output = false;
};

double RunOnce(const Command& command, const std::vector<char*>& env, const std::string& cwd) {
  if (command.new_output) std::filesystem::remove(cwd + "/" + command.args[command.program == SPAWN_FLOOR_EXE ? 2 : 1]);
  return TimedRun(command.program, command.args, env, cwd, command.label);
}

// A run to standard output compares with the encoder alone writing there.
std::size_t BaselineOf(const std::vector<Command>& commands, std::size_t k) {
  const bool to_stdout = commands[k].args.size() > 1 && commands[k].args[1] == "-";
  for (std::size_t b = 0; b < commands.size(); ++b) {
    const bool alone = commands[b].program == commands[0].program;
    const bool b_to_stdout = commands[b].args.size() > 1 && commands[b].args[1] == "-";
    if (alone && b_to_stdout == to_stdout) return b;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 500;
  const zorbant::bench::BenchFolders folders = zorbant::bench::MakeBenchFolders("zorbant-bench", STAND_IN_EXE);
  const std::string& work = folders.work;
  const std::string& encoder = folders.encoder;
  std::string path_var = "PATH=" + folders.bin;
  std::string content = "STAND_IN_CONTENT=" + std::string(64 * 1024, 'a');  // a short track's worth of header
  std::vector<char*> env{path_var.data(), content.data(), nullptr};

  const char* program = std::getenv("ZORBANT_PROGRAM");
  const std::string zorbant = program != nullptr ? program : ZORBANT_EXE;
  std::vector<Command> commands{
      {"encoder alone", encoder, {"in.wav", "out.mpc"}},
      {"static C spawn, wait, tag", SPAWN_FLOOR_EXE,
       {encoder, "in.wav", "out.mpc", "--tags2", "Artist=Someone", "Title=Something",
        "Album=Some album", "Year=2002", "Track=1"}},
      {"zorbant, --tags2", zorbant,
       {"in.wav", "out.mpc", "--tags2", "Artist=Someone", "Title=Something", "Album=Some album", "Year=2002",
        "Track=1"}},
      {"zorbant, no tag option", zorbant, {"in.wav", "out.mpc"}},
      {"static C, new output", SPAWN_FLOOR_EXE,
       {encoder, "in.wav", "new.mpc", "--tags2", "Artist=Someone", "Title=Something",
        "Album=Some album", "Year=2002", "Track=1"}, true},
      {"zorbant, --tags2, new output", zorbant,
       {"in.wav", "new.mpc", "--tags2", "Artist=Someone", "Title=Something", "Album=Some album", "Year=2002",
        "Track=1"}, true},
      {"encoder alone, output -", encoder, {"in.wav", "-"}},
      {"zorbant, --tags2, output -", zorbant, {"in.wav", "-", "--tags2", "Artist=Someone", "Title=Something"}},
  };
  const char* baseline = std::getenv("ZORBANT_BASELINE");
  if (baseline != nullptr) {
    commands.push_back({"baseline zorbant, --tags2", baseline, commands[2].args});
    commands.push_back({"baseline, --tags2, new output", baseline, commands[5].args, true});
  }
  const std::vector<std::vector<double>> times = zorbant::bench::TakingTurns(
      commands.size(), 20, runs, [&](std::size_t k) { return RunOnce(commands[k], env, work); });
  std::vector<std::vector<double>> differences(commands.size());
  for (std::size_t k = 0; k < commands.size(); ++k) {
    for (int r = 0; r < runs; ++r) differences[k].push_back(times[k][r] - times[BaselineOf(commands, k)][r]);
  }
  std::filesystem::remove_all(folders.root);

  std::printf("%d runs each, taking turns; wall-clock ms from spawn to exit\n\n", runs);
  std::printf("%-28s %9s %9s %9s %14s\n", "", "p10", "median", "p90", "median added");
  for (std::size_t k = 0; k < commands.size(); ++k) {
    std::printf("%-28s %9.3f %9.3f %9.3f", commands[k].label, Quantile(times[k], 0.1), Quantile(times[k], 0.5),
                Quantile(times[k], 0.9));
    if (BaselineOf(commands, k) == k) {
      std::printf("\n");
    } else {
      std::printf(" %14.3f\n", Quantile(differences[k], 0.5));
    }
  }
  std::printf("\n\"median added\": the median of the per-round differences to the encoder alone\n"
              "with the same output (a file, or standard output).\n");
  // The same encoder and the same tag, through zorbant and through the floor.
  std::printf("\n%s over %s: %.3f x (medians)\n", commands[2].label, commands[1].label,
              Quantile(times[2], 0.5) / Quantile(times[1], 0.5));
  // A first rip: no output there before, nothing moved aside.
  std::printf("%s over %s: %.3f x (medians)\n", commands[5].label, commands[4].label,
              Quantile(times[5], 0.5) / Quantile(times[4], 0.5));
  if (baseline != nullptr) {
    for (const auto& [k, floor, ours] :
         {std::tuple<std::size_t, std::size_t, std::size_t>{8, 1, 2}, std::tuple<std::size_t, std::size_t, std::size_t>{9, 4, 5}}) {
      // Paired by round, which takes most of the machine's drift out.
      std::vector<double> ratios;
      for (std::size_t r = 0; r < times[k].size(); ++r) ratios.push_back(times[ours][r] / times[k][r]);
      std::printf("%s over %s: %.3f x (medians); %s over it: %.3f x (median of the rounds' ratios)\n",
                  commands[k].label, commands[floor].label, Quantile(times[k], 0.5) / Quantile(times[floor], 0.5),
                  commands[ours].label, Quantile(ratios, 0.5));
    }
  }
  return 0;
}
