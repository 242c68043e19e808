// Covers from picture files on the command line ("Cover Art (Front)=@FILE"),
// and the tag that the encoder itself wrote into its output, with the
// stand-in encoder.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"
#include "tests/e2e/Pictures.h"

namespace zorbant::testing {
namespace {

using Args = std::vector<std::string>;

constexpr std::uint32_t kBinary = 2;
constexpr std::int64_t kLargestCover = 64 << 20;

// A cover item as the tag holds it: the picture's base name, a zero byte,
// its bytes.
ExpectedItem Cover(const std::string& key, const std::string& name, const std::string& bytes) {
  return {key, name + std::string(1, '\0') + bytes, kBinary};
}

std::string LeftOut(const std::string& key, const std::string& file, const std::string& why) {
  return "Left out of the tag: key \"" + key + "\", file \"" + file + "\": " + why + ".\r\n";
}

class Covers : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    MakeDirectory(Work("art"));
    WriteWork("art" + kSep + "front.jpg", kJpegPicture);
    WriteWork("back.png", kPngPicture);
  }
};

// Any letter case of "Cover Art (", the key kept as given; the name relative
// to the current folder, as the encoder takes its files; the base name goes
// into the tag.
TEST_F(Covers, AreTheirFilesNamesAndBytes) {
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Artist=A", "Cover Art (Front)=@art" + kSep + "front.jpg",
                               "cover ART (back)=@back.png", "Title=T"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.err, kBanner);
  EXPECT_TRUE(ReadWork("out.mpc") == kStream + ApeTagBytes(2, {{"Artist", "A"},
                                                                Cover("Cover Art (Front)", "front.jpg", kJpegPicture),
                                                                Cover("cover ART (back)", "back.png", kPngPicture),
                                                                {"Title", "T"}}))
      << "the tag differs";
}

// Only the cover form takes a file: any other key, or a value without "@"
// first, is text as it always was.
TEST_F(Covers, OtherItemsAreTextAsBefore) {
  const Args items = {"Title=@home", "Cover Artwork=@back.png", "Cover Art (Front)=back.png",
                      "Cover Art=@back.png", "Comment= @back.png"};
  Args args = {"in.wav", "out.mpc", "--tags2"};
  args.insert(args.end(), items.begin(), items.end());
  const ProcessResult r = Run(args);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "@home"},
                                                           {"Cover Artwork", "@back.png"},
                                                           {"Cover Art (Front)", "back.png"},
                                                           {"Cover Art", "@back.png"},
                                                           {"Comment", " @back.png"}}));
}

// The last pair of a key wins, a cover or not: a file that an earlier pair
// named is not looked at.
TEST_F(Covers, TheLastPairOfAKeyCounts) {
  ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Cover Art (Front)=@missing.jpg",
                         "COVER ART (FRONT)=@back.png"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.err, kBanner);
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {Cover("Cover Art (Front)", "back.png", kPngPicture)}));
  r = Run({"in.wav", "out.mpc", "--tags2", "Cover Art (Front)=@back.png", "Cover Art (Front)=text"});
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Cover Art (Front)", "text"}}));
  r = Run({"in.wav", "out.mpc", "--tags2", "Cover Art (Front)=@back.png", "Cover Art (Front)="});
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {}));
}

