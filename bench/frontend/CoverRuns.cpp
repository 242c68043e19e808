// Whole runs of zorbant with the stand-in encoder, with a cover and without
// it: a picture from its file ("Cover Art (Front)=@cover.jpg") and an ".ape"
// source whose tag holds a cover, at 1, 10 and 100 MiB (the program takes
// pictures of up to 64 MiB, so 64 stands in for 100 there).  Beside them the
// floor of the cover's own copy: as many bytes appended to a file in the
// kernel (copy_file_range), from the start of a page to the start of a page.
// The source's cover comes twice, with its bytes 21 and 3117 bytes further
// into their page in the output than in the source: the kernel's copy is
// slower where they stand a few bytes apart.  Runs take turns; the figures
// are medians of the wall clock and the largest peak memory (the program's
// own, not the encoder's, as measure_run takes it).
//
//   cover_runs [runs]      (default 15)
//
// ZORBANT_PROGRAM names another build of the program to run.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/KernelCopy.h"
#include "bench/Quantile.h"
#include "bench/frontend/BenchFolders.h"
#include "bench/frontend/TimedRun.h"

namespace {

using zorbant::bench::PictureBytes;
using zorbant::bench::Quantile;
using Clock = std::chrono::steady_clock;

constexpr long kMiB = 1 << 20;

struct Measured {
  double ms = 0;
  long peak_kib = 0;
};

// One run of zorbant in |work|, through measure_run; the output made anew
// first (outside the time).
Measured RunOnce(const std::vector<std::string>& args, const std::vector<char*>& env, const std::string& work) {
  static const char* const program = std::getenv("ZORBANT_PROGRAM") ? std::getenv("ZORBANT_PROGRAM") : ZORBANT_EXE;
  std::filesystem::remove(work + "/out.mpc");
  const std::string result = work + "/../measured";
  std::vector<char*> argv{const_cast<char*>(MEASURE_RUN), const_cast<char*>(result.c_str()),
                          const_cast<char*>(program)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = zorbant::bench::SpawnQuietly(argv, env, work);
  int status = 0;
  waitpid(pid, &status, 0);
  int code = -1;
  long long wall_ns = 0;
  Measured measured;
  std::FILE* in = std::fopen(result.c_str(), "r");
  const bool read = in != nullptr && std::fscanf(in, "%d %lld %ld", &code, &wall_ns, &measured.peak_kib) == 3;
  if (in != nullptr) std::fclose(in);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read || code != 0) {
    std::fprintf(stderr, "a run failed\n");
    std::exit(1);
  }
  measured.ms = static_cast<double>(wall_ns) / 1e6;
  return measured;
}

// |size| bytes of |from| appended to |to| in the kernel.
double FloorCopy(const std::string& from, const std::string& to, long size) {
  std::filesystem::resize_file(to, 4096);
  const auto start = Clock::now();
  if (!zorbant::bench::AppendInKernel(from, to, size)) std::exit(1);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void AppendLE32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A version 2.0 tag of text items and, with |cover|, one binary item.
std::string Tag(const std::string& cover) {
  std::string items;
  int count = 0;
  auto item = [&](const std::string& key, const std::string& value, std::uint32_t flags) {
    AppendLE32(items, static_cast<std::uint32_t>(value.size()));
    AppendLE32(items, flags);
    items += key;
    items.push_back('\0');
    items += value;
    ++count;
  };
  item("Artist", "Sigur Ros", 0);
  item("Album", "Agaetis byrjun", 0);
  if (!cover.empty()) item("Cover Art (Front)", std::string("cover.jpg", 9) + '\0' + cover, 2);
  auto block = [&](std::uint32_t flags) {
    std::string b = "APETAGEX";
    AppendLE32(b, 2000);
    AppendLE32(b, static_cast<std::uint32_t>(items.size() + 32));
    AppendLE32(b, static_cast<std::uint32_t>(count));
    AppendLE32(b, flags);
    b.append(8, '\0');
    return b;
  };
  return block(0xA0000000u) + items + block(0x80000000u);
}

struct Pair {
  const char* label;
  std::vector<std::string> with, without;
  long cover_bytes;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  const zorbant::bench::BenchFolders folders = zorbant::bench::MakeBenchFolders("zorbant-covers", STAND_IN_EXE);
  const std::string& work = folders.work;
  std::string path_var = "PATH=" + folders.bin;
  std::vector<char*> env{path_var.data(), nullptr};
  const std::vector<std::string> text = {"Artist=Sigur Ros", "Title=Svefn-g-englar", "Year=1999"};

  std::printf("%d runs each, taking turns; medians of the wall clock, the largest peak of the program\n\n", runs);
  std::printf("%-36s %10s %10s %10s %12s %12s %9s\n", "", "with", "without", "floor", "with/(w/o+f)", "peak with",
              "w/o");
  for (long mib : {1L, 10L, 100L}) {
    const long picture = std::min(mib, 64L) * kMiB;
    WriteFile(work + "/cover.jpg", PictureBytes(picture));
    // The cover's bytes stand as far into their page in the output as in
    // the source plus the difference of the audio's sizes, 21 bytes of the
    // stand-in's stream less the source's audio: 21 and 3117 bytes apart.
    WriteFile(work + "/covered.ape", std::string(4096, 'a') + Tag(PictureBytes(mib * kMiB)));
    WriteFile(work + "/covered-longer.ape", std::string(5096, 'a') + Tag(PictureBytes(mib * kMiB)));
    WriteFile(work + "/plain.ape", std::string(4096, 'a') + Tag(""));
    WriteFile(work + "/floor.bin", std::string(4096, 'a'));
    std::vector<std::string> picture_with = {"in.wav", "out.mpc", "--tags2", "Cover Art (Front)=@cover.jpg"};
    std::vector<std::string> picture_without = {"in.wav", "out.mpc", "--tags2"};
    picture_with.insert(picture_with.end(), text.begin(), text.end());
    picture_without.insert(picture_without.end(), text.begin(), text.end());
    const std::vector<Pair> pairs = {
        {"a picture from its file", picture_with, picture_without, picture},
        {"a source's cover, 21 apart", {"covered.ape", "out.mpc", "--tags2", "Title=T"},
         {"plain.ape", "out.mpc", "--tags2", "Title=T"}, mib * kMiB},
        {"a source's cover, 3117 apart", {"covered-longer.ape", "out.mpc", "--tags2", "Title=T"},
         {"plain.ape", "out.mpc", "--tags2", "Title=T"}, mib * kMiB},
    };
    for (const Pair& pair : pairs) {
      std::vector<double> with, without, floor;
      long peak_with = 0, peak_without = 0;
      for (int i = -2; i < runs; ++i) {  // two rounds to warm up
        const bool first = i % 2 == 0;
        const Measured a = first ? RunOnce(pair.with, env, work) : RunOnce(pair.without, env, work);
        const Measured b = first ? RunOnce(pair.without, env, work) : RunOnce(pair.with, env, work);
        const double f = FloorCopy(work + "/" + (pair.with[0] == "in.wav" ? "cover.jpg" : pair.with[0]),
                                   work + "/floor.bin", pair.cover_bytes);
        if (i < 0) continue;
        const Measured& w = first ? a : b;
        const Measured& wo = first ? b : a;
        with.push_back(w.ms);
        without.push_back(wo.ms);
        floor.push_back(f);
        peak_with = std::max(peak_with, w.peak_kib);
        peak_without = std::max(peak_without, wo.peak_kib);
      }
      char label[64];
      std::snprintf(label, sizeof label, "%s, %ld MiB", pair.label, pair.cover_bytes / kMiB);
      const double m_with = Quantile(with, 0.5), m_without = Quantile(without, 0.5), m_floor = Quantile(floor, 0.5);
      std::printf("%-36s %7.2f ms %7.2f ms %7.2f ms %11.3fx %8.1f MiB %5.1f MiB\n", label, m_with, m_without, m_floor,
                  m_with / (m_without + m_floor), peak_with / 1024.0, peak_without / 1024.0);
    }
  }
  std::printf("\ngoals: with/(w/o+f) at most 1.2; the peak with the cover within 2 MiB of the one without\n");
  std::filesystem::remove_all(folders.root);
  return 0;
}
