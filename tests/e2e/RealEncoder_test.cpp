// The program with Debian's Musepack encoder (mpcenc, package
// musepack-tools), and what independent readers make of its output: TagLib,
// ffprobe and the reference decoder mpcdec.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <apetag.h>
#include <mpcfile.h>
#include <tstring.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"
#include "tests/e2e/Pictures.h"
#include "tests/e2e/RealTools.h"
#ifdef ZORBANT_THIRD_PARTY_READERS
#include <algorithm>

#include "tests/interop/ThirdParty.h"
#endif

namespace zorbant::testing {
namespace {

std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// Half a second of a stereo tone.
std::string SampleWav() {
  return StereoWav(44100 / 2, [](std::uint32_t i) {
    const double t = i / 44100.0;
    return std::make_pair(8000 / 32767.0 * std::sin(2 * M_PI * 440 * t), 8000 / 32767.0 * std::sin(2 * M_PI * 660 * t));
  });
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class RealEncoder : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    mpcenc_ = ProgramOnPath("mpcenc");
    mpcdec_ = ProgramOnPath("mpcdec");
    ffprobe_ = ProgramOnPath("ffprobe");
    if (mpcenc_.empty() || mpcdec_.empty()) GTEST_SKIP() << "mpcenc/mpcdec not installed (package musepack-tools)";
    if (ffprobe_.empty()) GTEST_SKIP() << "ffprobe not installed (package ffmpeg)";
    path_ = Folder(mpcenc_);  // the stand-in in bin/ is not on it
    encoder_file_ = mpcenc_;
    // An installed program instead of the build's (the package's test).
    if (const char* installed = std::getenv("ZORBANT_PROGRAM"); installed != nullptr && *installed != '\0') {
      program_ = installed;
    }
    WriteWork("in.wav", SampleWav());
  }

  // What ffprobe finds as the file's tags, one "key=value" a line.
  std::string FfprobeTags(const std::string& file) {
    const ProcessResult r = RunProcess(
        {ffprobe_, "-v", "error", "-show_entries", "format_tags", "-of", "default=noprint_wrappers=1", file}, {});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  // mpcdec decodes the whole file.
  void ExpectDecodes(const std::string& file) {
    const ProcessResult r = RunProcess({mpcdec_, file, root_ + "/decoded.wav"}, {});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_GT(ReadFileBytes(root_ + "/decoded.wav").size(), 44u * 1000);
  }

  TagLib::APE::Tag* TagLibTag(TagLib::MPC::File& file) {
    EXPECT_TRUE(file.isValid());
    EXPECT_TRUE(file.hasAPETag());
    return file.APETag(false);
  }

  // A run as mpcenc would hang in it: standard input at its end, where its
  // prompt spins for ever; one that hangs is killed after a minute.
  static ProcessOptions Guarded() {
    ProcessOptions options;
    options.stdin_file = "/dev/null";
    options.timeout_ms = 60000;
    return options;
  }

  std::string mpcenc_, mpcdec_, ffprobe_;
};

TEST_F(RealEncoder, Version2TagIsReadByTagLibAndFfprobe) {
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Artist=Björk", "Title=Jóga", "Year=1997", "Track=3"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string file = ReadWork("out.mpc");
  EXPECT_EQ(file.substr(0, 4), "MPCK");
  EXPECT_TRUE(EndsWith(file, ApeTagBytes(2, {{"Artist", "Bj\xC3\xB6rk"}, {"Title", "J\xC3\xB3ga"}, {"Year", "1997"},
                                            {"Track", "3"}})));

  TagLib::MPC::File mpc(Work("out.mpc").c_str());
  TagLib::APE::Tag* tag = TagLibTag(mpc);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->artist(), TagLib::String("Bj\xC3\xB6rk", TagLib::String::UTF8));
  EXPECT_EQ(tag->title(), TagLib::String("J\xC3\xB3ga", TagLib::String::UTF8));
  EXPECT_EQ(tag->year(), 1997u);
  EXPECT_EQ(tag->track(), 3u);
  ASSERT_NE(mpc.audioProperties(), nullptr);
  EXPECT_EQ(mpc.audioProperties()->sampleRate(), 44100);

