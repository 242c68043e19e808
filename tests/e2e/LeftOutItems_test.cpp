// Items whose key would make readers refuse the whole tag: the program
// leaves them out of the file, says so, and still succeeds.
#include <gtest/gtest.h>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

using Args = std::vector<std::string>;

const std::string kQuotes = "Put every \"Key=Value\" in double quotes.";
const std::string kRename = "Give the field another name.";
const std::string kShorten = "Shorten the key.";

std::string Line(const std::string& key, const std::string& why, const std::string& value, const std::string& hint) {
  return "Left out of the tag: key \"" + key + "\" " + why + ", value \"" + value + "\". " + hint + "\r\n";
}

// The words that a placeholder without quotes was cut into.
std::string Loose(const std::string& quoted_words) {
  return "Left out of the tag: words without a key: " + quoted_words + ". " + kQuotes + "\r\n";
}

const std::string kTooLong(256, 'K');

// One argument of each kind that is left out, between items that are kept.
const Args kItems = {"Artist=The",  "Beatles", "A=1",         "Title=Help", "TAG=2",   "id3=3",
                     "OggS=4",      "mp+=5",   kTooLong + "=6", "Album Artist=Various", "Empty="};
const std::string kWarnings = Loose("\"Beatles\"") +
                              Line("A", "is shorter than 2 characters", "1", kRename) +
                              Line("TAG", "is a name that readers take for another kind of tag", "2", kRename) +
                              Line("id3", "is a name that readers take for another kind of tag", "3", kRename) +
                              Line("OggS", "is a name that readers take for another kind of tag", "4", kRename) +
                              Line("mp+", "is a name that readers take for another kind of tag", "5", kRename) +
                              Line(kTooLong, "is longer than 255 bytes", "6", kShorten);
const std::vector<ExpectedItem> kKept = {{"Artist", "The"}, {"Title", "Help"}, {"Album Artist", "Various"}};

Args With(Args head, const Args& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class LeftOutItems : public E2eTest {};

TEST_F(LeftOutItems, AreNotWrittenAndEachIsToldOnStandardError) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    const ProcessResult r = Run(With({"in.wav", "out.mpc", version == 1 ? "--tags" : "--tags2"}, kItems));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kBanner + kWarnings);
    EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(version, kKept));
  }
  // On standard output the same.
  const ProcessResult r = Run(With({"in.wav", "-", "--tags2"}, kItems));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kStream + ApeTagBytes(2, kKept));
  EXPECT_EQ(r.err, kBanner + kWarnings);
}

TEST_F(LeftOutItems, GoIntoTheLogFileWhenThereIsOne) {
  const ProcessResult r = Run(With({"--stderr", "log.txt", "in.wav", "out.mpc", "--tags2"}, kItems));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kBanner);
  EXPECT_EQ(ReadWork("log.txt"), kWarnings + "stand-in encoder ran\r\n");
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, kKept));

  // Without a console only a log file can take them.
  ProcessOptions options;
  options.close_stdout = true;
  const ProcessResult quiet = Run(With({"in.wav", "out.mpc", "--tags2"}, kItems), options);
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, kKept));
}

TEST_F(LeftOutItems, TheReportShowsWhatWasAskedFor) {
  const ProcessResult r = Run({"--verbose", "in.wav", "out.mpc", "--tags2", "Artist=The", "Beatles"});
  EXPECT_EQ(r.err, kBanner + Loose("\"Beatles\"") +
                       ExpectedReport("mppenc.exe \"--verbose\" \"in.wav\" \"out.mpc\"", 2,
                                      {"Artist       = The", "             = Beatles"}));
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Artist", "The"}}));
}

TEST_F(LeftOutItems, OfASourceTagToo) {
  WriteWork("x.ape", "audio" + ApeTagBytes(2, {{"X", "1\r\n2"}, {"Cover Art (Front)", std::string("\x00\xFF", 2), 2},
                                               {"Tag", "2"}, {"Title", "Old"}}));
  const ProcessResult r = Run({"x.ape", "out.mpc", "--tags2", "Artist=A"});
  EXPECT_EQ(r.exit_code, 0);
  // Still one line, whatever line ends the value holds.
  EXPECT_EQ(r.err, kBanner + Line("X", "is shorter than 2 characters", "1  2", kRename) +
                       Line("Tag", "is a name that readers take for another kind of tag", "2", kRename));
  EXPECT_EQ(ReadWork("out.mpc"),
            kStream + ApeTagBytes(2, {{"Cover Art (Front)", std::string("\x00\xFF", 2), 2}, {"Title", "Old"},
                                      {"Artist", "A"}}));
}