// Every file that gives no cover leaves its item out, with a line that
// names the file and why; the rest of the tag is written and the run
// succeeds.
TEST_F(Covers, AFileThatCannotBeReadLeavesTheItemOut) {
  MakeDirectory(Work("folder.jpg"));
  WriteWork("empty.jpg", "");
  WriteWork("largest.jpg", "");
  std::filesystem::resize_file(Work("largest.jpg"), kLargestCover);
  WriteWork("too-large.jpg", "");
  std::filesystem::resize_file(Work("too-large.jpg"), kLargestCover + 1);
  struct Case {
    std::string file;
    std::string why;  // empty: the cover is taken
  };
  std::vector<Case> cases = {
      {"missing.jpg", "there is no such file"},
      {"no-folder" + kSep + "front.jpg", "there is no such file"},
      {"folder.jpg", "it is a folder"},
      {"empty.jpg", "it is empty"},
      {"", "no file name follows the \"@\""},
      {"too-large.jpg", "it is larger than 64 MiB (67108865 bytes)"},
      {"largest.jpg", ""},
  };
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(Work("pipe.jpg").c_str(), 0644), 0);  // opened, it would wait for a writer
  cases.push_back({"pipe.jpg", "it is not a file"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Artist=A", "Cover Art (Front)=@" + c.file,
                                 "Title=T"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    if (c.why.empty()) {
      EXPECT_EQ(r.err, kBanner);
      const std::string file = ReadWork("out.mpc");
      // Header, "Artist", the cover's size, flags, key and name, its bytes,
      // "Title", footer.
      const std::size_t tag = 32 + (8 + 7 + 1) + (8 + 18 + 12) + kLargestCover + (8 + 6 + 1) + 32;
      EXPECT_EQ(file.size(), kStream.size() + tag);
      EXPECT_EQ(file.compare(file.size() - 32 - 15 - kLargestCover - 12, 12, std::string("largest.jpg\0", 12)), 0);
    } else {
      EXPECT_EQ(r.err, kBanner + LeftOut("Cover Art (Front)", c.file, c.why));
      EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Artist", "A"}, {"Title", "T"}}));
    }
  }
}

#ifndef _WIN32
// A picture the user may not read: root may read any file, so the program
// runs as another user.
TEST_F(Covers, AFileThatMayNotBeReadLeavesTheItemOut) {
  WriteWork("private.jpg", kJpegPicture);
  ASSERT_EQ(::chmod(Work("private.jpg").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(work_.c_str(), 0777), 0);
  ProgramForAnyone();
  ProcessOptions options;
  options.as_nobody = true;
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Cover Art (Front)=@private.jpg", "Title=T"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  if (::getuid() == 0 || ::access(Work("private.jpg").c_str(), R_OK) != 0) {
    EXPECT_EQ(r.err, kBanner + LeftOut("Cover Art (Front)", "private.jpg", "it may not be read (permission denied)"));
    EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
  }
}
#endif

// A version 1.0 tag holds no binary items: the cover is left out, and the
// line says which option writes a tag that holds it.
TEST_F(Covers, Version1TagLeavesThemOut) {
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags", "Artist=A", "Cover Art (Front)=@back.png"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.err, kBanner + LeftOut("Cover Art (Front)", "back.png",
                                     "an APE tag 1.0 (--tags) holds no pictures. Give --tags2 instead"));
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(1, {{"Artist", "A"}}));
}

