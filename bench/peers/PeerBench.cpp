// Whole-process runs of our tag writer and reader against the tools a user
// would pick instead (TagLib, mutagen, kid3-cli) and against the least an
// in-place writer can do (floor_writer).  Every run is a process of its own;
// the tools take turns, round after round, and the table shows the median
// wall time and the peak resident memory of each, as ratios to ours.
//
//   peer_bench [runs]     (default 31 measured rounds per case)
//
// Each write starts from the same untagged file: after every run the file is
// checked (the five items at its end, nothing else changed) and cut back to
// its untagged size, outside the time measured.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apetag/ApeTag.h"
#include "bench/BenchFiles.h"
#include "bench/peers/ChildRun.h"
#include "bench/Quantile.h"
#include "bench/peers/SampleFiles.h"

namespace zorbant::bench {
namespace {

constexpr int kWarmUpRounds = 3;

enum class Op { kWrite, kRead };

// How a tool is started for an operation on a file; none: it has no part in
// that operation.
using CommandFor = std::function<std::optional<std::vector<std::string>>(Op, const std::string& file)>;
// The item count in what a tool printed after a read; -1 when there is none.
using CountIn = std::function<int(const std::string& out)>;

// Ours is the first tool; the targets compare it with the floor and the
// peers.
enum class Role { kOurs, kProgram, kFloor, kPeer };

struct Tool {
  std::string name;
  Role role;
  CommandFor command;
  CountIn count;
  bool read_target = true;  // a peer whose reader ours must be ahead of
};

struct Case {
  std::string title;
  Op op;
  std::string file;
  std::int64_t untagged_size = 0;  // a write: the file's size before it
  std::uint64_t untagged_hash = 0;  // a write: the hash of those bytes
  int items = 0;                    // a read: the items the tag holds
};

struct Series {
  std::vector<double> ms, mib;
  bool takes_part = true;  // false: the tool has no part in the operation
  std::string failure;     // why the tool dropped out of the case
};

int PrintedNumber(const std::string& out) {
  char* end = nullptr;
  const long n = std::strtol(out.c_str(), &end, 10);
  return end != out.c_str() && (*end == '\n' || *end == '\0') ? static_cast<int>(n) : -1;
}

// kid3-cli's "get all" lists a tag as a line "Tag 2: APE" and then one
// indented line per frame.
int Kid3Frames(const std::string& out) {
  std::istringstream lines(out);
  std::string line;
  int frames = -1;
  while (std::getline(lines, line)) {
    if (line.rfind("Tag 2:", 0) == 0) {
      frames = 0;
    } else if (frames >= 0 && line.rfind("  ", 0) == 0) {
      ++frames;
    } else if (frames >= 0) {
      break;
    }
  }
  return frames;
}

std::vector<Tool> Tools() {
  const std::vector<std::string> items = {"Artist=Sigur Rós", "Title=Svefn-g-englar", "Album=Ágætis byrjun",
                                          "Year=1999", "Track=2"};
  std::vector<Tool> tools;
  tools.push_back({"ours: zorbant_tagtool (the library)", Role::kOurs,
                   [](Op op, const std::string& f) -> std::optional<std::vector<std::string>> {
                     return std::vector<std::string>{ZORBANT_TAGTOOL, op == Op::kWrite ? "write" : "read", f};
                   },
                   PrintedNumber});
  tools.push_back({"zorbant program, no-op encoder", Role::kProgram,
                   [items](Op op, const std::string& f) -> std::optional<std::vector<std::string>> {
                     if (op != Op::kWrite) return std::nullopt;
                     std::vector<std::string> argv{ZORBANT_EXE, "in.wav", f, "--tags2"};
                     argv.insert(argv.end(), items.begin(), items.end());
                     return argv;
                   },
                   PrintedNumber});
  tools.push_back({"floor: floor_writer (C)", Role::kFloor,
                   [](Op op, const std::string& f) -> std::optional<std::vector<std::string>> {
                     if (op != Op::kWrite) return std::nullopt;
                     return std::vector<std::string>{FLOOR_WRITER, f};
                   },
                   PrintedNumber});
  tools.push_back({"TagLib: taglib_tagtool (C++)", Role::kPeer,
                   [](Op op, const std::string& f) -> std::optional<std::vector<std::string>> {
                     return std::vector<std::string>{TAGLIB_TAGTOOL, op == Op::kWrite ? "write" : "read", f};
                   },
                   PrintedNumber});
  tools.push_back({"mutagen: mutagen_tagtool.py", Role::kPeer,
                   [](Op op, const std::string& f) -> std::optional<std::vector<std::string>> {
                     return std::vector<std::string>{MUTAGEN_PYTHON, MUTAGEN_TAGTOOL,
                                                     op == Op::kWrite ? "write" : "read", f};
                   },
                   PrintedNumber});
  const std::string kid3 = FindOnPath("kid3-cli");
  if (!kid3.empty()) {
    tools.push_back({"kid3-cli", Role::kPeer,
                     [kid3](Op op, const std::string& f) -> std::optional<std::vector<std::string>> {
                       if (op == Op::kRead) return std::vector<std::string>{kid3, "-c", "tag 2", "-c", "get all", f};
                       return std::vector<std::string>{kid3,
                                                       "-c", "tag 2",
                                                       "-c", "set artist 'Sigur Rós'",
                                                       "-c", "set title 'Svefn-g-englar'",
                                                       "-c", "set album 'Ágætis byrjun'",
                                                       "-c", "set date 1999",
                                                       "-c", "set 'track number' 2",
                                                       "-c", "save",
                                                       f};
                     },
                     Kid3Frames, /*read_target=*/false});
  } else {
    std::printf("kid3-cli not found on PATH: left out\n");
  }
  return tools;
}

// The tag at the end of |path| after a write: the five items, and nothing
// but the tag after the untagged bytes.  Empty when all is well.
std::string CheckWrittenTag(const std::string& path, std::int64_t untagged_size) {
  TApeTag tag;
  try {
    tag.ReadFromFile(path);
  } catch (const EFailure& e) {
    return std::string("cannot read the tag back: ") + e.what();
  }
  if (!tag.Exists || !tag.TagAtEnd) return "no tag at the end";
  if (tag.Count() != 5) return std::to_string(tag.Count()) + " items instead of 5";
  const std::pair<const char*, std::u16string> expected[] = {
      {"Artist", u"Sigur Rós"}, {"Title", u"Svefn-g-englar"}, {"Album", u"Ágætis byrjun"},
      {"Year", u"1999"},        {"Track", u"2"}};
  for (const auto& [key, value] : expected) {
    TTagValue got;
    tag.GetValue(key, got);
    if (got.IsEmpty() || got.ToWide(tag.env()) != value) return std::string("wrong or missing ") + key;
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::int64_t size = in.tellg();
  unsigned char footer[32];
  in.seekg(size - 32);
  in.read(reinterpret_cast<char*>(footer), 32);
  auto le32 = [&](int at) {
    return static_cast<std::uint32_t>(footer[at]) | static_cast<std::uint32_t>(footer[at + 1]) << 8 |
           static_cast<std::uint32_t>(footer[at + 2]) << 16 | static_cast<std::uint32_t>(footer[at + 3]) << 24;
  };
  const std::int64_t tag_bytes = le32(12) + ((le32(20) & 0x80000000u) ? 32 : 0);
  if (size - tag_bytes != untagged_size) return "the file before the tag changed its size";
  return {};
}

class Bench {
 public:
  Bench(std::vector<Tool> tools, std::vector<std::string> env, std::string scratch)
      : tools_(std::move(tools)), env_(std::move(env)), scratch_(std::move(scratch)) {}

  std::vector<Series> RunCase(const Case& c, int runs) {
    std::vector<Series> series(tools_.size());
    for (int round = -kWarmUpRounds; round < runs; ++round) {
      for (std::size_t j = 0; j < tools_.size(); ++j) {
        // Each round starts with another tool, so that none always follows
        // the same one.
        const std::size_t k = (j + static_cast<std::size_t>(round + kWarmUpRounds)) % tools_.size();
        if (!series[k].takes_part || !series[k].failure.empty()) continue;
        const auto argv = tools_[k].command(c.op, c.file);
        if (!argv) {
          series[k].takes_part = false;
          continue;
        }
        const ChildOutcome outcome = RunChild(*argv, env_, scratch_ + "/stdout");
        std::string failure = Check(c, tools_[k], outcome, round == -kWarmUpRounds);
        if (c.op == Op::kWrite && ::truncate(c.file.c_str(), c.untagged_size) != 0) {
          throw std::runtime_error("cannot cut " + c.file + " back");
        }
        if (!failure.empty()) {
          series[k].failure = failure;
          std::fprintf(stderr, "%s, %s: %s\n", c.title.c_str(), tools_[k].name.c_str(), failure.c_str());
          continue;
        }
        if (round >= 0) {
          series[k].ms.push_back(outcome.wall_ms);
          series[k].mib.push_back(outcome.peak_mib);
        }
      }
    }
    return series;
  }

  const std::vector<Tool>& tools() const { return tools_; }

 private:
  std::string Check(const Case& c, const Tool& tool, const ChildOutcome& outcome, bool first) {
    if (outcome.exit_code != 0) return "exit code " + std::to_string(outcome.exit_code);
    if (c.op == Op::kRead) {
      const int seen = tool.count(outcome.out);
      return seen == c.items ? std::string() : "counted " + std::to_string(seen) + " items";
    }
    std::string failure = CheckWrittenTag(c.file, c.untagged_size);
    // Once per tool and case: the audio before the tag is what it was.
    if (failure.empty() && first && HashOfPrefix(c.file, c.untagged_size) != c.untagged_hash) {
      failure = "changed the file before the tag";
    }
    return failure;
  }

  std::vector<Tool> tools_;
  std::vector<std::string> env_;
  std::string scratch_;
};

std::string Ms(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, ms < 10 ? "%.2f ms" : ms < 100 ? "%.1f ms" : "%.0f ms", ms);
  return text;
}

std::string Ratio(double value, double ours) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f×", value / ours);
  return text;
}

std::string MiB(double mib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", mib);
  return text;
}

struct Summary {
  double ms = 0, mib = 0;
  bool ran = false;
};

std::vector<Case> MakeCases(const std::string& track, const ScratchDir& scratch) {
  std::vector<Case> cases;
  for (const auto& [mib, name] : {std::pair{5, "w5.mpc"}, std::pair{200, "w200.mpc"}}) {
    Case c;
    c.title = "write 5 items, " + std::to_string(mib) + " MiB file";
    c.op = Op::kWrite;
    c.file = scratch.File(name);
    c.untagged_size = static_cast<std::int64_t>(mib) << 20;
    WritePaddedTrack(c.file, track, c.untagged_size);
    c.untagged_hash = HashOfPrefix(c.file, c.untagged_size);
    cases.push_back(c);
  }
  Case many;
  many.title = "read 10,000 items";
  many.op = Op::kRead;
  many.file = scratch.File("r10k.mpc");
  many.items = 10000;
  WritePaddedTrack(many.file, track, 5 << 20);
  const std::string tag = TagOfTextItems(many.items);
  AppendToFile(many.file, tag);
  many.title += " (" + std::to_string(tag.size() / 1000) + " KB tag)";
  cases.push_back(many);
  Case large;
  large.title = "read one 10 MiB binary item";
  large.op = Op::kRead;
  large.file = scratch.File("rbin.mpc");
  large.items = 1;
  WritePaddedTrack(large.file, track, 5 << 20);
  AppendToFile(large.file, TagOfOneBinaryItem(10 << 20));
  cases.push_back(large);
  return cases;
}

std::vector<Summary> PrintCase(const std::vector<Tool>& tools, const std::vector<Series>& series) {
  std::vector<Summary> row(tools.size());
  std::printf("%-38s %10s %10s %10s %11s\n", "", "p10", "median", "p90", "peak RSS");
  for (std::size_t k = 0; k < tools.size(); ++k) {
    if (!series[k].takes_part) continue;
    if (!series[k].failure.empty()) {
      std::printf("%-38s failed: %s\n", tools[k].name.c_str(), series[k].failure.c_str());
      continue;
    }
    row[k] = {Quantile(series[k].ms, 0.5), Quantile(series[k].mib, 0.5), true};
    std::printf("%-38s %10s %10s %10s %11s\n", tools[k].name.c_str(), Ms(Quantile(series[k].ms, 0.1)).c_str(),
                Ms(row[k].ms).c_str(), Ms(Quantile(series[k].ms, 0.9)).c_str(), MiB(row[k].mib).c_str());
  }
  std::fflush(stdout);
  return row;
}

// Tool by case, in Markdown, with the ratio to ours (the first tool).
void PrintTable(const std::vector<Tool>& tools, const std::vector<Case>& cases,
                const std::vector<std::vector<Summary>>& summary, bool memory, int runs) {
  std::printf("\n%s, median of %d runs (× ours)\n\n| tool |", memory ? "Peak RSS" : "Wall time", runs);
  for (const Case& c : cases) std::printf(" %s |", c.title.c_str());
  std::printf("\n|---|");
  for (std::size_t ci = 0; ci < cases.size(); ++ci) std::printf("---|");
  std::printf("\n");
  for (std::size_t k = 0; k < tools.size(); ++k) {
    std::printf("| %s |", tools[k].name.c_str());
    for (std::size_t ci = 0; ci < cases.size(); ++ci) {
      const Summary& s = summary[ci][k];
      const Summary& ours = summary[ci][0];
      if (!s.ran || !ours.ran) {
        std::printf(" – |");
      } else if (memory) {
        std::printf(" %s (%s) |", MiB(s.mib).c_str(), Ratio(s.mib, ours.mib).c_str());
      } else {
        std::printf(" %s (%s) |", Ms(s.ms).c_str(), Ratio(s.ms, ours.ms).c_str());
      }
    }
    std::printf("\n");
  }
}

// Our write within 1.5 times the floor and ahead of every peer; our read
// ahead of the peers that are read targets.
void PrintTargets(const std::vector<Tool>& tools, const std::vector<Case>& cases,
                  const std::vector<std::vector<Summary>>& summary) {
  std::printf("\nTargets\n");
  for (std::size_t ci = 0; ci < cases.size(); ++ci) {
    const Summary& ours = summary[ci][0];
    const char* title = cases[ci].title.c_str();
    if (!ours.ran) {
      std::printf("  %s: ours did not run: MISSED\n", title);
      continue;
    }
    for (std::size_t k = 1; k < tools.size(); ++k) {
      const Summary& other = summary[ci][k];
      const Tool& tool = tools[k];
      const bool peer = tool.role == Role::kPeer && (cases[ci].op == Op::kWrite || tool.read_target);
      if (tool.role == Role::kFloor && other.ran) {
        std::printf("  %s: ours %.2f× the floor (target 1.5×): %s\n", title, ours.ms / other.ms,
                    ours.ms <= 1.5 * other.ms ? "met" : "MISSED");
      } else if (peer && other.ran) {
        std::printf("  %s: ours ahead of %s by %.2f×: %s\n", title, tool.name.c_str(), other.ms / ours.ms,
                    ours.ms < other.ms ? "met" : "MISSED");
      } else if (peer) {
        std::printf("  %s: %s gave no figure\n", title, tool.name.c_str());
      }
    }
  }
}

}  // namespace
}  // namespace zorbant::bench

