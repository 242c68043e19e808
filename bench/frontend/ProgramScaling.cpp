// How the whole program's time grows with its work, beside the static C
// floor that does the same work (SpawnFloor.c): a command line of 5 to
// 10,000 items, and the rewrite that moves a tag at the start of the
// encoder's output to its end, for outputs of 10 to 500 MiB.  The runs take
// turns, round after round, in another order each round; every output is
// new (deleted before the run, outside the time), as on a first rip.
// Scratch files go to TMPDIR (for the rewrite up to three files of 500 MiB):
// put it on the file system to measure.
//
//   program_scaling [items|rewrite|all] [rounds]   (default: all, 100 rounds
//                                                   of items, 20 of a rewrite)
//
// ZORBANT_BASELINE=FILE runs that build of zorbant in the same rounds too,
// for a before and after.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apetag/ApeTag.h"
#include "bench/Quantile.h"
#include "bench/frontend/BenchFolders.h"
#include "bench/frontend/TimedRun.h"

namespace {

using zorbant::bench::Quantile;
using zorbant::bench::TimedRun;

struct Command {
  std::string label;
  std::string program;
  std::vector<std::string> args;
  std::string output;  // deleted before each run
};

struct Setup {
  std::string bin, work;
  std::string encoder;   // the stand-in, as bin/mppenc.exe
  std::string baseline;  // another zorbant to time beside, or empty
};

const std::vector<std::string> kFiveItems{"Artist=Someone", "Title=Something", "Album=Some album", "Year=2002",
                                          "Track=1"};

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double RunOnce(const Command& c, const std::vector<char*>& env, const Setup& setup) {
  std::filesystem::remove(setup.work + "/" + c.output);
  return TimedRun(c.program, c.args, env, setup.work, c.label.c_str());
}

// zorbant and the floor with |tags| after the encoder's arguments; the
// floor with |floor_option| first.  Then the baseline build, if any.
std::vector<Command> ProgramAndFloor(const Setup& setup, const std::string& what,
                                     const std::vector<std::string>& tags, const char* floor_option) {
  std::vector<std::string> encoder_args{"in.wav", "out.mpc", "--tags2"};
  encoder_args.insert(encoder_args.end(), tags.begin(), tags.end());
  std::vector<std::string> floor_args;
  if (floor_option != nullptr) floor_args.push_back(floor_option);
  floor_args.push_back(setup.encoder);
  floor_args.insert(floor_args.end(), encoder_args.begin(), encoder_args.end());
  std::vector<Command> commands{{"static C floor, " + what, SPAWN_FLOOR_EXE, floor_args, "out.mpc"},
                                {"zorbant, " + what, ZORBANT_EXE, encoder_args, "out.mpc"}};
  if (!setup.baseline.empty()) commands.push_back({"baseline zorbant, " + what, setup.baseline, encoder_args, "out.mpc"});
  return commands;
}

// The output of the first two commands must be the same file, or the floor
// does another job.
void CheckSameBytes(const std::vector<Command>& commands, const std::vector<char*>& env, const Setup& setup) {
  RunOnce(commands[0], env, setup);
  const std::string floor = ReadFile(setup.work + "/out.mpc");
  RunOnce(commands[1], env, setup);
  if (ReadFile(setup.work + "/out.mpc") != floor) {
    std::fprintf(stderr, "%s and %s write different files\n", commands[0].label.c_str(), commands[1].label.c_str());
    std::exit(1);
  }
}

// |rounds| rounds of |commands| taking turns, after two rounds to warm up;
// each command's times, in the order given.
std::vector<std::vector<double>> Rounds(const std::vector<Command>& commands, const std::vector<char*>& env,
                                        const Setup& setup, int rounds) {
  return zorbant::bench::TakingTurns(commands.size(), 2, rounds,
                                     [&](std::size_t k) { return RunOnce(commands[k], env, setup); });
}

double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

// Per round, the time of |k| less the time of |base|.
std::vector<double> Added(const std::vector<std::vector<double>>& times, std::size_t k, std::size_t base) {
  std::vector<double> out;
  for (std::size_t r = 0; r < times[k].size(); ++r) out.push_back(times[k][r] - times[base][r]);
  return out;
}

void Items(const Setup& setup, int rounds) {
  const std::vector<int> counts{5, 100, 1000, 10000};
  std::string path_var = "PATH=" + setup.bin;
  std::string content = "STAND_IN_CONTENT=" + std::string(64 * 1024, 'a');
  std::vector<char*> env{path_var.data(), content.data(), nullptr};
  std::vector<Command> commands;
  std::size_t per_count = 0;
  for (int n : counts) {
    std::vector<std::string> tags;
    for (int i = 0; i < n; ++i) {
      char item[64];
      std::snprintf(item, sizeof item, "Item%05d=Value %d of a long list", i, i);
      tags.push_back(item);
    }
    std::vector<Command> these = ProgramAndFloor(setup, std::to_string(n) + " items", tags, nullptr);
    CheckSameBytes(these, env, setup);
    per_count = these.size();
    commands.insert(commands.end(), these.begin(), these.end());
  }
  const auto times = Rounds(commands, env, setup, rounds);

  std::printf("Items on the command line: %d rounds, medians of the wall-clock ms from spawn to exit\n\n", rounds);
  std::printf("%-8s %10s %10s %8s %16s %16s", "items", "C floor", "zorbant", "ratio", "zorbant/item us",
              "floor/item us");
  if (per_count > 2) std::printf(" %10s %8s %16s", "baseline", "ratio", "baseline/item us");
  std::printf("\n");
  for (std::size_t c = 0; c < counts.size(); ++c) {
    const std::size_t at = c * per_count;
    const double floor = Median(times[at]), program = Median(times[at + 1]);
    // What each item beyond the first five costs.
    const auto per_item = [&](std::size_t k) {
      return c == 0 ? 0.0 : 1000.0 * Median(Added(times, at + k, k)) / (counts[c] - counts[0]);
    };
    std::printf("%-8d %10.3f %10.3f %7.2fx %16.3f %16.3f", counts[c], floor, program, program / floor, per_item(1),
                per_item(0));
    if (per_count > 2) {
      const double base = Median(times[at + 2]);
      std::printf(" %10.3f %7.2fx %16.3f", base, base / floor, per_item(2));
    }
    std::printf("\n");
  }
  std::printf("\n\"/item\": the median over the rounds of the time beyond the 5-item run, per item beyond five.\n\n");
}

// Bytes that stand for audio: the top bit set, so that nothing in them is
// taken for a tag block.
void WriteContent(const std::string& name, std::int64_t size, const std::string& leading_tag) {
  std::ofstream out(name, std::ios::binary);
  out << leading_tag;
  std::string block(1 << 20, '\0');
  unsigned x = 1;
  for (char& c : block) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(0x80 | ((x >> 16) & 0x7F));
  }
  for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(block.size())) {
    block[0] = static_cast<char>(0x80 | (left & 0x7F));  // no two blocks alike
    out.write(block.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, block.size())));
  }
}

