// A process rewriting a 100 MB file (a tag at its start) is killed with
// SIGKILL at random moments, many times over.  After every kill the audio is
// whole either in the file or in the copy NAME.old.
//
// ZORBANT_CRASH_KILLS sets the number of kills (30), ZORBANT_CRASH_SEED the
// seed of the kill moments; the seed is printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "apetag/ApeTag.h"
#include "tests/unit/ScratchDir.h"

namespace zorbant {
namespace {

constexpr std::size_t kAudioSize = 100u << 20;

unsigned long EnvNumber(const char* name, unsigned long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoul(text, nullptr, 10) : fallback;
}

TApeTag Tag(bool at_start, int generation) {
  TApeTag tag;
  tag.SetValue("Artist", TTagValue::AnsiText("Artist " + std::to_string(generation)));
  tag.SetValue("Title", TTagValue::AnsiText(std::string(static_cast<std::size_t>(generation % 7) * 40, 't')));
  tag.SetVersionNumber(2);
  tag.TagAtStart = at_start;
  return tag;
}

// Forks a writer; kills it after |delay| unless it is done by then.  Returns
// whether it was killed; a writer that finished must have succeeded.
bool RunWriter(const std::string& name, const TApeTag& tag, std::chrono::microseconds delay) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    TApeTag mine = tag;
    try {
      mine.WriteToFile(name);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  EXPECT_GT(pid, 0) << std::strerror(errno);
  if (delay.count() >= 0) {
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return false;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed: status " << status;
  return true;
}

TEST(CrashSafety, KilledRewriteLeavesTheAudioWholeInTheFileOrItsCopy) {
  const unsigned long kills = EnvNumber("ZORBANT_CRASH_KILLS", 30);
  const unsigned long seed = EnvNumber("ZORBANT_CRASH_SEED", std::random_device{}());
  std::cout << "crash-safety seed " << seed << " (ZORBANT_CRASH_SEED), " << kills << " kills\n";
  RecordProperty("seed", std::to_string(seed));
  std::mt19937_64 random(seed);

  ScratchDir dir;
  const std::string name = dir / "song.mpc", old_name = name + ".old";
  const std::string audio = AudioBytes(kAudioSize, static_cast<unsigned>(seed));
  WriteWholeFile(name, Tag(true, 0).ToBytes() + audio + Tag(false, 0).ToBytes());

  // One rewrite left alone: how long one takes, and that it is right.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunWriter(name, Tag(true, 1), std::chrono::microseconds(-1)));
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_TRUE(AudioWhole(ReadWholeFile(name), audio));
  ASSERT_FALSE(FileExists(old_name));
  std::cout << "one rewrite takes " << full.count() / 1000 << " ms\n";

  int before_rename = 0, during_copy = 0, after_copy = 0, finished = 0;
  std::string before = ReadWholeFile(name);
  for (unsigned long i = 0; i < kills; ++i) {
    // Each run rewrites: it either puts a tag at the start or removes one.
    const bool at_start = AudioOffset(before) == 0 || random() % 2 == 0;
    // One kill in four within the first 2 ms, around the rename; the others
    // anywhere in the run.
    const std::uint64_t span = random() % 4 == 0 ? 2000 : static_cast<std::uint64_t>(full.count() * 11 / 10 + 1);
    const std::chrono::microseconds delay(random() % span);
    SCOPED_TRACE("kill " + std::to_string(i + 1) + " after " + std::to_string(delay.count()) + " us");
    if (RunWriter(name, Tag(at_start, static_cast<int>(i) + 2), delay)) ++finished;

    if (FileExists(old_name)) {
      ++during_copy;
      ASSERT_EQ(ReadWholeFile(old_name), before) << "the copy does not hold the old content";
      std::filesystem::remove(name);
      std::filesystem::rename(old_name, name);  // what a user does to recover
    } else {
      ASSERT_TRUE(FileExists(name)) << "neither the file nor its copy exists";
      const std::string now = ReadWholeFile(name);
      ASSERT_TRUE(AudioWhole(now, audio)) << "the audio in the file is not whole, and there is no copy";
      ++(now == before ? before_rename : after_copy);
    }
    before = ReadWholeFile(name);
  }
  std::cout << "killed before the rename " << before_rename << ", during the copy " << during_copy
            << ", after it " << after_copy - finished << "; finished " << finished << "\n";
}

}  // namespace
}  // namespace zorbant