int main(int argc, char** argv) {
  using namespace zorbant::bench;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
  try {
    const std::string mpcenc = FindOnPath("mpcenc");
    if (mpcenc.empty()) throw std::runtime_error("mpcenc not found on PATH (Debian: musepack-tools)");
    ScratchDir scratch;
    const std::string bin = scratch.File("bin"), home = scratch.File("home");
    std::filesystem::create_directory(bin);
    std::filesystem::create_directory(home);
    // The program runs "mppenc.exe" from PATH: here one that does nothing,
    // so that only the program's own work is timed.
    std::filesystem::copy_file(NOOP_ENCODER, bin + "/mppenc.exe");
    // HOME: kid3-cli keeps its settings there.
    const std::vector<std::string> env = {"PATH=" + bin + ":/usr/local/bin:/usr/bin:/bin", "HOME=" + home,
                                          "LANG=C.UTF-8"};

    std::printf("making the files: a real Musepack track from mpcenc, padded with stand-in audio\n");
    std::fflush(stdout);
    const std::vector<Case> cases = MakeCases(MakeMusepackTrack(mpcenc, scratch.File(".")), scratch);
    Bench bench(Tools(), env, scratch.File("."));
    std::vector<std::vector<Summary>> summary;
    for (const Case& c : cases) {
      std::printf("\n%s: %d runs each after %d to warm up\n", c.title.c_str(), runs, kWarmUpRounds);
      std::fflush(stdout);
      summary.push_back(PrintCase(bench.tools(), bench.RunCase(c, runs)));
    }
    PrintTable(bench.tools(), cases, summary, /*memory=*/false, runs);
    PrintTable(bench.tools(), cases, summary, /*memory=*/true, runs);
    PrintTargets(bench.tools(), cases, summary);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peer_bench: %s\n", e.what());
    return 1;
  }
}