  const std::string tags = FfprobeTags(Work("out.mpc"));
  EXPECT_NE(tags.find("TAG:Artist=Bj\xC3\xB6rk\n"), std::string::npos) << tags;
  EXPECT_NE(tags.find("TAG:Title=J\xC3\xB3ga\n"), std::string::npos) << tags;
  ExpectDecodes(Work("out.mpc"));
}

TEST_F(RealEncoder, Version1TagAndTheInferredOutputName) {
  const ProcessResult r = Run({"in.wav", "--tags", "Artist=Someone", "Year=0"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(EndsWith(ReadWork("in.mpc"), ApeTagBytes(1, {{"Artist", "Someone"}})));
  TagLib::MPC::File mpc(Work("in.mpc").c_str());
  TagLib::APE::Tag* tag = TagLibTag(mpc);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->artist(), "Someone");
  EXPECT_EQ(tag->year(), 0u);
  EXPECT_NE(FfprobeTags(Work("in.mpc")).find("TAG:Artist=Someone\n"), std::string::npos);
  ExpectDecodes(Work("in.mpc"));
}

TEST_F(RealEncoder, StandardOutputCarriesTheStreamAndThenTheTag) {
  ProcessOptions options;
  options.stdout_file = root_ + "/stream.mpc";  // a file, as a ripper's redirection makes it
  ProcessResult r = Run({"in.wav", "-", "--tags2", "Title=T", "Artist=A"}, options);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string tag = ApeTagBytes(2, {{"Title", "T"}, {"Artist", "A"}});
  const std::string to_file = ReadFileBytes(root_ + "/stream.mpc");
  EXPECT_EQ(to_file.substr(0, 4), "MPCK");
  EXPECT_TRUE(EndsWith(to_file, tag));

  r = Run({"in.wav", "-", "--tags2", "Title=T", "Artist=A"});  // through a pipe
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 4), "MPCK");
  EXPECT_TRUE(EndsWith(r.out, tag));
  WriteFileBytes(root_ + "/piped.mpc", r.out);

  TagLib::MPC::File mpc((root_ + "/piped.mpc").c_str());
  TagLib::APE::Tag* read = TagLibTag(mpc);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->title(), "T");
  EXPECT_NE(FfprobeTags(root_ + "/piped.mpc").find("TAG:Title=T\n"), std::string::npos);
  ExpectDecodes(root_ + "/piped.mpc");
}

