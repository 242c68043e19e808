// Peak memory of reading and writing a tag that holds one large binary item
// (cover art, a cue sheet with its image...).  Each step runs in a process of
// its own, so that nothing the other step held counts against it.  The runs
// with a cover are set beside the same runs without it: a cover that stays
// in its file until it is copied costs no memory of its size.
//
//   bench_peak_memory [MiB]   the item's size, 50 unless given
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "apetag/ApeTag.h"
#include "apetag/FileValue.h"
#include "bench/BenchFiles.h"

extern char** environ;

namespace zorbant::bench {
namespace {

constexpr double kMiB = 1 << 20;

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1) * 1024;
  }
  return 0;
}

// Lowers the high-water mark to the present size (Linux 4.0 and later).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The peak over |baseline|, also kept in |path|.peak for the run that
// compares two steps.
void Report(const char* step, double baseline, double item, const std::string& path = std::string()) {
  const double peak = StatusBytes("VmHWM");
  std::printf("%-44s peak %7.1f MiB over %5.1f MiB before it", step, (peak - baseline) / kMiB, baseline / kMiB);
  if (item > 0) std::printf(": %4.2f x the item", (peak - baseline) / item);
  std::printf("\n");
  if (!path.empty()) std::ofstream(path + ".peak") << (peak - baseline);
}

int Write(const std::string& path, std::size_t size) {
  MakeAudioFile(path, 4096, /*sparse=*/false);
  TApeTag tag;
  {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    tag.SetValue("Cover Art (Front)", TTagValue::ByteArray(std::move(bytes)));
  }
  tag.SetValue("Artist", TTagValue::Text(u"Sigur Rós"));
  tag.SetVersionNumber(2);
  ResetPeak();
  const double baseline = StatusBytes("VmRSS");  // the item itself is in it
  tag.WriteToFile(path);
  Report("WriteToFile", baseline, static_cast<double>(size));
  return 0;
}

int Read(const std::string& path, std::size_t size) {
  const double baseline = StatusBytes("VmRSS");
  TApeTag tag;
  tag.ReadFromFile(path);
  Report("ReadFromFile", baseline, static_cast<double>(size));
  TTagValue value;
  tag.GetValue("Cover Art (Front)", value);
  Report("ReadFromFile, then GetValue", baseline, static_cast<double>(size));
  if (!value.IsByteArray() || value.ByteCount() != size) {
    std::fprintf(stderr, "the item read back is not the one written\n");
    return 1;
  }
  return 0;
}

// A run that merges an ".APE" source: the source's tag is read and written
// into the encoder's output, its cover copied from the source.
int Merge(const std::string& path, std::size_t size) {
  const std::string output = path + ".mpc";
  MakeAudioFile(output, 4096, /*sparse=*/false);
  const double baseline = StatusBytes("VmRSS");
  TApeTag tag;
  tag.ReadFromFile(path, TLargeValues::kLeftInFile);
  tag.SetValue("Comment", TTagValue::AnsiText("ripped"));
  tag.WriteToFile(output);
  Report(size > 0 ? "a source's tag, with the cover" : "a source's tag, without the cover", baseline,
         static_cast<double>(size), path);
  return 0;
}

// A run with "Cover Art (Front)=@PATH": five items and the picture written
// into the encoder's output; without the picture when |size| is 0.
int Picture(const std::string& path, std::size_t size) {
  const std::string output = path + ".mpc";
  MakeAudioFile(output, 4096, /*sparse=*/false);
  const double baseline = StatusBytes("VmRSS");
  TApeTag tag;
  FillFiveItems(tag);
  if (size > 0) {
    const TFileValue cover = BinaryValueOfFile(path, static_cast<std::int64_t>(size), *Env::Default());
    if (cover.fault != TFileValueFault::kNone) return 1;
    tag.SetValue("Cover Art (Front)", cover.value);
  }
  tag.WriteToFile(output);
  Report(size > 0 ? "five items and a picture from its file" : "five items", baseline, static_cast<double>(size),
         path);
  return 0;
}

double PeakOf(const std::string& path) {
  double peak = -1;
  std::ifstream(path + ".peak") >> peak;
  return peak;
}

void Compare(const char* what, const std::string& with, const std::string& without) {
  const double more = PeakOf(with) - PeakOf(without);
  std::printf("%s: %.2f MiB more than without it (goal: at most 2 MiB)\n", what, more / kMiB);
}

int RunSelf(const char* self, const char* step, const std::string& path, const std::string& mib) {
  std::string args[] = {self, step, path, mib};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return 1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}

}  // namespace
}  // namespace zorbant::bench

int main(int argc, char** argv) {
  using namespace zorbant::bench;
  try {
    if (argc == 4) {
      const std::size_t size = static_cast<std::size_t>(std::atol(argv[3])) << 20;
      const std::string step = argv[1];
      if (step == "write") return Write(argv[2], size);
      if (step == "read") return Read(argv[2], size);
      if (step == "merge") return Merge(argv[2], size);
      if (step == "picture") return Picture(argv[2], size);
    }
    const std::string mib = argc > 1 ? argv[1] : "50";
    std::printf("one binary item of %s MiB in a version 2.0 tag\n", mib.c_str());
    std::fflush(stdout);
    ScratchDir dir;
    const std::string path = dir.File("track.mpc"), plain = dir.File("plain.ape");
    const std::string picture = dir.File("cover.jpg"), none = dir.File("none.jpg");
    MakeAudioFile(plain, 4096, /*sparse=*/false);
    {
      zorbant::TApeTag tag;
      FillFiveItems(tag);
      tag.WriteToFile(plain);
    }
    MakeAudioFile(picture, static_cast<std::int64_t>(std::atol(mib.c_str())) << 20, /*sparse=*/false);
    if (RunSelf(argv[0], "write", path, mib) != 0 || RunSelf(argv[0], "read", path, mib) != 0 ||
        RunSelf(argv[0], "merge", path, mib) != 0 || RunSelf(argv[0], "merge", plain, "0") != 0 ||
        RunSelf(argv[0], "picture", picture, mib) != 0 || RunSelf(argv[0], "picture", none, "0") != 0)
      return 1;
    Compare("a source's cover", path, plain);
    Compare("a picture from its file", picture, none);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