// A ripper's placeholders without quotes: every loose word is named, not
// only the last, which alone would be the empty key's value.  A key given
// empty on purpose is no matter of quotes.
TEST_F(LeftOutItems, EveryLooseWordIsNamed) {
  ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Artist=The", "Beatles", "Title=Let", "It", "Be"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kBanner + Loose("\"Beatles\", \"It\", \"Be\""));
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Artist", "The"}, {"Title", "Let"}}));

  r = Run({"in.wav", "out.mpc", "--tags2", "=x", "Title=T"});
  EXPECT_EQ(r.err, kBanner + Line("", "is empty", "x", "Give the field a name."));
}

// The order abcde and ripit use, their own options first and the file names
// last: what follows the tag option is the encoder's, and the hint says so.
TEST_F(LeftOutItems, EncoderArgumentsAfterTheTagOptionGetAHintOnTheOrder) {
  WriteWork("in.wav", "wave");
  const ProcessResult r = Run({"--tags2", "Comment=x", "--artist", "A", "in.wav", "out.mpc"});
  EXPECT_EQ(r.err, kBanner +
                       "Left out of the tag: words without a key: \"--artist\", \"A\", \"in.wav\", \"out.mpc\". Put "
                       "the encoder's options and the file names before --tags2.\r\n");
  EXPECT_FALSE(FileExists(Work("out.mpc")));
}

// Every value given without a key is named, words and "=x" alike, not only
// the last, which alone stays in the tag's item.
TEST_F(LeftOutItems, EveryValueWithoutAKeyIsNamed) {
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Foo", "=x", "Title=T", "=y", "="});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kBanner + Loose("\"Foo\"") + Line("", "is empty", "x", "Give the field a name.") +
                       Line("", "is empty", "y", "Give the field a name."));
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
}

#ifndef _WIN32
// A refused key with a control byte (ESC, 0x01) is shown as it would be
// written, "_" in its place: the byte itself never reaches the console or
// the log, where it could move the cursor or hide the line.  (A Windows
// command line cuts its words at these bytes.)
TEST_F(LeftOutItems, AControlByteOfARefusedKeyIsShownAsAnUnderscore) {
  // Keys that come out alike once written are one item, so each of these
  // is written differently.
  const std::string long_key = std::string(255, 'K') + "\x1b";
  const std::string other_long_key = std::string(100, 'L') + "\x01" + std::string(200, 'L');
  const Args items = {"\x1b=escape", other_long_key + "=one", long_key + "=long", "Title=T"};
  const std::string lines =
      Line("_", "is shorter than 2 characters", "escape", kRename) +
      Line(std::string(100, 'L') + "_" + std::string(200, 'L'), "is longer than 255 bytes", "one", kShorten) +
      Line(std::string(255, 'K') + "_", "is longer than 255 bytes", "long", kShorten);
  ProcessResult r = Run(With({"in.wav", "out.mpc", "--tags2"}, items));
  EXPECT_EQ(r.err, kBanner + lines);
  r = Run(With({"--stderr", "log.txt", "in.wav", "out.mpc", "--tags2"}, items));
  EXPECT_EQ(ReadWork("log.txt"), lines + "stand-in encoder ran\r\n");
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
}
#endif

// Nothing is said of items that would not be written anyway.
TEST_F(LeftOutItems, WithoutTagOptionOrValueNothingIsSaid) {
  EXPECT_EQ(Run({"in.wav", "out.mpc", "--tags2", "A=", "=", "Year=0"}).err, kBanner);
  WriteWork("x.ape", "audio" + ApeTagBytes(2, {{"X", "1"}}));
  EXPECT_EQ(Run({"x.ape", "out.mpc"}).err, kBanner);
}

}  // namespace
}  // namespace zorbant::testing