void Rewrite(const Setup& setup, int rounds) {
  // The encoder's output begins with a version 2.0 tag of five items.
  zorbant::TApeTag leading;
  for (const std::string& item : kFiveItems) {
    const std::string::size_type equals = item.find('=');
    leading.SetValue(item.substr(0, equals), zorbant::TTagValue::AnsiText(item.substr(equals + 1) + " (old)"));
  }
  leading.SetVersionNumber(2);
  const std::string tag = leading.ToBytes();
  std::printf("The rewrite that moves a tag at the start (%zu bytes) to the end: medians of the wall-clock ms\n",
              tag.size());
  std::printf("from spawn to exit, and of the time each run takes beyond the encoder alone in its round\n\n");
  std::printf("%-5s %6s %10s %10s %12s %10s %8s %10s %10s %8s\n", "MiB", "rounds", "encoder", "C floor",
              "same offsets", "zorbant", "ratio", "added", "floor's", "ratio");
  for (const std::int64_t mib : {10, 100, 500}) {
    const int these_rounds = mib >= 500 ? std::max(rounds / 4, 3) : mib >= 100 ? std::max(rounds / 2, 3) : rounds;
    const std::string content = setup.work + "/../content.bin";
    WriteContent(content, mib << 20, tag);
    std::string path_var = "PATH=" + setup.bin;
    std::string content_var = "STAND_IN_CONTENT_FILE=" + content;
    std::vector<char*> env{path_var.data(), content_var.data(), nullptr};
    std::vector<Command> commands = ProgramAndFloor(setup, std::to_string(mib) + " MiB", kFiveItems, "--move-tag");
    if (mib == 10) CheckSameBytes(commands, env, setup);
    commands.push_back({"static C floor, same offsets", SPAWN_FLOOR_EXE, commands[0].args, "out.mpc"});
    commands.back().args[0] = "--move-tag-same-offsets";
    commands.push_back({"encoder alone", setup.encoder, {"in.wav", "out.mpc"}, "out.mpc"});
    const auto times = Rounds(commands, env, setup, these_rounds);
    std::filesystem::remove(content);
    std::filesystem::remove(setup.work + "/out.mpc");

    const std::size_t alone = commands.size() - 1, same = commands.size() - 2;
    const double floor = Median(times[0]), program = Median(times[1]);
    const double added = Median(Added(times, 1, alone)), floor_added = Median(Added(times, 0, alone));
    std::printf("%-5lld %6d %10.1f %10.1f %12.1f %10.1f %7.2fx %10.1f %10.1f %7.2fx\n", static_cast<long long>(mib),
                these_rounds, Median(times[alone]), floor, Median(times[same]), program, program / floor, added,
                floor_added, added / floor_added);
    if (!setup.baseline.empty()) {
      const double base = Median(times[2]), base_added = Median(Added(times, 2, alone));
      std::printf("%-5s %6s %10s %10s %12s %10.1f %7.2fx %10.1f %10s %7.2fx   (baseline zorbant)\n", "", "", "", "",
                  "", base, base / floor, base_added, "", base_added / floor_added);
    }
  }
  std::printf("\nThe floor copies the bytes after the tag in the kernel (copy_file_range) into a new file, puts\n"
              "the tag after them and syncs the file and its folder; \"same offsets\" copies as many bytes where\n"
              "the offsets agree (another file: the cost of the bytes alone).  \"added\": beyond the encoder.\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "all";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 0;
  if (what != "items" && what != "rewrite" && what != "all") {
    std::fprintf(stderr, "usage: program_scaling [items|rewrite|all] [rounds]\n");
    return 2;
  }
  const zorbant::bench::BenchFolders folders = zorbant::bench::MakeBenchFolders("zorbant-scaling", STAND_IN_EXE);
  Setup setup;
  setup.bin = folders.bin;
  setup.work = folders.work;
  setup.encoder = folders.encoder;
  if (const char* baseline = std::getenv("ZORBANT_BASELINE")) setup.baseline = baseline;

  if (what != "rewrite") Items(setup, rounds > 0 ? rounds : 100);
  if (what != "items") Rewrite(setup, rounds > 0 ? rounds : 20);
  std::filesystem::remove_all(folders.root);
  return 0;
}