TEST_F(RealEncoder, EncoderAppendsToTheLogAfterTheReport) {
  const ProcessResult r = Run({"--stderr", "log.txt", "--verbose", "in.wav", "out.mpc", "--tags2", "Title=T"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string report =
      ExpectedReport("mppenc.exe --stderr \"log.txt\" \"--verbose\" \"in.wav\" \"out.mpc\"", 2, {"Title        = T"});
  const std::string log = ReadWork("log.txt");
  EXPECT_EQ(log.substr(0, report.size()), report);
  EXPECT_NE(log.find("out.mpc", report.size()), std::string::npos) << "the encoder's own lines follow";
  EXPECT_EQ(r.err.substr(0, kBanner.size()), kBanner);  // mpcenc's own banner may follow
  TagLib::MPC::File mpc(Work("out.mpc").c_str());
  ASSERT_NE(TagLibTag(mpc), nullptr);
  EXPECT_EQ(TagLibTag(mpc)->title(), "T");
}

// zorbant linked as "mppenc" early on PATH, as a stand-in invites: the
// search passes over it, on to Debian's encoder.
TEST_F(RealEncoder, ALinkToTheProgramUnderTheEncodersNameIsPassedOver) {
  std::filesystem::remove(bin_ + "/mppenc.exe");
  ASSERT_EQ(::symlink(program_.c_str(), (bin_ + "/mppenc").c_str()), 0);
  path_ = bin_ + ":" + path_;
  ProcessOptions options;
  options.kill_when = [](const std::string& err) { return err.find(kBanner) != err.rfind(kBanner); };
  options.timeout_ms = 60000;
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"}, options);
  ASSERT_FALSE(r.killed) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err.substr(0, kBanner.size()), kBanner);
  const std::string file = ReadWork("out.mpc");
  EXPECT_EQ(file.substr(0, 4), "MPCK");
  EXPECT_TRUE(EndsWith(file, ApeTagBytes(2, {{"Title", "T"}})));
  ExpectDecodes(Work("out.mpc"));
}

#ifdef ZORBANT_THIRD_PARTY_READERS
// Items by key, without the read-only flag, which mutagen does not know.
std::vector<interop::SeenItem> SortedWithoutReadOnly(std::vector<interop::SeenItem> items) {
  for (interop::SeenItem& item : items) item.read_only.reset();
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return items;
}

// One tag item with a key that readers refuse makes mutagen refuse the whole
// file, TagLib drop the item and ffprobe show an empty key.  The program
// leaves such items out: every reader opens the tag and sees all the rest,
// under the keys as they were given.
TEST_F(RealEncoder, EveryReaderSeesEveryItemWithAGoodKey) {
  const std::vector<std::pair<std::string, std::string>> kept = {
      {"Artist", "The"},           {"Title", "Help!"},           {"Album Artist", "Various Artists"},
      {"Disc Number", "1/2"},      {"CDDB Disc ID", "a80bc30d"}, {"Cover Art (Front)", "none"},
      {"Key-[x]~{y}!", "printable"}, {std::string(255, 'K'), "longest"}};
  // Keys that differ in letter case alone are one item.
  const std::vector<std::string> refused = {"Beatles", "A=1",  "TAG=2",  "id3=3",
                                            "OggS=4",  "mp+=5", std::string(256, 'L') + "=6"};
  std::vector<std::string> args = {"in.wav", "out.mpc", "--tags2"};
  for (std::size_t i = 0; i < kept.size(); ++i) {
    args.push_back(kept[i].first + "=" + kept[i].second);
    if (i < refused.size()) args.push_back(refused[i]);
  }
  for (std::size_t i = kept.size(); i < refused.size(); ++i) args.push_back(refused[i]);
  const ProcessResult r = Run(args);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  std::size_t told = 0;  // the encoder writes to standard error too
  for (std::size_t at = r.err.find("Left out of the tag: "); at != std::string::npos;
       at = r.err.find("Left out of the tag: ", at + 1))
    ++told;
  EXPECT_EQ(told, refused.size()) << r.err;

  std::vector<interop::SeenItem> expected;
  for (const auto& [key, value] : kept) expected.push_back({key, value, false, std::nullopt});
  const auto same = [&](const std::vector<interop::SeenItem>& seen) {
    const std::vector<interop::SeenItem> a = SortedWithoutReadOnly(seen), b = SortedWithoutReadOnly(expected);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].key != b[i].key || a[i].value != b[i].value || a[i].binary != b[i].binary) return false;
    }
    return true;
  };
  std::vector<interop::SeenItem> by_taglib, by_mutagen;
  ASSERT_NO_THROW(by_taglib = interop::ReadWithTagLib(Work("out.mpc")));
  ASSERT_NO_THROW(by_mutagen = interop::ReadWithMutagen(Work("out.mpc")));
  EXPECT_TRUE(same(by_taglib)) << "TagLib sees " << by_taglib.size() << " items";
  EXPECT_TRUE(same(by_mutagen)) << "mutagen sees " << by_mutagen.size() << " items";

  const std::string tags = FfprobeTags(Work("out.mpc"));
  for (const auto& [key, value] : kept) {
    EXPECT_NE(tags.find("TAG:" + key + "=" + value + "\n"), std::string::npos) << key << " in " << tags;
  }
  EXPECT_EQ(std::count(tags.begin(), tags.end(), '\n'), static_cast<long>(kept.size())) << tags;
  ExpectDecodes(Work("out.mpc"));
}
#endif

