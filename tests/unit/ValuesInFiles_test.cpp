// Binary values whose bytes stay in a file until they are written: a
// picture taken from its file, and a large value of a tag read with
// TLargeValues::kLeftInFile.  Whatever path the tag takes (in place, the
// rewrite, the bytes for standard output), it comes out byte for byte as the
// same value held in memory does.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "apetag/ApeTag.h"
#include "apetag/FileValue.h"
#include "tests/unit/FaultEnv.h"

namespace zorbant {
namespace {

using test::Audio;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

constexpr std::int64_t kLargest = 2 << 20;

// Bytes of a picture: not all alike, zero bytes among them.
std::string Picture(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 11);
  return bytes;
}

TTagValue FileValue(const std::string& path, Env& env = *Env::Default()) {
  TFileValue value = BinaryValueOfFile(path, kLargest, env);
  EXPECT_EQ(value.fault, TFileValueFault::kNone) << path;
  return value.value;
}

// A tag of text items around |cover|.
TApeTag TagAround(const TTagValue& cover, float version, bool at_start = false) {
  TApeTag tag;
  tag.SetValue("Artist", TTagValue::Text(u"Sigur R\u00F3s"));
  tag.SetValue("Cover Art (Front)", cover);
  tag.SetValue("Title", TTagValue::AnsiText("Svefn-g-englar"));
  tag.SetVersionNumber(version);
  tag.TagAtStart = at_start;
  return tag;
}

std::string BytesOf(TApeTag tag) { return tag.ToBytes(); }

// Every way a tag leaves the library: the bytes, the bytes in pieces, and
// the file after a write in place and after a rewrite.
struct Written {
  std::string bytes, pieces, in_place, rewritten;
};

Written WriteEveryWay(TApeTag tag, const std::string& folder) {
  Written out;
  out.bytes = tag.ToBytes();
  tag.WriteBytesTo([&](std::string_view piece) { out.pieces.append(piece); });
  const std::string in_place = folder + "/in-place.mpc", rewritten = folder + "/rewritten.mpc";
  WriteAll(in_place, Audio(3000));
  tag.WriteToFile(in_place);
  out.in_place = ReadAll(in_place);
  WriteAll(rewritten, Audio(3000));
  tag.TagAtStart = true;
  tag.WriteToFile(rewritten);
  out.rewritten = ReadAll(rewritten);
  return out;
}

void ExpectSameBytes(const Written& got, const Written& want) {
  EXPECT_TRUE(got.bytes == want.bytes) << "ToBytes";
  EXPECT_TRUE(got.pieces == want.bytes) << "WriteBytesTo";
  EXPECT_TRUE(got.in_place == want.in_place) << "in place";
  EXPECT_TRUE(got.rewritten == want.rewritten) << "rewrite";
}

// Sizes around the copy's buffer and the writer's own limits.
const std::size_t kSizes[] = {1, 2, Env::kCopyBufferSize - 1, Env::kCopyBufferSize, Env::kCopyBufferSize + 1,
                              (1u << 20) + 3};

TEST(ValueOfAFile, IsItsBaseNameAZeroByteAndItsBytes) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("art"));
  for (std::size_t size : kSizes) {
    for (float version : {2.0f, 1.0f}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, version " + std::to_string(version));
      const std::string picture = Picture(size);
      WriteAll(dir.File("art/front.jpg"), picture);
      const TTagValue value = FileValue(dir.File("art/front.jpg"));
      ASSERT_TRUE(value.IsByteArray());
      EXPECT_EQ(value.ByteData(), std::string("front.jpg\0", 10));
      EXPECT_EQ(value.ByteCount(), 10 + size);
      const Written got = WriteEveryWay(TagAround(value, version), dir.path());
      const Written want =
          WriteEveryWay(TagAround(TTagValue::ByteArray(std::string("front.jpg\0", 10) + picture), version), dir.path());
      ExpectSameBytes(got, want);
      ASSERT_NE(want.bytes.find(picture), std::string::npos);
    }
  }
}