// On standard output too, a picture larger than the pieces it goes out in.
TEST_F(Covers, FollowTheStreamOnStandardOutput) {
  std::string large = kJpegPicture;
  while (large.size() < 600000) large += large;
  WriteWork("large.jpg", large);
  const ProcessResult r = Run({"in.wav", "-", "--tags2", "Cover Art (Front)=@back.png", "Title=T",
                               "Cover Art (Back)=@large.jpg"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out == kStream + ApeTagBytes(2, {Cover("Cover Art (Front)", "back.png", kPngPicture), {"Title", "T"},
                                                 Cover("Cover Art (Back)", "large.jpg", large)}));
}

// The report shows a picture by its name and size, not its bytes.
TEST_F(Covers, TheReportShowsTheirNamesAndSizes) {
  const ProcessResult r = Run({"--verbose", "in.wav", "out.mpc", "--tags2", "Cover Art (Back)=@back.png", "Title=T"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.err, kBanner + ExpectedReport("mppenc.exe \"--verbose\" \"in.wav\" \"out.mpc\"", 2,
                                            {"Cover Art (Back) = <binary: back.png, 94 bytes>", "Title        = T"}));
}

// A cover from the command line replaces a source's cover of the same key;
// the source's others stay, and so does one whose file cannot be read.
TEST_F(Covers, ReplaceASourcesCoverOfTheSameKey) {
  const std::string old_front(100000, 'f');  // past the source reader's buffer
  WriteWork("x.ape", "Monkey's audio" + ApeTagBytes(2, {{"Title", "Old"},
                                                        Cover("Cover Art (Front)", "old.jpg", old_front),
                                                        Cover("Cover Art (Back)", "old.png", "b")}));
  ProcessResult r = Run({"x.ape", "out.mpc", "--tags2", "cover art (front)=@back.png", "Artist=A"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(ReadWork("out.mpc") == kStream + ApeTagBytes(2, {{"Title", "Old"},
                                                                Cover("Cover Art (Front)", "back.png", kPngPicture),
                                                                Cover("Cover Art (Back)", "old.png", "b"),
                                                                {"Artist", "A"}}));
  r = Run({"x.ape", "out.mpc", "--tags2", "Cover Art (Front)=@missing.jpg"});
  EXPECT_EQ(r.err, kBanner + LeftOut("Cover Art (Front)", "missing.jpg", "there is no such file"));
  EXPECT_TRUE(ReadWork("out.mpc") == kStream + ApeTagBytes(2, {{"Title", "Old"},
                                                                Cover("Cover Art (Front)", "old.jpg", old_front),
                                                                Cover("Cover Art (Back)", "old.png", "b")}));
}

// Names in any script, through the wide calls on Windows.
TEST_F(Covers, NamesInAnyScript) {
  const std::string folder = "\xE6\x97\xA5\xE6\x9C\xAC";                        // 日本
  const std::string name = "\xD0\xBE\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xB6\xD0\xBA\xD0\xB0 \xF0\x9F\x98\x80.jpg";  // обложка 😀
  MakeDirectory(Work(folder));
  WriteWork(folder + kSep + name, kJpegPicture);
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Cover Art (Front)=@" + folder + kSep + name});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.err, kBanner);
  EXPECT_TRUE(ReadWork("out.mpc") == kStream + ApeTagBytes(2, {Cover("Cover Art (Front)", name, kJpegPicture)}));
}

// The encoder wrote a tag of its own: its items stay, in its order, and the
// command line's replace those of the same key.  With a source, the
// source's items come first, then the encoder's, then the command line's.
TEST_F(Covers, TheEncodersOwnTagIsKept) {
  const std::string own = ApeTagBytes(2, {{"Title", "Encoder title"}, {"Genre", "Rock"}, {"Artist", "Encoder artist"},
                                          {"Notes", "from a file", 3}});
  WriteWork("stream.bin", kStream + own);
  env_.push_back("STAND_IN_CONTENT_FILE=" + Work("stream.bin"));
  ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "ARTIST=A", "Album=B", "Notes=mine?"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.err, kBanner);
  // A read-only item stays as it is, as a source's does.
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "Encoder title"},
                                                           {"Genre", "Rock"},
                                                           {"Artist", "A"},
                                                           {"Notes", "from a file", 3},
                                                           {"Album", "B"}}));
  WriteWork("x.ape", "Monkey's audio" + ApeTagBytes(2, {{"Album", "Source album"}, {"Genre", "Jazz"},
                                                        {"Year", "1999"}}));
  r = Run({"x.ape", "out.mpc", "--tags2", "Year=2001"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Album", "Source album"},
                                                           {"Genre", "Rock"},
                                                           {"Year", "2001"},
                                                           {"Title", "Encoder title"},
                                                           {"Artist", "Encoder artist"},
                                                           {"Notes", "from a file", 3}}));
  // Into a version 1.0 tag as text, as a source's items go.
  r = Run({"in.wav", "out.mpc", "--tags", "Album=B"});
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(1, {{"Title", "Encoder title"},
                                                           {"Genre", "Rock"},
                                                           {"Artist", "Encoder artist"},
                                                           {"Notes", "from a file"},
                                                           {"Album", "B"}}));
}

