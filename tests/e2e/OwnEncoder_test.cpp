// The program installed under the encoder's name, as a stand-in invites:
// a link to it is passed over and the search goes on; a copy, started by
// the program, refuses to run as its encoder.  Every instance that gets as
// far as its encoder writes the banner, so a broken guard shows as banner
// after banner: the run is then killed with all it started.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#else
#include <windows.h>
#endif

#include <chrono>
#include <filesystem>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBannerText = "ZORBANT v0.32";
const std::string kRefusal = "ZORBANT was started as its own encoder: the Musepack encoder belongs under the name ";

// Killed at a third instance, or when it hangs.
ProcessOptions Guarded() {
  ProcessOptions options;
  options.kill_when = [](const std::string& err) { return CountOf(err, kBannerText) > 2; };
  options.timeout_ms = 20000;
  return options;
}

enum class Install { kSymbolicLink, kHardLink, kCopy };

struct OwnCase {
  const char* name;
  Install install;
  friend void PrintTo(const OwnCase& c, std::ostream* os) { *os << c.name; }
};

#ifdef _WIN32
// The encoder's name beside the program, where the search looks first; the
// stand-in further on, on PATH.
const char kEncoderName[] = "mppenc.exe";
const char kStandInName[] = "mppenc.exe";
#else
// The encoder's name early on PATH; Debian's name for it further on.
const char kEncoderName[] = "mppenc";
const char kStandInName[] = "mpcenc";
#endif

class OwnEncoder : public E2eTest, public ::testing::WithParamInterface<OwnCase> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    fs::remove(In(bin_, "mppenc.exe"));
#ifndef _WIN32
    // A copy of the program beside bin/, on the same file system for the
    // hard link.
    const std::string own = In(root_, "zorbant");
    fs::copy_file(program_, own);
    program_ = own;
#endif
    const std::string later = In(root_, "later");
    MakeDirectory(later);
    InstallEncoder(later, kStandInName);
    path_ = bin_ + kPathListSep + later + (path_ == bin_ ? "" : kPathListSep + path_);
  }

  // The program under the encoder's name in bin/; empty when the system
  // cannot make such a file here.
  std::string InstallProgramAsEncoder(Install install) {
    const std::string as_encoder = In(bin_, kEncoderName);
    std::error_code error;
    switch (install) {
      case Install::kSymbolicLink: fs::create_symlink(program_, as_encoder, error); break;
      case Install::kHardLink: fs::create_hard_link(program_, as_encoder, error); break;
      case Install::kCopy: fs::copy_file(program_, as_encoder, error); break;
    }
    return error ? std::string() : as_encoder;
  }
};

TEST_P(OwnEncoder, NeverStartsItselfAgain) {
  const OwnCase& c = GetParam();
  const std::string as_encoder = InstallProgramAsEncoder(c.install);
  if (as_encoder.empty()) GTEST_SKIP() << "no " << c.name << " here";
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"}, Guarded());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_FALSE(r.killed) << "instance after instance:\n" << r.err;
  if (c.install == Install::kCopy) {
    // The copy is another file: it runs, finds the mark and ends at once.
    EXPECT_EQ(CountOf(r.err, kBannerText), 1) << r.err;
    EXPECT_EQ(CountOf(r.err, kRefusal + as_encoder + "\r\n"), 1) << r.err;
    EXPECT_FALSE(EncoderArgs()) << "the stand-in further on";
    EXPECT_FALSE(FileExists(Work("out.mpc")));
    EXPECT_LT(seconds, 5.0);
    // The outer run's encoder failed.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, FailureText("The encoder failed with exit code 1: " + as_encoder));
  } else {
    // The same file under another name is passed over.
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.err, kBanner);
    EXPECT_EQ(EncoderName(), kStandInName);
    EXPECT_EQ(EncoderArgs(), std::vector<std::string>({"in.wav", "out.mpc"}));
    EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
  }
}

const OwnCase kInstalls[] = {
#ifndef _WIN32
    // Making one under Windows takes a privilege.
    {"SymbolicLink", Install::kSymbolicLink},
#endif
    {"HardLink", Install::kHardLink},
    {"Copy", Install::kCopy},
};
INSTANTIATE_TEST_SUITE_P(Installs, OwnEncoder, ::testing::ValuesIn(kInstalls),
                         [](const ::testing::TestParamInfo<OwnCase>& info) { return info.param.name; });

// The mark alone, whoever set it: nothing starts, not even the usage text.
TEST_F(E2eTest, AnInstanceStartedAsItsOwnEncoderStartsNothing) {
  env_ = {"ZORBANT_ENCODER_PARENT=1"};
  for (const std::vector<std::string>& args : {std::vector<std::string>{"in.wav", "out.mpc", "--tags", "T=1"},
                                               std::vector<std::string>{}}) {
    const ProcessResult r = Run(args, Guarded());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kRefusal + program_ + "\r\n");
    EXPECT_FALSE(EncoderArgs());
  }
}

}  // namespace
}  // namespace zorbant::testing
