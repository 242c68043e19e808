// A re-rip over a file that exists: the encoder never meets the old file,
// and the old file survives every way the run can fail.
#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

const std::string kOld = "old audio";
const std::string kAside = "out.mpc.zorbant-old";

class ReRip : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    WriteWork("out.mpc", kOld);
    // As Debian's mpcenc asks before it overwrites, the stand-in fails.
    env_ = {"STAND_IN_REFUSE_EXISTING=1"};
  }

#ifndef _WIN32
  // A re-rip ended by |signal| while its encoder runs.
  ProcessResult RunEndedBy(int signal) {
    const std::string pid_file = In(root_, "pid");
    env_.insert(env_.end(), {"STAND_IN_PID_FILE=" + pid_file, "STAND_IN_LINGER_MS=30000"});
    ProcessOptions options;
    options.end_when_exists = pid_file;
    options.end_signal = signal;
    return Run({"in.wav", "out.mpc", "--tags2", "Title=T"}, options);
  }
#endif
};

TEST_F(ReRip, TheNewFileReplacesTheOldOneOnceItIsTagged) {
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
  EXPECT_FALSE(FileExists(Work(kAside)));
}

struct Failure {
  const char* name;
  std::vector<std::string> env;
  std::vector<std::string> args;
  int exit_code = 1;
  friend void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }
};

class ReRipFailure : public ReRip, public ::testing::WithParamInterface<Failure> {};

// Whatever the encoder left, the previous rip is back under its name.
TEST_P(ReRipFailure, PutsTheOldFileBack) {
  const Failure& c = GetParam();
  env_.insert(env_.end(), c.env.begin(), c.env.end());
  const ProcessResult r = Run(c.args);
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(ReadWork("out.mpc"), kOld);
  EXPECT_FALSE(FileExists(Work(kAside)));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReRipFailure,
    ::testing::Values(Failure{"EncoderFailsAfterWriting", {"STAND_IN_EXIT=2"}, {"in.wav", "out.mpc", "--tags", "Tt=1"}},
                      Failure{"EncoderFailsBeforeWriting", {"STAND_IN_EXIT=2", "STAND_IN_NO_STREAM=1"},
                              {"in.wav", "out.mpc", "--tags", "Tt=1"}},
                      // It claims success; the old file is no new rip to tag.
                      Failure{"EncoderWritesNothing", {"STAND_IN_NO_STREAM=1"}, {"in.wav", "out.mpc", "--tags", "Tt=1"}},
                      Failure{"EncoderWritesNothingWithoutATagOption", {"STAND_IN_NO_STREAM=1"}, {"in.wav", "out.mpc"}, 0},
                      Failure{"LogCannotBeOpened", {}, {"in.wav", "out.mpc", "--stderr", "nowhere/log.txt"}}),
    [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

#ifndef _WIN32
// A ripper's cancel: the old file is back before the program ends by the
// signal.
TEST_F(ReRip, CancelPutsTheOldFileBack) {
  const ProcessResult r = RunEndedBy(SIGTERM);
  EXPECT_EQ(r.exit_code, 128 + SIGTERM);
  EXPECT_EQ(ReadWork("out.mpc"), kOld);
  EXPECT_FALSE(FileExists(Work(kAside)));
}

// Killed while the encoder runs: the old file waits under its aside name,
// and the next run neither deletes nor overwrites it.
TEST_F(ReRip, AKilledRunLeavesTheOldFileAsideForGood) {
  ProcessResult r = RunEndedBy(SIGKILL);
  EXPECT_EQ(r.exit_code, 128 + SIGKILL);
  EXPECT_EQ(ReadWork(kAside), kOld);
  EXPECT_EQ(ReadWork("out.mpc"), kStream) << "the killed encode";

  env_ = {"STAND_IN_REFUSE_EXISTING=1"};
  for (const char* content : {"second\n", "third\n"}) {
    env_.push_back(std::string("STAND_IN_CONTENT=") + content);
    r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadWork("out.mpc"), content + ApeTagBytes(2, {{"Title", "T"}}));
    EXPECT_EQ(ReadWork(kAside), kOld);
    EXPECT_FALSE(FileExists(Work(kAside + "-2")));
    env_.pop_back();
  }
}
#endif

// Asides that earlier runs left (killed outright, nine and more of them):
// the next free name is taken, they keep their bytes, and the run says in
// one line that they are there.
TEST_F(ReRip, AsidesLeftByEarlierRunsAreKeptAndTold) {
  const std::string tail = " behind: the previous out.mpc, which no run deletes; rename it back by hand to use it\r\n";
  WriteWork(kAside, "earlier 1");
  ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.err, kBanner + "An earlier run left " + kAside + tail);
  for (int n = 2; n <= 12; ++n) WriteWork(kAside + "-" + std::to_string(n), "earlier " + std::to_string(n));
  r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.err, kBanner + "Earlier runs left " + kAside + " to " + kAside + "-12" + tail);
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
  for (int n = 2; n <= 12; ++n) EXPECT_EQ(ReadWork(kAside + "-" + std::to_string(n)), "earlier " + std::to_string(n));
  EXPECT_FALSE(FileExists(Work(kAside + "-13")));
  // A fresh rip is told too.
  std::filesystem::remove(Work("out.mpc"));
  r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"});
  EXPECT_EQ(r.err, kBanner + "Earlier runs left " + kAside + " to " + kAside + "-12" + tail);
}

