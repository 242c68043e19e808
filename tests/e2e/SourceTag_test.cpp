// An ".APE" input's tag carried over into the output.
#include <gtest/gtest.h>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

using Args = std::vector<std::string>;

const std::string kAudio = "Monkey's audio bytes";

// A source with a read-only and a binary item.
const std::vector<ExpectedItem> kSourceItems{{"Title", "Old"},
                                             {"Album", "Alb"},
                                             {"Genre", "Rock", 1},
                                             {"Cover", std::string("\x00\x01\xFF", 3), 2},
                                             {"Year", "1999"}};

class SourceTag : public E2eTest {};

TEST_F(SourceTag, CommandLineItemsAreMergedIntoTheSourceTag) {
  WriteWork("x.ape", kAudio + ApeTagBytes(2, kSourceItems));
  const ProcessResult r =
      Run({"--verbose", "x.ape", "out.mpc", "--tags2", "title=T", "Genre=Pop", "Comment=C"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kBanner + ExpectedReport("mppenc.exe \"--verbose\" \"x.ape\" \"out.mpc\"", 2,
                                            {"Title        = T", "Album        = Alb", "Genre        = Rock",
                                             "Cover        = <binary, 3 bytes>", "Year         = 1999",
                                             "Comment      = C"}));
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"},
                                                           {"Album", "Alb"},
                                                           {"Genre", "Rock", 1},
                                                           {"Cover", std::string("\x00\x01\xFF", 3), 2},
                                                           {"Year", "1999"},
                                                           {"Comment", "C"}}));
  EXPECT_EQ(ReadWork("x.ape"), kAudio + ApeTagBytes(2, kSourceItems));
}

TEST_F(SourceTag, YearRuleAppliesToTheCommandLineOnly) {
  WriteWork("x.ape", kAudio + ApeTagBytes(1, {{"Year", "1999"}}));
  Run({"x.ape", "out.mpc", "--tags", "Year=0"});
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(1, {}));

  WriteWork("y.ape", kAudio + ApeTagBytes(1, {{"Year", "0"}}));
  Run({"y.ape", "out.mpc", "--tags", "Title=T"});
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(1, {{"Year", "0"}, {"Title", "T"}}));
}

// A Musepack file must not begin with a tag: its readers refuse it.
TEST_F(SourceTag, TagFromTheStartOfTheSourceGoesToTheEndOfTheOutput) {
  WriteWork("x.APE", ApeTagBytes(2, {{"Title", "Old"}}) + kAudio);
  Run({"x.APE", "out.mpc", "--tags2", "Artist=A"});
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "Old"}, {"Artist", "A"}}));
  const ProcessResult r = Run({"x.APE", "-", "--tags2", "Artist=A"});
  EXPECT_EQ(r.out, kStream + ApeTagBytes(2, {{"Title", "Old"}, {"Artist", "A"}}));
}

TEST_F(SourceTag, SourceIsReadWithoutATagOptionButNothingIsWritten) {
  WriteWork("x.ape", kAudio + ApeTagBytes(2, kSourceItems));
  const ProcessResult r = Run({"--verbose", "x.ape", "out.mpc"});
  EXPECT_EQ(r.err, kBanner + ExpectedReport("mppenc.exe \"--verbose\" \"x.ape\" \"out.mpc\"", 0, {}));
  EXPECT_EQ(ReadWork("out.mpc"), kStream);
}

TEST_F(SourceTag, MissingSourceEndsTheRunBeforeTheEncoder) {
  const ProcessResult r = Run({"x.ape", "out.mpc"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("File not found: x.ape"));
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(EncoderArgs());
}

}  // namespace
}  // namespace zorbant::testing