TEST(ValueOfAFile, BaseNames) {
  EXPECT_EQ(BaseNameOf("front.jpg"), "front.jpg");
  EXPECT_EQ(BaseNameOf("/tmp/rip/front.jpg"), "front.jpg");
  EXPECT_EQ(BaseNameOf("../Cover Art/b\xC3\xA4r.png"), "b\xC3\xA4r.png");
#ifdef _WIN32
  EXPECT_EQ(BaseNameOf("C:\\Temp\\cover.jpg"), "cover.jpg");
  EXPECT_EQ(BaseNameOf("C:cover.jpg"), "cover.jpg");
  EXPECT_EQ(BaseNameOf("C:/Temp/cover.jpg"), "cover.jpg");
#else
  EXPECT_EQ(BaseNameOf("back\\slash.jpg"), "back\\slash.jpg");  // a letter of the name here
#endif
}

TEST(ValueOfAFile, FilesThatGiveNone) {
  TempDir dir;
  WriteAll(dir.File("empty.jpg"), "");
  WriteAll(dir.File("largest.jpg"), std::string(static_cast<std::size_t>(kLargest), 'x'));
  WriteAll(dir.File("too-large.jpg"), std::string(static_cast<std::size_t>(kLargest) + 1, 'x'));
  std::filesystem::create_directory(dir.File("folder.jpg"));
  struct Case {
    std::string name;
    TFileValueFault fault;
    std::int64_t size;
  };
  std::vector<Case> cases = {
      {"", TFileValueFault::kNoName, 0},
      {dir.File("missing.jpg"), TFileValueFault::kMissing, 0},
      {dir.File("no-folder/cover.jpg"), TFileValueFault::kMissing, 0},
      {dir.File("folder.jpg"), TFileValueFault::kNotAFile, 0},
      {dir.File("empty.jpg"), TFileValueFault::kEmpty, 0},
      {dir.File("largest.jpg"), TFileValueFault::kNone, kLargest},
      {dir.File("too-large.jpg"), TFileValueFault::kTooLarge, kLargest + 1},
  };
#ifndef _WIN32
  // Opening a pipe would wait for a writer.
  ASSERT_EQ(::mkfifo(dir.File("pipe.jpg").c_str(), 0644), 0);
  cases.push_back({dir.File("pipe.jpg"), TFileValueFault::kNotAFile, 0});
  cases.push_back({"/dev/zero", TFileValueFault::kNotAFile, 0});
  std::filesystem::create_symlink(dir.File("missing.jpg"), dir.File("dangling.jpg"));
  cases.push_back({dir.File("dangling.jpg"), TFileValueFault::kNotAFile, 0});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TFileValue value = BinaryValueOfFile(c.name, kLargest, *Env::Default());
    EXPECT_EQ(value.fault, c.fault);
    EXPECT_EQ(value.size, c.size);
    EXPECT_EQ(value.value.IsByteArray(), c.fault == TFileValueFault::kNone);
  }
}

TEST(ValueOfAFile, FailuresOfTheSystem) {
  TempDir dir;
  WriteAll(dir.File("cover.jpg"), Picture(100));
  FaultEnv probe;
  ASSERT_EQ(BinaryValueOfFile(dir.File("cover.jpg"), kLargest, probe).fault, TFileValueFault::kNone);
  const struct {
    FileOp op;
    Status status;
    TFileValueFault fault;
  } cases[] = {
      {FileOp::kOpenExisting, Status::Error(kAccessDenied), TFileValueFault::kDenied},
      {FileOp::kOpenExisting, Status::Error(kTooManyOpenFiles), TFileValueFault::kUnreadable},
      {FileOp::kSize, Status::Platform(5, "the device reported an error"), TFileValueFault::kUnreadable},
      {FileOp::kRead, Status::Platform(5, "the device reported an error"), TFileValueFault::kUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FileOpName(c.op)) + ": " + c.status.Message());
    std::size_t at = 0;
    while (at < probe.log().size() && probe.log()[at].op != c.op) ++at;
    ASSERT_LT(at, probe.log().size());
    FaultEnv env;
    env.FailAt(at + 1, c.status);
    const TFileValue value = BinaryValueOfFile(dir.File("cover.jpg"), kLargest, env);
    EXPECT_EQ(value.fault, c.fault);
    if (c.fault == TFileValueFault::kUnreadable) {
      EXPECT_EQ(value.failure.Message(), c.status.Message());
    }
    EXPECT_EQ(env.open_handles(), 0);
  }
}