// A folder under the name the encoder writes would make it ask, or fail:
// the run fails before it, and the folder keeps its name.
TEST_F(ReRip, AFolderUnderTheOutputsNameFailsTheRunBeforeTheEncoder) {
  std::filesystem::remove(Work("out.mpc"));
  MakeDirectory(Work("out.mpc"));
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 1);
#ifdef _WIN32
  EXPECT_EQ(r.out, FailureText("File access denied: out.mpc (it is a folder)"));
#else
  EXPECT_EQ(r.out, FailureText("I/O error 21: out.mpc (it is a folder)"));
#endif
  EXPECT_FALSE(EncoderArgs());
  EXPECT_TRUE(std::filesystem::is_directory(Work("out.mpc")));
  EXPECT_FALSE(FileExists(Work(kAside)));
}

#ifndef _WIN32
// An old file in a folder the user may not write cannot be moved aside:
// the run fails before the encoder, naming it and why; the old file keeps
// its bytes.
TEST_F(ReRip, AnOldFileThatCannotBeMovedFailsTheRunBeforeTheEncoder) {
  MakeDirectory(Work("locked"));
  WriteWork("locked/out.mpc", kOld);
  ASSERT_EQ(::chmod(Work("locked").c_str(), ::getuid() == 0 ? 0755 : 0555), 0);
  ProgramForAnyone();
  ProcessOptions options;
  options.as_nobody = true;  // root may write any folder
  const ProcessResult r = Run({"in.wav", "locked/out.mpc", "--tags2", "Title=T"}, options);
  ::chmod(Work("locked").c_str(), 0755);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("File access denied: locked/out.mpc (the folder may not be written)"));
  EXPECT_FALSE(EncoderArgs());
  EXPECT_EQ(ReadWork("locked/out.mpc"), kOld);
}

