// A real Linux ripper with the program as its Musepack encoder: abcde rips
// a small FLAC image (a CD's tracks with its cue sheet inside) as it rips a
// disc.  What it makes through the program is what it makes with Debian's
// mpcenc alone: the same tracks, tags and audio.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/RealTools.h"

namespace zorbant::testing {
namespace {

namespace fs = std::filesystem;

// Two tracks of 4 s (a whole number of CD frames each), a tone apiece.
constexpr std::uint32_t kRate = 44100, kTrackFrames = 588 * 300;
std::string ImageWav() {
  return StereoWav(2 * kTrackFrames, [](std::uint32_t i) {
    const double t = static_cast<double>(i) / kRate, f = i < kTrackFrames ? 440 : 660;
    return std::make_pair(0.25 * std::sin(2 * M_PI * f * t), 0.18 * std::sin(2 * M_PI * f * 1.5 * t));
  });
}

const std::string kCueSheet =
    "FILE \"image.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n";

class RealRipper : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    for (const char* tool : {"abcde", "flac", "metaflac", "mpcenc", "mpcdec", "ffprobe"}) {
      tools_[tool] = ProgramOnPath(tool);
      if (tools_[tool].empty()) GTEST_SKIP() << tool << " not installed (packages abcde, flac, musepack-tools, ffmpeg)";
    }
    if (const char* installed = std::getenv("ZORBANT_PROGRAM"); installed != nullptr && *installed != '\0') {
      program_ = installed;
    }
    // Copies of what the ripper calls: abcde's pipe mode deletes the
    // encoder's own file.
    ripper_bin_ = In(root_, "ripper-bin");
    MakeDirectory(ripper_bin_);
    fs::copy_file(tools_["mpcenc"], In(ripper_bin_, "mpcenc"));
    fs::copy_file(program_, In(ripper_bin_, "zorbant"));
    fs::copy_file(ZORBANT_SOURCE_DIR "/docs/zorbant-tags2", In(ripper_bin_, "zorbant-tags2"));
    WriteWork("image.wav", ImageWav());
    WriteWork("image.cue", kCueSheet);
    ProcessOptions in_work;
    in_work.cwd = work_;
    const ProcessResult flac =
        RunProcess({tools_["flac"], "--silent", "--cuesheet=image.cue", "-o", "image.flac", "image.wav"}, in_work);
    ASSERT_EQ(flac.exit_code, 0) << flac.err;
  }

  // Runs abcde on the image with |encoder| (a file in ripper-bin) as its
  // MPCENC and |more| lines in its config; the tracks go into |out|.
  ProcessResult RunAbcde(const std::string& encoder, const std::string& more, const std::string& out) {
    const std::string temp = In(root_, "temp-" + encoder);
    MakeDirectory(out);
    MakeDirectory(temp);
    const std::string config = In(root_, "abcde-" + encoder + ".conf");
    WriteFileBytes(config, "OUTPUTTYPE=mpc\nMPCENC=" + In(ripper_bin_, encoder) + "\nOUTPUTDIR=" + out +
                               "\nWAVOUTPUTDIR=" + temp +
                               "\nACTIONS=cddb,read,encode,tag,move\nCDDBMETHOD=cddb\nINTERACTIVE=n\nMAXPROCS=4\n"
                               "OUTPUTFORMAT='${TRACKNUM} ${TRACKFILE}'\n" + more);
    ProcessOptions options;
    options.cwd = work_;
    options.stdin_file = "/dev/null";
    options.env = {"PATH=" + ripper_bin_ + ":/usr/bin:/bin", "HOME=" + root_, "LC_ALL=C.UTF-8",
                   "ZORBANT=" + In(ripper_bin_, "zorbant")};
    // A rip takes seconds; a test case holds two, and ctest ends the whole
    // case at two minutes, so that a hang is told here with abcde's output.
    options.timeout_ms = 45000;
    const ProcessResult r = RunProcess({tools_["abcde"], "-c", config, "-N", "-n", "-d", "image.flac"}, options);
    EXPECT_FALSE(r.timed_out) << r.out << r.err;
    return r;
  }