#ifdef ZORBANT_THIRD_PARTY_READERS
// Pictures from files as covers, as players and taggers read them: mutagen
// and TagLib get each value byte for byte, ffprobe shows each as an
// attached picture, ffmpeg gives back the very file, kid3-cli lists them.
TEST_F(RealEncoder, CoversFromFilesReachEveryReader) {
  WriteWork("front.jpg", kJpegPicture);
  MakeDirectory(Work("art"));
  WriteWork("art/back.png", kPngPicture);
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Artist=A", "Cover Art (Front)=@front.jpg",
                               "Cover Art (Back)=@art/back.png"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string front = std::string("front.jpg", 9) + '\0' + kJpegPicture;
  const std::string back = std::string("back.png", 8) + '\0' + kPngPicture;
  EXPECT_TRUE(EndsWith(ReadWork("out.mpc"),
                       ApeTagBytes(2, {{"Artist", "A"}, {"Cover Art (Front)", front, 2}, {"Cover Art (Back)", back, 2}})));

  const std::vector<interop::SeenItem> expected = {{"Artist", "A", false, std::nullopt},
                                                   {"Cover Art (Back)", back, true, std::nullopt},
                                                   {"Cover Art (Front)", front, true, std::nullopt}};
  EXPECT_EQ(SortedWithoutReadOnly(interop::ReadWithTagLib(Work("out.mpc"))), expected);
  EXPECT_EQ(SortedWithoutReadOnly(interop::ReadWithMutagen(Work("out.mpc"))), expected);

  const ProcessResult streams = RunProcess({ffprobe_, "-v", "error", "-show_entries",
                                            "stream=index,codec_name:stream_disposition=attached_pic:stream_tags",
                                            "-of", "compact", Work("out.mpc")},
                                           {});
  EXPECT_EQ(streams.exit_code, 0) << streams.err;
  EXPECT_NE(streams.out.find("|codec_name=mjpeg|disposition:attached_pic=1|tag:Cover Art (Front)=front.jpg\n"),
            std::string::npos)
      << streams.out;
  EXPECT_NE(streams.out.find("|codec_name=png|disposition:attached_pic=1|tag:Cover Art (Back)=back.png\n"),
            std::string::npos)
      << streams.out;
  const std::string ffmpeg = ProgramOnPath("ffmpeg");
  ASSERT_FALSE(ffmpeg.empty()) << "ffmpeg not installed (package ffmpeg)";
  const struct {
    const char* stream;
    const char* file;
    const std::string& bytes;
  } pictures[] = {{"0:v:0", "front-out.jpg", kJpegPicture}, {"0:v:1", "back-out.png", kPngPicture}};
  for (const auto& picture : pictures) {
    const ProcessResult x = RunProcess({ffmpeg, "-v", "error", "-y", "-i", Work("out.mpc"), "-map", picture.stream,
                                        "-c", "copy", "-f", "image2", Work(picture.file)},
                                       {});
    EXPECT_EQ(x.exit_code, 0) << x.err;
    EXPECT_TRUE(ReadWork(picture.file) == picture.bytes) << picture.file << " is not the picture given";
  }
  const std::string kid3 = ProgramOnPath("kid3-cli");
  ASSERT_FALSE(kid3.empty()) << "kid3-cli not installed (package kid3-cli)";
  ProcessOptions options;
  options.env = {"HOME=" + root_, "LC_ALL=C.UTF-8"};
  const ProcessResult listed = RunProcess({kid3, "-c", "get", Work("out.mpc")}, options);
  EXPECT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("Picture: Cover (front)  front.jpg"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Picture: Cover (back)   back.png"), std::string::npos) << listed.out;
  ExpectDecodes(Work("out.mpc"));
}

// mpcenc writes a tag of its own for --artist, --title, --tag and
// --tagfile: each of its items is there with the command line's, which
// replace those of the same key.
TEST_F(RealEncoder, MpcencsOwnItemsStayWithTheCommandLines) {
  WriteWork("notes.txt", "Recorded live\nsecond line");
  const ProcessResult r = Run({"--artist", "Encoder artist", "--title", "Encoder title", "--tag", "Genre=Rock",
                               "--tagfile", "Notes=notes.txt", "in.wav", "out.mpc", "--tags2", "Title=T", "Album=B"},
                              Guarded());
  ASSERT_FALSE(r.killed) << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::vector<interop::SeenItem> expected = {{"Album", "B", false, std::nullopt},
                                                   {"Artist", "Encoder artist", false, std::nullopt},
                                                   {"Genre", "Rock", false, std::nullopt},
                                                   {"Notes", "Recorded live\nsecond line", true, std::nullopt},
                                                   {"Title", "T", false, std::nullopt}};
  const std::vector<interop::SeenItem> by_taglib = interop::ReadWithTagLib(Work("out.mpc"));
  EXPECT_EQ(SortedWithoutReadOnly(by_taglib), expected);
  EXPECT_EQ(SortedWithoutReadOnly(interop::ReadWithMutagen(Work("out.mpc"))), expected);
  // mpcenc marks a value from a file read-only; it stays so.
  for (const interop::SeenItem& item : by_taglib) EXPECT_EQ(item.read_only, item.key == "Notes") << item.key;
  ExpectDecodes(Work("out.mpc"));
}

#endif

// A ripper that puts its own options first and the file names last, as
// ripit calls the Musepack encoder: zorbant as that encoder hands every
// argument on and adds no tag, so the file is byte for byte mpcenc's.  The
// docs/zorbant-tags2 script turns mpcenc's tag options into --tags2 pairs,
// and the file gets the tags mpcenc writes, but for the empty Year.
TEST_F(RealEncoder, ARipperThatPutsTheFileNamesLastIsTaggedByMpcencOrThroughTheScript) {
  const std::vector<std::string> ripit = {
      "--silent", "--quality", "5", "--title", "Let It Be", "--artist", "The Beatles", "--album", "B", "--year", "",
      "--genre", "Rock", "--track", "3", "--comment", "C", "--tag", "Disc Number=1", "in.wav"};
  ProcessOptions in_work = Guarded();
  in_work.cwd = work_;
  std::vector<std::string> alone{mpcenc_};
  alone.insert(alone.end(), ripit.begin(), ripit.end());
  alone.push_back("alone.mpc");
  const ProcessResult by_mpcenc = RunProcess(alone, in_work);
  ASSERT_EQ(by_mpcenc.exit_code, 0) << by_mpcenc.err;

  std::vector<std::string> args = ripit;
  args.push_back("through.mpc");
  ProcessResult r = Run(args, Guarded());
  ASSERT_FALSE(r.killed) << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(ReadWork("through.mpc") == ReadWork("alone.mpc"));

  env_.push_back("ZORBANT=" + program_);
  program_ = ZORBANT_SOURCE_DIR "/docs/zorbant-tags2";
  args.back() = "script.mpc";
  r = Run(args, Guarded());
  ASSERT_FALSE(r.killed) << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // The tags as ffprobe lists them, in any order, those with a value.
  const auto tags = [&](const std::string& file) {
    std::multiset<std::string> lines;
    std::istringstream in(FfprobeTags(Work(file)));
    for (std::string line; std::getline(in, line);) {
      if (line.back() != '=') lines.insert(line);
    }
    return lines;
  };
  EXPECT_EQ(tags("script.mpc"), tags("alone.mpc"));
  EXPECT_EQ(tags("alone.mpc").count("TAG:Disc Number=1"), 1u);
  EXPECT_EQ(FfprobeTags(Work("script.mpc")).find("Year"), std::string::npos);
  ExpectDecodes(Work("script.mpc"));
}

// A re-rip whose source is gone: the old file keeps its bytes and gets no
// tag, and the run fails.
TEST_F(RealEncoder, FailedEncodeLeavesTheOldFileAlone) {
  WriteWork("out.mpc", "old audio");
  const ProcessResult r = Run({"missing.wav", "out.mpc", "--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("The encoder failed with exit code 1: " + mpcenc_, {PutBack("out.mpc")}));
  EXPECT_EQ(ReadWork("out.mpc"), "old audio");
}

// mpcenc asks before it overwrites a file: with standard input at its end
// it would ask for ever, with an open pipe wait for ever.  The old file is
// out of its way, and goes once the new one is tagged; so is one of a name
// that mpcenc takes as its output whatever the extension.
TEST_F(RealEncoder, ReRipOverAnExistingFileRunsThroughWhateverStandardInputIs) {
  struct Input {
    const char* what;
    ProcessOptions options;
  };
  Input inputs[3] = {{"/dev/null", {}}, {"a closed pipe", {}}, {"an open pipe", {}}};
  inputs[0].options.stdin_file = "/dev/null";
  inputs[2].options.keep_stdin_open = true;
  for (const std::string output : {"out.mpc", "out.mpp"}) {
    for (Input& input : inputs) {
      const std::string what = output + ", " + input.what;
      WriteWork(output, "old audio");
      input.options.timeout_ms = 60000;
      const ProcessResult r = Run({"in.wav", output, "--tags2", "Title=T"}, input.options);
      ASSERT_FALSE(r.killed) << what << ": " << r.err;
      EXPECT_EQ(r.exit_code, 0) << what << ": " << r.out << r.err;
      EXPECT_EQ(r.err.find("overwrite"), std::string::npos) << what << ": " << r.err;
      const std::string file = ReadWork(output);
      EXPECT_EQ(file.substr(0, 4), "MPCK") << what;
      EXPECT_TRUE(EndsWith(file, ApeTagBytes(2, {{"Title", "T"}}))) << what;
      EXPECT_FALSE(std::filesystem::exists(Work(output + ".zorbant-old"))) << what;
    }
    ExpectDecodes(Work(output));
  }
  EXPECT_EQ(ReadWork("out.mpc").substr(0, 4), "MPCK") << "the .mpc rip, untouched by the .mpp one";
}

// Where the old file cannot be moved aside, mpcenc would meet it and ask
// "overwrite (Y/n)?" for ever, spinning with standard input at its end: the
// run fails before mpcenc starts, naming the file and why, and the old file
// keeps its bytes.  A run that hangs is killed, and fails the test.
TEST_F(RealEncoder, AnOldFileThatCannotBeMovedAsideFailsTheRunBeforeMpcenc) {
  MakeDirectory(Work("locked"));
  MakeDirectory(Work("folder.mpc"));
  struct Case {
    const char* what;
    std::string output;
    std::string message;
    bool read_only_folder;
  } cases[] = {
      {"a folder that may not be written", "locked/out.mpc",
       "File access denied: locked/out.mpc (the folder may not be written)", true},
      {"a read-only file in it", "locked/ro.mpc", "File access denied: locked/ro.mpc (the folder may not be written)",
       true},
      {"a folder under the output's name", "folder.mpc", "I/O error 21: folder.mpc (it is a folder)", false},
  };
  WriteWork("locked/out.mpc", "old audio");
  WriteWork("locked/ro.mpc", "old audio");
  ASSERT_EQ(::chmod(Work("locked/ro.mpc").c_str(), 0444), 0);
  // Root may write any folder: the run is then the user nobody's.
  ASSERT_EQ(::chmod(Work("locked").c_str(), ::getuid() == 0 ? 0755 : 0555), 0);
  ProgramForAnyone();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessOptions options = Guarded();
    options.as_nobody = c.read_only_folder;
    const ProcessResult r = Run({"in.wav", c.output, "--tags2", "Title=T"}, options);
    ASSERT_FALSE(r.killed) << r.err;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, FailureText(c.message));
    EXPECT_EQ(r.err, kBanner) << "mpcenc never ran";
    if (c.read_only_folder) {
      EXPECT_EQ(ReadWork(c.output), "old audio");
    } else {
      EXPECT_TRUE(std::filesystem::is_directory(Work(c.output)));
    }
  }
  ::chmod(Work("locked").c_str(), 0755);
}

// Nine asides left by runs killed outright (kill -9) were once all the names
// there were: the tenth run hung at mpcenc's prompt.  The next free name is
// taken, however many there are, and the run says that they are there.
TEST_F(RealEncoder, AsidesOfEarlierRunsNeverRunOut) {
  WriteWork("out.mpc", "old audio");
  for (int n = 1; n <= 9; ++n) {
    WriteWork(n == 1 ? "out.mpc.zorbant-old" : "out.mpc.zorbant-old-" + std::to_string(n), "earlier " + std::to_string(n));
  }
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"}, Guarded());
  ASSERT_FALSE(r.killed) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("Earlier runs left out.mpc.zorbant-old to out.mpc.zorbant-old-9 behind"), std::string::npos)
      << r.err;
  EXPECT_TRUE(EndsWith(ReadWork("out.mpc"), ApeTagBytes(2, {{"Title", "T"}})));
  EXPECT_EQ(ReadWork("out.mpc.zorbant-old-9"), "earlier 9");
  EXPECT_FALSE(std::filesystem::exists(Work("out.mpc.zorbant-old-10")));
  ExpectDecodes(Work("out.mpc"));
}