// A link as the output name stays; the file it names goes aside in its own
// folder and gets the new rip through the link, as the encoder alone would
// write it, or its old bytes back after a failure.
TEST_F(ReRip, ALinkStaysAndTheFileItNamesGetsTheNewRip) {
  std::filesystem::remove(Work("out.mpc"));
  MakeDirectory(Work("rips"));
  WriteWork("rips/track.mpc", kOld);
  ASSERT_EQ(::symlink("rips/track.mpc", Work("out.mpc").c_str()), 0);
  ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"}, {});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(std::filesystem::is_symlink(Work("out.mpc")));
  EXPECT_EQ(ReadWork("rips/track.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
  EXPECT_FALSE(FileExists(Work("rips/track.mpc.zorbant-old")));
  EXPECT_FALSE(FileExists(Work(kAside)));

  WriteWork("rips/track.mpc", kOld);
  env_.push_back("STAND_IN_EXIT=2");
  r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("The encoder failed with exit code 2: " + encoder_file_, {PutBack("out.mpc")}));
  EXPECT_TRUE(std::filesystem::is_symlink(Work("out.mpc")));
  EXPECT_EQ(ReadWork("rips/track.mpc"), kOld);
  EXPECT_FALSE(FileExists(Work("rips/track.mpc.zorbant-old")));
}

// A hard link is a name of its own: the new rip gets the name the ripper
// gave, and the file's other name keeps the previous rip.
TEST_F(ReRip, AHardLinkKeepsThePreviousRipUnderItsOtherName) {
  std::filesystem::create_hard_link(Work("out.mpc"), Work("other.mpc"));
  ProcessOptions limited;
  limited.timeout_ms = 30000;
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"}, limited);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
  EXPECT_EQ(ReadWork("other.mpc"), kOld);
  EXPECT_FALSE(FileExists(Work(kAside)));
}

// A device under the output's name is never moved: the encoder meets it,
// as it would alone (this one, like Debian's mpcenc, will not overwrite
// it), and the device stays as it is.
TEST_F(ReRip, ADeviceUnderTheOutputsNameIsNeverMoved) {
  std::filesystem::remove(Work("out.mpc"));
  if (::mknod(Work("out.mpc").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) GTEST_SKIP() << "no right to make a device";
  ProcessOptions limited;
  limited.timeout_ms = 30000;
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"}, limited);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("The encoder failed with exit code 72: " + encoder_file_)) << "nothing was moved";
  EXPECT_EQ(EncoderArgs(), std::vector<std::string>({"in.wav", "out.mpc"}));
  EXPECT_TRUE(std::filesystem::is_character_file(Work("out.mpc")));
  EXPECT_FALSE(FileExists(Work(kAside)));
}

// A Cancel after the old file went aside and before the encoder starts: the
// log (a pipe here, which takes the report only as it is read) holds the
// run in that window until the signal has come.  The old file is back, the
// encoder never starts, and the program ends by the signal.
TEST_F(ReRip, ACancelBeforeTheEncoderStartsPutsTheOldFileBack) {
  const std::string fifo = Work("log.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::vector<std::string> args = {"--verbose", "--stderr", "log.fifo", "in.wav", "out.mpc", "--tags2"};
  // A report past what a pipe holds.
  for (int i = 0; i < 2000; ++i) args.push_back("Item" + std::to_string(i) + "=" + std::string(60, 'v'));
  std::thread drain([&] {
    // Only once the signal has been sent.
    for (int i = 0; i < 3000 && !FileExists(Work(kAside)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    char buffer[65536];
    for (int i = 0; i < 3000; ++i) {
      const ssize_t got = ::read(reader, buffer, sizeof buffer);
      if (got == 0) break;  // the program has let go of it
      if (got < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  ProcessOptions options;
  options.end_when_exists = Work(kAside);
  options.end_signal = SIGTERM;
  options.timeout_ms = 30000;
  const ProcessResult r = Run(args, options);
  drain.join();
  ::close(reader);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 128 + SIGTERM);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(EncoderArgs()) << "the encoder started";
  EXPECT_EQ(ReadWork("out.mpc"), kOld);
  EXPECT_FALSE(FileExists(Work(kAside)));
}

class ReRipLateCancel : public ReRip, public ::testing::WithParamInterface<int> {};

// A Cancel that comes once the encoder has ended, while a large tag (a
// cover of a source's) is written and synced: the old file is back, not a
// file cut in its tag, and the program ends by the signal.
TEST_P(ReRipLateCancel, PutsTheOldFileBack) {
  const int signal = GetParam();
  WriteWork("x.ape", "audio" + ApeTagBytes(2, {{"Cover Art (Front)", std::string(64 << 20, 'c'), 2}}));
  env_.push_back("STAND_IN_SIGNAL_PARENT_LATER=" + std::to_string(signal) + " 30");
  ProcessOptions options;
  options.timeout_ms = 60000;
  const ProcessResult r = Run({"x.ape", "out.mpc", "--tags2", "Title=T"}, options);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 128 + signal) << r.out;
  EXPECT_TRUE(EncoderArgs()) << "the encoder ran";
  EXPECT_EQ(ReadWork("out.mpc"), kOld);
  EXPECT_FALSE(FileExists(Work(kAside)));
}

INSTANTIATE_TEST_SUITE_P(Signals, ReRipLateCancel, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP";
                         });
#endif

// The encoder wrote the name it was given, not the inferred one: the tag
// goes there, and the older file of the inferred name keeps its bytes.
TEST_F(ReRip, TheTagGoesIntoTheFileTheEncoderWrote) {
  env_.push_back("STAND_IN_GIVEN_OUTPUT=1");
  ProcessResult r = Run({"in.wav", "out.mpp", "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadWork("out.mpp"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
  EXPECT_EQ(ReadWork("out.mpc"), kOld);
  EXPECT_FALSE(FileExists(Work(kAside)));

  // A file of the given name that was there before is no output of this
  // run: the inferred name is, as the stand-in's own inference writes it.
  env_ = {};
  r = Run({"in.wav", "out.mpp", "--tags2", "Title=U"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadWork("out.mpp"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "U"}}));
}

// A re-rip over a file of the given name, which the encoder takes as its
// output after its input: that file goes aside too, so the encoder never
// meets it, and comes back on a failure.
class ReRipGivenName : public ReRip {
 protected:
  void SetUp() override {
    ReRip::SetUp();
    WriteWork("in.wav", "wave");
    WriteWork("out.mpp", kOld);
    env_.push_back("STAND_IN_GIVEN_OUTPUT=1");
  }
};

TEST_F(ReRipGivenName, TheNewFileReplacesTheOldOneOnceItIsTagged) {
  struct Input {
    const char* name;
    ProcessOptions options;
    std::string stream;
  };
  Input inputs[2] = {{"in.wav", {}, kStream}, {"-", {}, "piped wave"}};
  inputs[1].options.stdin_data = inputs[1].stream;
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    WriteWork("out.mpp", kOld);
    const ProcessResult r = Run({input.name, "out.mpp", "--tags2", "Title=T"}, input.options);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadWork("out.mpp"), input.stream + ApeTagBytes(2, {{"Title", "T"}}));
    EXPECT_FALSE(FileExists(Work("out.mpp.zorbant-old")));
    EXPECT_EQ(ReadWork("out.mpc"), kOld) << "the older file of the inferred name";
    EXPECT_FALSE(FileExists(Work(kAside)));
  }
}

TEST_F(ReRipGivenName, AFailurePutsBothOldFilesBack) {
  const std::vector<std::vector<std::string>> ways = {
      {"STAND_IN_EXIT=2"}, {"STAND_IN_EXIT=2", "STAND_IN_NO_STREAM=1"}, {"STAND_IN_NO_STREAM=1"}};
  const std::vector<std::string> given = env_;
  for (const std::vector<std::string>& way : ways) {
    SCOPED_TRACE(way.back());
    env_ = given;
    env_.insert(env_.end(), way.begin(), way.end());
    const ProcessResult r = Run({"in.wav", "out.mpp", "--tags2", "Title=T"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(ReadWork("out.mpp"), kOld);
    EXPECT_EQ(ReadWork("out.mpc"), kOld);
    EXPECT_FALSE(FileExists(Work("out.mpp.zorbant-old")));
    EXPECT_FALSE(FileExists(Work(kAside)));
  }
}

// The name alone, after an option, or after a folder (an option's value
// such as the artist's name may be one) is the encoder's input: it stays
// where it is while the encoder reads it.
TEST_F(ReRipGivenName, AnInputWithoutAnOutputAfterItIsNeverMoved) {
  WriteWork("track.wav", "track wave");
  // The stand-in takes every word for a name: here it finds its input last.
  env_ = {"STAND_IN_REFUSE_EXISTING=1", "STAND_IN_CONTENT_FILE=" + Work("track.wav")};
  MakeDirectory(Work("Someone"));
  const std::vector<std::vector<std::string>> inputs = {
      {"track.wav"}, {"--verbose", "track.wav"}, {"--quality", "5", "track.wav"}, {"--artist", "Someone", "track.wav"}};
  for (const std::vector<std::string>& names : inputs) {
    SCOPED_TRACE(names.front());
    std::filesystem::remove(Work("track.mpc"));
    std::vector<std::string> args = names;
    args.insert(args.end(), {"--tags2", "Title=T"});
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadWork("track.mpc"), "track wave" + ApeTagBytes(2, {{"Title", "T"}})) << "what the encoder read";
    EXPECT_EQ(ReadWork("track.wav"), "track wave");
    EXPECT_FALSE(FileExists(Work("track.wav.zorbant-old")));
  }
}

// A folder under the given name is no file to move aside: it keeps its
// name, and the encoder's failure to write there is the run's.
TEST_F(ReRipGivenName, AFolderOfTheGivenNameStaysWhereItIs) {
  std::filesystem::remove(Work("out.mpp"));
  MakeDirectory(Work("out.mpp"));
  const ProcessResult r = Run({"in.wav", "out.mpp", "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(std::filesystem::is_directory(Work("out.mpp")));
  EXPECT_FALSE(FileExists(Work("out.mpp.zorbant-old")));
  EXPECT_EQ(ReadWork("out.mpc"), kOld);
}

}  // namespace
}  // namespace zorbant::testing