// A source tag with one binary value of |size| bytes among text items.
std::string SourceWith(const std::string& path, std::size_t size, float version) {
  TApeTag tag = TagAround(TTagValue::ByteArray(std::string("cover.png\0", 10) + Picture(size - 10)), version);
  tag.AddItem("Comment", TTagValue::AnsiText("after the cover"));
  WriteAll(path, Audio(5000));
  tag.WriteToFile(path);
  return ReadAll(path);
}

TEST(ValuesLeftInTheirFile, TheLargeOnesStayThereAndComeOutTheSame) {
  TempDir dir;
  const std::string source = dir.File("source.ape");
  for (std::size_t size : {std::size_t{kLargeValue} - 1, std::size_t{kLargeValue}, std::size_t{1} << 20}) {
    for (float version : {2.0f, 1.0f}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, version " + std::to_string(version));
      SourceWith(source, size, version);
      TApeTag whole, left;
      whole.ReadFromFile(source);
      left.ReadFromFile(source, TLargeValues::kLeftInFile);
      ASSERT_EQ(left.Count(), whole.Count());
      const TApeTagItem& cover = left.Items[static_cast<std::size_t>(left.IndexOf("Cover Art (Front)"))];
      // A version 1.0 value ends at its first zero byte, which only reading
      // it finds.
      const bool stays = size >= static_cast<std::size_t>(kLargeValue) && version == 2.0f;
      EXPECT_EQ(cover.Rest.empty(), !stays);
      if (stays) {
        EXPECT_EQ(cover.Bytes.size(), static_cast<std::size_t>(kLargeValueHead));
        EXPECT_EQ(cover.BinarySize(), static_cast<std::int64_t>(size));
      }
      TTagValue value;
      left.GetValue("Cover Art (Front)", value);
      EXPECT_EQ(value.IsByteArray(), version == 2.0f);
      EXPECT_EQ(value.IsByteArray() ? value.ByteCount() : 0, value.IsByteArray() ? size : 0);
      left.SetValue("Title", TTagValue::AnsiText("New title"));
      whole.SetValue("Title", TTagValue::AnsiText("New title"));
      ExpectSameBytes(WriteEveryWay(left, dir.path()), WriteEveryWay(whole, dir.path()));
    }
  }
}

TEST(ValuesLeftInTheirFile, AWriteIntoThatFileTakesThemFirst) {
  TempDir dir;
  const std::string source = dir.File("source.ape");
  for (bool at_start : {false, true}) {
    SCOPED_TRACE(at_start ? "rewrite" : "in place");
    SourceWith(source, 200000, 2.0f);
    TApeTag whole;
    whole.ReadFromFile(source);
    whole.TagAtStart = at_start;
    // Items before the cover grow, so that it would be written over what
    // is still to be copied.
    whole.SetValue("Artist", TTagValue::AnsiText(std::string(70000, 'a')));
    const std::string expected = dir.File("expected.ape");
    WriteAll(expected, ReadAll(source));
    whole.WriteToFile(expected);

    TApeTag left;
    left.ReadFromFile(source, TLargeValues::kLeftInFile);
    left.TagAtStart = at_start;
    left.SetValue("Artist", TTagValue::AnsiText(std::string(70000, 'a')));
    left.WriteToFile(source);
    EXPECT_TRUE(ReadAll(source) == ReadAll(expected));
  }
}

TEST(ValuesLeftInTheirFile, AFileThatHasBecomeShorterFailsTheWriteAndIsNamed) {
  TempDir dir;
  const std::string picture = dir.File("cover.jpg"), output = dir.File("out.mpc");
  WriteAll(picture, Picture(300000));
  for (bool at_start : {false, true}) {
    SCOPED_TRACE(at_start ? "rewrite" : "in place");
    TApeTag tag = TagAround(FileValue(picture), 2.0f, at_start);
    std::filesystem::resize_file(picture, 1000);
    const std::string before = Audio(4000) + BytesOf(TagAround(TTagValue::AnsiText("old"), 2.0f));
    WriteAll(output, before);
    try {
      tag.WriteToFile(output);
      ADD_FAILURE() << "no failure";
    } catch (const EFailure& failure) {
      EXPECT_EQ(failure.BareMessage(), "Read beyond end of file");
      EXPECT_EQ(failure.Detail(), "copying from " + picture);
    }
    EXPECT_TRUE(ReadAll(output) == before);
    EXPECT_FALSE(test::FileExists(output + ".old"));
    try {
      tag.ToBytes();
      ADD_FAILURE() << "no failure";
    } catch (const EFailure& failure) {
      EXPECT_EQ(failure.what(), "Read beyond end of file (copying from " + picture + ")");
    }
    WriteAll(picture, Picture(300000));
  }
}