// A link as the output name: the file it names gets the new rip through
// it, tagged, as mpcenc alone writes through a link; the link stays.
TEST_F(RealEncoder, ALinkAsTheOutputNameLeadsTheNewRipToItsFile) {
  MakeDirectory(Work("rips"));
  WriteWork("rips/track.mpc", "old audio");
  ASSERT_EQ(::symlink("rips/track.mpc", Work("out.mpc").c_str()), 0);
  const ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"}, Guarded());
  ASSERT_FALSE(r.killed) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(Work("out.mpc")));
  const std::string file = ReadWork("rips/track.mpc");
  EXPECT_EQ(file.substr(0, 4), "MPCK");
  EXPECT_TRUE(EndsWith(file, ApeTagBytes(2, {{"Title", "T"}})));
  EXPECT_FALSE(std::filesystem::exists(Work("rips/track.mpc.zorbant-old")));
  EXPECT_FALSE(std::filesystem::exists(Work("out.mpc.zorbant-old")));
  ExpectDecodes(Work("rips/track.mpc"));
}

// The log named as the output of a fresh rip: made first, mpcenc would find
// its output there and ask to overwrite it.  It is refused before anything
// runs, by its full name, as nothing is there yet.
TEST_F(RealEncoder, ALogNamedAsTheOutputToComeIsRefused) {
  MakeDirectory(Work("music"));
  const std::vector<std::vector<std::string>> calls = {
      {"--stderr", "new.mpc", "in.wav", "new.mpc", "--tags2", "Title=T"},
      {"--stderr", "./new.mpc", "in.wav", "new.mpc"},
      {"--stderr", "new.mpc", "in.wav", "music/new.mpc"},  // a bare name goes beside the output
      {"--stderr", "in.mpc", "in.wav"},
  };
  for (const std::vector<std::string>& args : calls) {
    SCOPED_TRACE(args[1] + " for " + args.back());
    const ProcessResult r = Run(args, Guarded());
    ASSERT_FALSE(r.killed) << r.err;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.rfind("Invalid filename: ", 0), 0u) << r.out;
    EXPECT_EQ(r.err, kBanner);
    EXPECT_FALSE(std::filesystem::exists(Work("new.mpc")));
    EXPECT_FALSE(std::filesystem::exists(Work("music/new.mpc")));
    EXPECT_FALSE(std::filesystem::exists(Work("in.mpc")));
  }
}

