// Time and file calls of the tag library's reads and writes.  Each
// benchmark is timed on the platform's own Env; one more run of the same
// operation through a CountingEnv gives its file calls as counters.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "apetag/ApeTag.h"
#include "apetag/FileValue.h"
#include "bench/BenchFiles.h"
#include "bench/CountingEnv.h"
#include "bench/KernelCopy.h"

namespace zorbant::bench {
namespace {

constexpr std::int64_t kMiB = 1 << 20;

// The same tag, on another Env.
TApeTag CopyOn(const TApeTag& tag, Env* env) {
  TApeTag copy(env);
  copy.Items = tag.Items;
  copy.Version = tag.Version;
  copy.TagAtStart = tag.TagAtStart;
  return copy;
}

void ReportCounts(benchmark::State& state, const IoCounts& counts, std::int64_t file_size) {
  state.counters["reads"] = static_cast<double>(counts.reads);
  state.counters["read_bytes"] = static_cast<double>(counts.read_bytes);
  state.counters["writes"] = static_cast<double>(counts.writes);
  state.counters["write_bytes"] = static_cast<double>(counts.write_bytes);
  state.SetLabel("reads " + counts.DescribeReads(file_size));
}

std::int64_t FileSize(const std::string& path) {
  return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

// A five-item tag written over the one at the end of a sparse file of
// range(0) MiB: the cost must not depend on the size.
void BM_WriteInPlace(benchmark::State& state) {
  ScratchDir dir;
  const std::string path = dir.File("track.mpc");
  MakeAudioFile(path, state.range(0) * kMiB, /*sparse=*/true);
  TApeTag tag;
  FillFiveItems(tag);
  tag.WriteToFile(path);  // from now on each write replaces a tag
  for (auto _ : state) tag.WriteToFile(path);

  CountingEnv env;
  TApeTag counted = CopyOn(tag, &env);
  counted.WriteToFile(path);
  ReportCounts(state, env.counts, FileSize(path));
  state.counters["truncates"] = static_cast<double>(env.counts.truncates);
}
BENCHMARK(BM_WriteInPlace)->ArgName("MiB")->Arg(1)->Arg(1024)->Unit(benchmark::kMicrosecond);

// A tag of range(0) items at the end of a small file.
void BM_ReadItems(benchmark::State& state) {
  ScratchDir dir;
  const std::string path = dir.File("track.mpc");
  MakeAudioFile(path, 4096, /*sparse=*/false);
  TApeTag tag;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    char key[32], value[64];
    std::snprintf(key, sizeof key, "Key%05lld", static_cast<long long>(i));
    std::snprintf(value, sizeof value, "Value of item %lld, with some text", static_cast<long long>(i));
    tag.AddItem(key, TTagValue::AnsiText(value));
  }
  tag.SetVersionNumber(2);
  tag.WriteToFile(path);
  for (auto _ : state) {
    TApeTag read;
    read.ReadFromFile(path);
    benchmark::DoNotOptimize(read.Items.data());
  }

  CountingEnv env;
  TApeTag counted(&env);
  counted.ReadFromFile(path);
  ReportCounts(state, env.counts, FileSize(path));
  state.counters["items"] = static_cast<double>(counted.Count());
  state.counters["tag_bytes"] = static_cast<double>(FileSize(path) - 4096);
}
BENCHMARK(BM_ReadItems)->ArgName("items")->Arg(10000)->Unit(benchmark::kMicrosecond);

// A file of range(0) MiB that gets a tag at its start as well: the whole
// file is copied through its ".old" copy.
void BM_RewriteForTagAtStart(benchmark::State& state) {
  ScratchDir dir;
  const std::string path = dir.File("track.mpc");
  MakeAudioFile(path, state.range(0) * kMiB, /*sparse=*/false);
  TApeTag tag;
  FillFiveItems(tag);
  tag.TagAtStart = true;
  tag.WriteToFile(path);
  for (auto _ : state) tag.WriteToFile(path);
  state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);