// The picture's own reads failing in the middle of the write, each in turn.
TEST(ValuesLeftInTheirFile, AReadOfThePictureFailingLeavesTheOutputAsItWas) {
  TempDir dir;
  const std::string picture = dir.File("cover.jpg"), output = dir.File("out.mpc");
  WriteAll(picture, Picture(Env::kCopyBufferSize * 2 + 5));
  for (bool at_start : {false, true}) {
    SCOPED_TRACE(at_start ? "rewrite" : "in place");
    const std::string before = Audio(4000) + BytesOf(TagAround(TTagValue::AnsiText("old"), 2.0f));
    WriteAll(output, before);
    // The picture opened through |env|, so that its reads can fail.
    const auto tag_on = [&](FaultEnv& env) {
      TApeTag tag(&env);
      tag.SetValue("Cover Art (Front)", FileValue(picture, env));
      tag.SetVersionNumber(2);
      tag.TagAtStart = at_start;
      return tag;
    };
    FaultEnv probe;
    TApeTag tag = tag_on(probe);
    const std::size_t opened = probe.log().size();
    tag.WriteToFile(output);
    int failed = 0;
    for (std::size_t i = opened; i < probe.log().size(); ++i) {
      if (probe.log()[i].name != picture) continue;
      SCOPED_TRACE("operation " + std::to_string(i + 1) + ": " + FileOpName(probe.log()[i].op));
      WriteAll(output, before);
      FaultEnv env;
      TApeTag again = tag_on(env);
      env.FailAt(i + 1, Status::Platform(1117));
      EXPECT_THROW(again.WriteToFile(output), EInOutError);
      EXPECT_TRUE(ReadAll(output) == before);
      EXPECT_FALSE(test::FileExists(output + ".old"));
      ++failed;
    }
    EXPECT_GE(failed, 3);  // a seek and the reads of the copy
  }
}

TEST(ValuesLeftInTheirFile, ComeToStandardOutputInPiecesOfTheCopysBuffer) {
  TempDir dir;
  WriteAll(dir.File("cover.jpg"), Picture(1 << 20));
  TApeTag tag = TagAround(FileValue(dir.File("cover.jpg")), 2.0f);
  std::size_t largest = 0, pieces = 0;
  tag.WriteBytesTo([&](std::string_view piece) {
    largest = std::max(largest, piece.size());
    ++pieces;
  });
  EXPECT_LE(largest, Env::kCopyBufferSize);
  EXPECT_GE(pieces, (1u << 20) / Env::kCopyBufferSize);
}

TEST(MergedItems, KeepTheirKindsAndReadOnlyItemsStay) {
  TApeTag into;
  into.AddItem("Artist", TTagValue::AnsiText("Source artist"));
  into.AddItem("Locked", TTagValue::AnsiText("kept"));
  into.Items.back().ReadOnly = true;
  into.AddItem("Link", TTagValue::AnsiText("http://example.org/"));
  into.Items.back().Locator = true;
  TApeTag from;
  from.AddItem("New", StringToByteArray(std::string("a\0b", 3)));
  from.Items.back().ReadOnly = true;
  from.AddItem("LOCKED", TTagValue::AnsiText("replaced?"));
  from.AddItem("ARTIST", TTagValue::AnsiText("Encoder artist"));
  from.AddItem("Other link", TTagValue::AnsiText("file.cue"));
  from.Items.back().Locator = true;
  MergeItems(into, from);
  ASSERT_EQ(into.Count(), 5);
  EXPECT_EQ(into.Items[0].Key, "Artist");
  EXPECT_EQ(into.Items[0].Value, u"Encoder artist");
  EXPECT_EQ(into.Items[1].Value, u"kept");
  EXPECT_TRUE(into.Items[2].Locator);
  EXPECT_EQ(into.Items[3].Key, "New");
  EXPECT_TRUE(into.Items[3].Binary && into.Items[3].ReadOnly);
  EXPECT_EQ(into.Items[3].Bytes, std::string("a\0b", 3));
  EXPECT_TRUE(into.Items[4].Locator);
  EXPECT_EQ(into.Items[4].Value, u"file.cue");
}

}  // namespace
}  // namespace zorbant