// On standard output nothing of the stream is read back: a tag that the
// encoder wrote there stays a part of the stream, and the tag follows it.
TEST_F(Covers, AnEncodersTagOnStandardOutputIsPartOfTheStream) {
  const std::string own = kStream + ApeTagBytes(2, {{"Title", "Encoder title"}, {"Genre", "Rock"}});
  WriteWork("stream.bin", own);
  env_.push_back("STAND_IN_CONTENT_FILE=" + Work("stream.bin"));
  const ProcessResult r = Run({"in.wav", "-", "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, kBanner);
  EXPECT_TRUE(r.out == own + ApeTagBytes(2, {{"Title", "T"}}));
}

// Of a damaged tag of the encoder's the items before the damage stay, as of
// a source; a key that the writer leaves out is told, after the encoder's
// own lines.
TEST_F(Covers, TheEncodersDamagedTagAndItsRefusedKeysAreTold) {
  std::string own = ApeTagBytes(2, {{"Title", "Kept"}, {"X", "one letter"}, {"Last", "value"}});
  own[own.find(std::string("Last\0value", 10)) - 8] = '\x70';  // its value runs past the tag
  WriteWork("stream.bin", kStream + own);
  env_.push_back("STAND_IN_CONTENT_FILE=" + Work("stream.bin"));
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Album=B"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.err, kBanner +
                       "Left out of the tag: the items of out.mpc from the damaged one on: its APE tag is damaged "
                       "(item 3 runs past the tag).\r\n"
                       "Left out of the tag: key \"X\" is shorter than 2 characters, value \"one letter\". Give the "
                       "field another name.\r\n");
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, {{"Title", "Kept"}, {"Album", "B"}}));
}

// With --stderr the lines about the encoder's tag follow the encoder's in
// the log.
TEST_F(Covers, LinesAboutTheEncodersTagGoIntoTheLog) {
  WriteWork("stream.bin", kStream + ApeTagBytes(2, {{"X", "one letter"}}));
  env_.push_back("STAND_IN_CONTENT_FILE=" + Work("stream.bin"));
  const ProcessResult r = Run({"--stderr", "log.txt", "in.wav", "out.mpc", "--tags2", "Album=B"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.err, kBanner);
  const std::string log = ReadWork("log.txt");
  const std::string line =
      "Left out of the tag: key \"X\" is shorter than 2 characters, value \"one letter\". Give the field another "
      "name.\r\n";
  ASSERT_GE(log.size(), line.size());
  EXPECT_EQ(log.substr(log.size() - line.size()), line) << log;
  EXPECT_LT(log.find("stand-in"), log.find(line)) << "the encoder's line comes first: " << log;
}

#ifndef _WIN32
// An old file that stayed under the output's name, not moved aside (a folder
// the user may not write, and an encoder that may take another name as its
// output), may be what the encoder left alone: its tag is replaced as
// before, not kept.
TEST_F(Covers, AFileThatWasThereBeforeKeepsNoTagOfItsOwn) {
  MakeDirectory(Work("locked"));
  WriteWork("in.wav", "RIFF");
  WriteWork("locked/out.mpc", "old rip" + ApeTagBytes(2, {{"Title", "Old"}}));
  ASSERT_EQ(::chmod(Work("locked/out.mpc").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(Work("locked").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(work_.c_str(), 0777), 0);
  WriteWork("stream.bin", kStream + ApeTagBytes(2, {{"Genre", "Encoder's"}}));
  ::chmod(Work("stream.bin").c_str(), 0644);
  env_.push_back("STAND_IN_CONTENT_FILE=" + Work("stream.bin"));
  ProgramForAnyone();
  ProcessOptions options;
  options.as_nobody = true;  // root may write any folder
  const ProcessResult r = Run({"in.wav", "locked/out.mpp", "--tags2", "Title=T"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  if (::getuid() == 0) {
    EXPECT_EQ(ReadWork("locked/out.mpc"), kStream + ApeTagBytes(2, {{"Title", "T"}}));
  }
}
#endif

}  // namespace
}  // namespace zorbant::testing