  CountingEnv env;
  TApeTag counted = CopyOn(tag, &env);
  counted.WriteToFile(path);
  ReportCounts(state, env.counts, FileSize(path));
  state.counters["bytes_per_copy_read"] =
      static_cast<double>(env.counts.read_bytes) / static_cast<double>(env.counts.reads);
}
BENCHMARK(BM_RewriteForTagAtStart)->ArgName("MiB")->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// A file of range(0) MiB whose tag at the start moves to its end, as the
// program moves the tag of an encoder's output that begins with one: the
// copy begins at the old tag's end and lands at offset 0.  Between the timed
// writes an untimed one puts the tag back at the start.
void BM_RewriteMovesTagToEnd(benchmark::State& state) {
  ScratchDir dir;
  const std::string path = dir.File("track.mpc");
  MakeAudioFile(path, state.range(0) * kMiB, /*sparse=*/false);
  TApeTag tag;
  FillFiveItems(tag);
  for (auto _ : state) {
    state.PauseTiming();
    tag.TagAtStart = true;
    tag.WriteToFile(path);
    tag.TagAtStart = false;
    state.ResumeTiming();
    tag.WriteToFile(path);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}
BENCHMARK(BM_RewriteMovesTagToEnd)->ArgName("MiB")->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// The floor of these rewrites: the same bytes copied in the kernel into a
// new file, where the offsets agree, which is then synced with its folder,
// and the old file deleted.
void BM_RewriteFloor(benchmark::State& state) {
  ScratchDir dir;
  const std::string path = dir.File("track.mpc"), copy = dir.File("track.mpc.new");
  MakeAudioFile(path, state.range(0) * kMiB, /*sparse=*/false);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  for (auto _ : state) {
    const int in = ::open(path.c_str(), O_RDONLY);
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!KernelCopy(in, out, state.range(0) * kMiB)) state.SkipWithError("copy_file_range failed");
    ::fsync(out);
    const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(d);
    ::close(d);
    ::close(out);
    ::close(in);
    ::unlink(copy.c_str());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}
BENCHMARK(BM_RewriteFloor)->ArgName("MiB")->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// The encoder's output, fresh for each round (outside the time): no tag yet.
void FreshOutput(benchmark::State& state, const std::string& output) {
  state.PauseTiming();
  std::filesystem::resize_file(output, 4096);
  state.ResumeTiming();
}

// A picture file of |size| bytes and the encoder's output, 4096 bytes.
struct PictureAndOutput {
  explicit PictureAndOutput(std::int64_t size) {
    MakeAudioFile(picture, size, /*sparse=*/false);
    MakeAudioFile(output, 4096, /*sparse=*/false);
  }
  ScratchDir dir;
  std::string picture = dir.File("cover.jpg"), output = dir.File("track.mpc");
};

// An ".APE" source whose tag holds a cover of range(0) MiB (none for 0): its
// tag is read and written into the encoder's output, as a run that merges
// it does.  The cover stays in the source until it is copied.
void BM_SourceTagWithLargeCover(benchmark::State& state) {
  ScratchDir dir;
  const std::string source = dir.File("track.ape"), output = dir.File("track.mpc");
  MakeAudioFile(source, 4096, /*sparse=*/false);
  {
    TApeTag tag;
    FillFiveItems(tag);
    if (state.range(0) > 0) {
      tag.SetValue("Cover Art (Front)",
                   TTagValue::ByteArray(std::string("cover.jpg\0", 10) + PictureBytes(state.range(0) * kMiB)));
    }
    tag.WriteToFile(source);
  }
  MakeAudioFile(output, 4096, /*sparse=*/false);
  for (auto _ : state) {
    FreshOutput(state, output);
    TApeTag tag;
    tag.ReadFromFile(source, TLargeValues::kLeftInFile);
    tag.SetValue("Comment", TTagValue::AnsiText("ripped"));
    tag.WriteToFile(output);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}
BENCHMARK(BM_SourceTagWithLargeCover)->ArgName("MiB")->Arg(0)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Five items and a cover taken from a picture file of range(0) MiB (none
// for 0), written into the encoder's output, as a run with
// "Cover Art (Front)=@cover.jpg" does.  The program takes pictures of up
// to 64 MiB; the library, asked to, takes the 100 MiB one too.
void BM_CoverFromFile(benchmark::State& state) {
  const PictureAndOutput files(state.range(0) * kMiB);
  const std::string& picture = files.picture;
  for (auto _ : state) {
    FreshOutput(state, files.output);
    TApeTag tag;
    FillFiveItems(tag);
    if (state.range(0) > 0) {
      const TFileValue cover = BinaryValueOfFile(picture, 128 * kMiB, *Env::Default());
      if (cover.fault != TFileValueFault::kNone) state.SkipWithError("the picture cannot be read");
      tag.SetValue("Cover Art (Front)", cover.value);
    }
    tag.WriteToFile(files.output);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}
BENCHMARK(BM_CoverFromFile)->ArgName("MiB")->Arg(0)->Arg(1)->Arg(10)->Arg(64)->Arg(100)->Unit(benchmark::kMillisecond);

// The floor of those copies: range(0) MiB of one file appended to another in
// the kernel.
void BM_CoverCopyFloor(benchmark::State& state) {
  const PictureAndOutput files(state.range(0) * kMiB);
  for (auto _ : state) {
    FreshOutput(state, files.output);
    if (!AppendInKernel(files.picture, files.output, state.range(0) * kMiB))
      state.SkipWithError("copy_file_range failed");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}
BENCHMARK(BM_CoverCopyFloor)->ArgName("MiB")->Arg(1)->Arg(10)->Arg(64)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorbant::bench

BENCHMARK_MAIN();
