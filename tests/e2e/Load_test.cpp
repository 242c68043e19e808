// Many runs at once in one folder, as a ripper working on several tracks in
// parallel does it: every output must carry its own stream and its own tag,
// nothing of another run's, and no run may leave a file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <latch>
#include <set>
#include <thread>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

constexpr int kRuns = 32;

std::string Number(int run) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", run);
  return text;
}

// A stream of its own for every run, longer than a pipe holds, so that
// streams that got mixed up or cut short show.
std::string StreamOf(int run) {
  std::string stream = "MPCK stream of run " + Number(run) + "\n";
  std::uint32_t noise = 2654435761u * static_cast<std::uint32_t>(run + 1);
  while (stream.size() < 96 * 1024) {
    noise = noise * 1103515245u + 12345u;
    stream.push_back(static_cast<char>('a' + (noise >> 16) % 26));
  }
  return stream;
}

struct LoadRun {
  std::vector<std::string> args;
  std::string expected;  // the output file's bytes, or standard output's
};

// Version 1.0 and 2.0 tags by turns, each with its own title and track.
LoadRun MakeRun(int run, const std::string& output) {
  const int version = run % 2 == 0 ? 1 : 2;
  const std::string title = "Title of track " + Number(run);
  const std::string track = std::to_string(run + 1);
  LoadRun r;
  r.args = {"in" + Number(run) + ".wav", output, version == 1 ? "--tags" : "--tags2",
            "Artist=Load", "Title=" + title, "Track=" + track};
  r.expected = StreamOf(run) + ApeTagBytes(version, {{"Artist", "Load"}, {"Title", title}, {"Track", track}});
  return r;
}

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

class Load : public E2eTest {
 protected:
  // Starts every run at the same moment; the encoders sleep a little, so
  // that all of them are under way together and the tags are written side
  // by side.
  std::vector<ProcessResult> RunAllAtOnce(const std::vector<LoadRun>& runs) {
    std::vector<ProcessResult> results(runs.size());
    std::latch start(static_cast<std::ptrdiff_t>(runs.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      threads.emplace_back([&, i] {
        ProcessOptions options;
        options.env = {"STAND_IN_CONTENT=" + StreamOf(static_cast<int>(i)), "STAND_IN_SLEEP_MS=200"};
        start.arrive_and_wait();
        results[i] = Run(runs[i].args, options);
      });
    }
    for (std::thread& t : threads) t.join();
    return results;
  }
};

TEST_F(Load, RunsSideBySideEachWriteTheirOwnFile) {
  std::vector<LoadRun> runs;
  std::set<std::string> outputs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(MakeRun(i, "out" + Number(i) + ".mpc"));
    outputs.insert(runs.back().args[1]);
  }
  const std::vector<ProcessResult> results = RunAllAtOnce(runs);
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE("run " + Number(i));
    EXPECT_EQ(results[i].exit_code, 0) << results[i].out;
    EXPECT_EQ(results[i].out, "");
    EXPECT_EQ(results[i].err, kBanner);
    EXPECT_TRUE(ReadWork(runs[i].args[1]) == runs[i].expected);  // 96 KiB: no dump on failure
  }
  EXPECT_EQ(FilesIn(work_), outputs);  // no tag.tmp, no .old
}

// One log for all: every run's report and every encoder's line reach it,
// each report in one piece (else no one could tell which tag belongs to
// which file), whether the log is new or there already.
TEST_F(Load, RunsSideBySideShareOneLog) {
  constexpr int kSharing = 16;
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing log" : "new log");
    std::filesystem::remove(Work("log.txt"));
    if (existing) WriteWork("log.txt", "earlier\r\n");
    std::vector<LoadRun> runs;
    for (int i = 0; i < kSharing; ++i) {
      runs.push_back(MakeRun(i, "out" + Number(i) + ".mpc"));
      runs.back().args.insert(runs.back().args.begin(), {"--verbose", "--stderr", "log.txt"});
      // A long report, line by line, so that the runs write side by side.
      for (int item = 0; item < 300; ++item) runs.back().args.push_back("Item" + std::to_string(item) + "=x");
    }
    const std::vector<ProcessResult> results = RunAllAtOnce(runs);
    const std::string log = ReadWork("log.txt");
    EXPECT_EQ(log.rfind(existing ? "earlier\r\n" : "", 0), 0u);
    EXPECT_EQ(CountOf(log, "stand-in encoder ran\r\n"), kSharing) << log;
    for (int i = 0; i < kSharing; ++i) {
      SCOPED_TRACE("run " + Number(i));
      EXPECT_EQ(results[i].exit_code, 0) << results[i].out;
      const std::string command = "mppenc.exe --stderr \"log.txt\" \"--verbose\" \"in" + Number(i) + ".wav\" \"out" +
                                  Number(i) + ".mpc\"";
      std::vector<std::string> lines = {"Artist       = Load", "Title        = Title of track " + Number(i),
                                        "Track        = " + std::to_string(i + 1)};
      for (int item = 0; item < 300; ++item) {
        std::string key = "Item" + std::to_string(item);
        key.resize(12, ' ');
        lines.push_back(key + " = x");
      }
      const std::string report = ExpectedReport(command, i % 2 == 0 ? 1 : 2, lines);
      EXPECT_EQ(CountOf(log, report), 1) << "not whole";
    }
  }
}

TEST_F(Load, RunsSideBySideEachSendTheirOwnStreamAndTag) {
  std::vector<LoadRun> runs;
  for (int i = 0; i < kRuns; ++i) runs.push_back(MakeRun(i, "-"));
  const std::vector<ProcessResult> results = RunAllAtOnce(runs);
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE("run " + Number(i));
    EXPECT_EQ(results[i].exit_code, 0);
    EXPECT_EQ(results[i].err, kBanner);
    EXPECT_EQ(results[i].out.size(), runs[i].expected.size());
    EXPECT_TRUE(results[i].out == runs[i].expected);
  }
  EXPECT_EQ(FilesIn(work_), std::set<std::string>());  // no tag.tmp
}

}  // namespace
}  // namespace zorbant::testing