// The WAV on standard input ("-"), as mpcenc takes it: the old file of the
// given name is out of the way, and the prompt cannot eat the stream.
TEST_F(RealEncoder, ReRipFromStandardInputOverTheGivenName) {
  WriteWork("out.mpp", "old audio");
  ProcessOptions options;
  options.stdin_file = Work("in.wav");
  options.timeout_ms = 60000;
  const ProcessResult r = Run({"-", "out.mpp", "--tags2", "Title=T"}, options);
  ASSERT_FALSE(r.killed) << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string file = ReadWork("out.mpp");
  EXPECT_EQ(file.substr(0, 4), "MPCK");
  EXPECT_TRUE(EndsWith(file, ApeTagBytes(2, {{"Title", "T"}})));
  EXPECT_FALSE(std::filesystem::exists(Work("out.mpp.zorbant-old")));
  ExpectDecodes(Work("out.mpp"));
}

// An option's value that happens to name a file looks like an input before
// the name: the WAV goes aside, mpcenc misses its input and the run fails
// with the WAV back, every byte.  Nothing waits and nothing is lost.
TEST_F(RealEncoder, AnOptionsValueThatNamesAFileLeavesTheInputWhole) {
  WriteWork("Someone", "a file that is no audio");
  const std::string wav = ReadWork("in.wav");
  const ProcessResult r = Run({"--artist", "Someone", "in.wav", "--tags2", "Title=T"}, Guarded());
  ASSERT_FALSE(r.killed) << r.err;
  EXPECT_EQ(ReadWork("in.wav"), wav);
  EXPECT_EQ(ReadWork("Someone"), "a file that is no audio");
  EXPECT_FALSE(std::filesystem::exists(Work("in.wav.zorbant-old")));
  if (r.exit_code == 0) {
    EXPECT_TRUE(EndsWith(ReadWork("in.mpc"), ApeTagBytes(2, {{"Title", "T"}})));
  } else {
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists(Work("in.mpc")));
  }
}

// mpcenc writes the output name it is given, whatever its extension: the
// tag goes there, not into an older file of the .mpc name.
TEST_F(RealEncoder, TheTagGoesIntoTheFileMpcencWrote) {
  WriteWork("out.mpc", "another rip");
  const ProcessResult r = Run({"in.wav", "out.mpp", "--tags2", "Title=T"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(ReadWork("out.mpc"), "another rip");
  const std::string file = ReadWork("out.mpp");
  EXPECT_EQ(file.substr(0, 4), "MPCK");
  EXPECT_TRUE(EndsWith(file, ApeTagBytes(2, {{"Title", "T"}})));
}

TEST_F(RealEncoder, NonAsciiFileNames) {
  WriteWork("Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga.wav", SampleWav());
  const ProcessResult r = Run({"Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga.wav", "--tags2", "Title=J\xC3\xB3ga"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  TagLib::MPC::File mpc(Work("Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga.mpc").c_str());
  ASSERT_NE(TagLibTag(mpc), nullptr);
  EXPECT_EQ(TagLibTag(mpc)->title(), TagLib::String("J\xC3\xB3ga", TagLib::String::UTF8));
}

}  // namespace
}  // namespace zorbant::testing