  // Rips the image with |encoder| and gives the tracks it made, by name.
  std::map<std::string, std::string> Rip(const std::string& encoder) {
    const std::string out = In(root_, "out-" + encoder);
    const ProcessResult r = RunAbcde(encoder, "", out);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("returned code"), std::string::npos) << r.out;
    std::map<std::string, std::string> tracks;
    for (const auto& entry : fs::directory_iterator(out)) {
      tracks[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    }
    return tracks;
  }

  // The tags as ffprobe reads them, those with a value.
  std::set<std::string> Tags(const std::string& track) {
    WriteFileBytes(In(root_, "probe.mpc"), track);
    const ProcessResult r = RunProcess({tools_["ffprobe"], "-v", "error", "-show_entries", "format_tags", "-of",
                                        "default=noprint_wrappers=1", In(root_, "probe.mpc")},
                                       {});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::set<std::string> tags;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = r.out.substr(start, end - start);
      if (line.back() != '=') tags.insert(line);
    }
    return tags;
  }

  // The audio as mpcdec decodes it.
  std::string Decoded(const std::string& track) {
    WriteFileBytes(In(root_, "decode.mpc"), track);
    std::filesystem::remove(In(root_, "decoded.wav"));
    const ProcessResult r = RunProcess({tools_["mpcdec"], In(root_, "decode.mpc"), In(root_, "decoded.wav")}, {});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return ReadFileBytes(In(root_, "decoded.wav"));
  }

  std::map<std::string, std::string> tools_;
  std::string ripper_bin_;
};

TEST_F(RealRipper, AbcdeWithTheProgramAsItsEncoderMakesWhatMpcencMakes) {
  const std::map<std::string, std::string> alone = Rip("mpcenc");
  ASSERT_EQ(alone.size(), 2u);
  for (const auto& [name, bytes] : alone) {
    EXPECT_EQ(bytes.substr(0, 4), "MPCK") << name;
    EXPECT_NE(Tags(bytes).count("TAG:Artist=Unknown Artist"), 0u) << name;
  }

  // MPCENC=zorbant: mpcenc's own options tag the file, and every byte is
  // mpcenc's.
  const std::map<std::string, std::string> through = Rip("zorbant");
  ASSERT_EQ(through.size(), alone.size());
  for (const auto& [name, bytes] : alone) {
    ASSERT_EQ(through.count(name), 1u) << name;
    EXPECT_TRUE(through.at(name) == bytes) << name;
  }

  // MPCENC=zorbant-tags2: the fields as --tags2 pairs, written by zorbant;
  // the same tags (an empty one, which mpcenc writes, is no field) and the
  // same audio.
  const std::map<std::string, std::string> tagged = Rip("zorbant-tags2");
  ASSERT_EQ(tagged.size(), alone.size());
  for (const auto& [name, bytes] : alone) {
    SCOPED_TRACE(name);
    ASSERT_EQ(tagged.count(name), 1u);
    EXPECT_EQ(Tags(tagged.at(name)), Tags(bytes));
    const std::string audio = Decoded(bytes);
    EXPECT_GT(audio.size(), 4u * kRate * 3);
    EXPECT_TRUE(Decoded(tagged.at(name)) == audio);
  }
}

// abcde's pipe mode with a FLAC image fails for every encoder, mpcenc
// alone and zorbant alike: no track, an exit code of 0, and the encoder's
// own program file deleted.  The documents tell users to keep it off.
TEST_F(RealRipper, AbcdesPipeModeFailsForEveryEncoderAndDeletesIt) {
  for (const std::string encoder : {"mpcenc", "zorbant"}) {
    SCOPED_TRACE(encoder);
    const std::string out = In(root_, "piped-" + encoder);
    const ProcessResult r = RunAbcde(encoder, "USEPIPES=y\n", out);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(fs::is_empty(out)) << r.out;
    EXPECT_FALSE(fs::exists(In(ripper_bin_, encoder)));
  }
}

}  // namespace
}  // namespace zorbant::testing
