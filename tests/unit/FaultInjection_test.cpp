// Every file operation of the writer and the reader made to fail in turn, on
// real files: the failure reaches the caller with its own message, and what
// is left on disk is what the writer promises for that step:
//   - before the file is renamed aside: the file unchanged;
//   - after the rename: NAME.old holds the whole old content, and NAME, if it
//     was made, what was written into it so far;
//   - while the tag at the end is written: the old bytes up to its place,
//     then as much of the tag as was written, the rest not cut;
//   - a failed delete of NAME.old at the end counts as done.
// The reader never writes, and every file either opens is closed again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "apetag/ApeTag.h"
#include "tests/unit/FaultEnv.h"
#include "tests/unit/ScratchDir.h"

namespace zorbant {
namespace {

// A platform error number that means nothing, so that its message can only
// come from the injected failure.
constexpr int kInjected = 1117;
const char* const kInjectedMessage = "I/O error 1117";

TApeTag MakeTag(float version, bool at_start, const std::vector<std::pair<std::string, std::u16string>>& items) {
  TApeTag tag;
  for (const auto& [key, value] : items) tag.AddItem(key, TTagValue::Text(value));
  tag.SetVersionNumber(version);
  tag.TagAtStart = at_start;
  return tag;
}

TApeTag OnEnv(const TApeTag& tag, Env* env) {
  TApeTag copy(env);
  copy.Items = tag.Items;
  copy.Version = tag.Version;
  copy.TagAtStart = tag.TagAtStart;
  return copy;
}

std::string Bytes(TApeTag tag) { return tag.ToBytes(); }

const std::string kAudio = AudioBytes(5000);
const std::string kLeading = Bytes(MakeTag(2, true, {{"Artist", u"Old"}, {"Title", u"Leading tag"}}));
const std::string kShortEnd = Bytes(MakeTag(2, false, {{"Artist", u"Old"}}));
const std::string kLongEnd = Bytes(MakeTag(
    2, false, {{"Artist", u"Old artist"}, {"Comment", std::u16string(400, u'c')}, {"Title", u"Old title"}}));
const std::string kVersion1End = Bytes(MakeTag(1, false, {{"Artist", u"Old"}, {"Year", u"1990"}}));

struct WriteCase {
  const char* name;
  std::string leading, audio, trailing;  // the file before the write
  TApeTag tag;                           // what is written
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

std::vector<WriteCase> WriteCases() {
  const auto items = std::vector<std::pair<std::string, std::u16string>>{
      {"Artist", u"New"}, {"Title", u"Caf\u00E9"}, {"Year", u"2024"}};
  return {
      {"InPlaceAppend", "", kAudio, "", MakeTag(2, false, items)},
      {"InPlaceOverLongerTag", "", kAudio, kLongEnd, MakeTag(2, false, items)},
      {"InPlaceVersion1", "", kAudio, kVersion1End, MakeTag(1, false, items)},
      {"RewriteAddsTagAtStart", "", kAudio, kShortEnd, MakeTag(2, true, items)},
      {"RewriteReplacesTagAtStart", kLeading, kAudio, kLongEnd, MakeTag(2, true, items)},
      {"RewriteRemovesTagAtStart", kLeading, kAudio, kShortEnd, MakeTag(2, false, items)},
      {"RewriteVersion1RemovesTagAtStart", kLeading, kAudio, "", MakeTag(1, true, items)},
  };
}

// What one write does, worked out from the case: the file before (old), the
// file once the start is settled and before the tag at the end is written
// (settled), the place of that tag in it, and the file after (done).
struct Expected {
  std::string old, settled, tag, done;
  std::size_t place = 0;
  bool rewrite = false;
};

Expected Expect(const WriteCase& c) {
  Expected e;
  e.old = c.leading + c.audio + c.trailing;
  e.tag = Bytes(c.tag);
  const bool tag_at_start = c.tag.TagAtStart && VersionToBlock(c.tag.Version) >= 2000;
  const std::string start = tag_at_start ? e.tag : "";
  e.rewrite = tag_at_start || !c.leading.empty();
  e.settled = e.rewrite ? start + c.audio + c.trailing : e.old;
  e.place = (e.rewrite ? start.size() : 0) + c.audio.size();
  e.done = e.settled.substr(0, e.place) + e.tag;
  return e;
}

// |got| is |base| with the first m bytes of |tag| written at |place|, for
// some m, and not cut.
::testing::AssertionResult IsPartlyWritten(const std::string& got, const std::string& base, std::size_t place,
                                           const std::string& tag) {
  if (got.size() < base.size()) return ::testing::AssertionFailure() << "cut to " << got.size() << " bytes";
  if (got.compare(0, place, base, 0, place) != 0)
    return ::testing::AssertionFailure() << "bytes before the tag's place changed";
  std::size_t same = 0;  // how much of the tag stands at |place|
  while (same < tag.size() && place + same < got.size() && got[place + same] == tag[same]) ++same;
  if (got.size() > base.size()) {
    if (got.size() - place <= same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "grew by bytes that are not the tag";
  }
  std::size_t agree_from = got.size();  // got and base agree from here to the end
  while (agree_from > place && got[agree_from - 1] == base[agree_from - 1]) --agree_from;
  if (agree_from - place <= same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "bytes after the tag's place are neither tag nor old";
}

std::vector<std::pair<Status, bool>> FaultsFor(FileOp op) {
  std::vector<std::pair<Status, bool>> faults = {{Status::Error(kInjected), false}};
  if (op == FileOp::kWrite) faults.push_back({Status::Error(kDiskFull), true});  // a disk that fills up
  if (op == FileOp::kRename) faults.push_back({Status::AlreadyExists(EEXIST), false});
  return faults;
}

std::size_t IndexOf(const std::vector<FileOpRecord>& log, FileOp op) {
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].op == op) return i;
  return log.size();
}

void ExpectHandlesClosed(const FaultEnv& env) {
  EXPECT_EQ(env.open_handles(), 0);
  for (const FileOpRecord& r : env.log()) {
    EXPECT_EQ(r.open_handles, 0) << FileOpName(r.op) << " of " << r.name << " while it is open";
  }
}

class WriterFaults : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriterFaults, EveryStepLeavesWhatTheFailureRulesSay) {
  const WriteCase& c = GetParam();
  const Expected e = Expect(c);
  ScratchDir dir;
  const std::string name = dir / "song.mpc", old_name = name + ".old";

  // Without a fault: the result, and the operations to fail one by one.
  WriteWholeFile(name, e.old);
  FaultEnv probe;
  TApeTag clean = OnEnv(c.tag, &probe);
  clean.WriteToFile(name);
  ASSERT_EQ(ReadWholeFile(name), e.done);
  ASSERT_FALSE(FileExists(old_name));
  ExpectHandlesClosed(probe);
  const std::vector<FileOpRecord> trace = probe.log();
  const std::size_t rename_at = IndexOf(trace, FileOp::kRename);
  const std::size_t delete_at = IndexOf(trace, FileOp::kDelete);
  std::size_t tag_write_at = 0;
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i].op == FileOp::kWrite) tag_write_at = i;
  ASSERT_EQ(e.rewrite, rename_at < trace.size());

  for (std::size_t i = 0; i < trace.size(); ++i) {
    const FileOpRecord& op = trace[i];
    for (const auto& [status, short_write] : FaultsFor(op.op)) {
      SCOPED_TRACE("operation " + std::to_string(i + 1) + ": " + FileOpName(op.op) + " of " + op.name +
                   " failing with \"" + status.Message() + "\"" + (short_write ? " after half its bytes" : ""));
      WriteWholeFile(name, e.old);
      std::filesystem::remove(old_name);
      FaultEnv env;
      env.FailAt(i + 1, status, short_write);
      TApeTag tag = OnEnv(c.tag, &env);
      std::string failure;
      try {
        tag.WriteToFile(name);
      } catch (const EFailure& error) {
        failure = error.what();
      }
      ExpectHandlesClosed(env);
      ASSERT_GT(env.log().size(), i);
      ASSERT_EQ(env.log()[i].op, op.op);

      const bool closes_old = op.op == FileOp::kClose && op.name == old_name;
      if (i == delete_at || (closes_old && failure.empty())) {
        // Neither matters once the copy is back: the write is done.
        EXPECT_EQ(failure, "");
        EXPECT_EQ(ReadWholeFile(name), e.done);
        if (i == delete_at) {
          EXPECT_EQ(ReadWholeFile(old_name), e.old);
        } else {
          EXPECT_FALSE(FileExists(old_name));
        }
        continue;
      }
      if (status.IsAlreadyExists()) {
        EXPECT_THAT(failure, ::testing::HasSubstr(old_name));
      } else {
        EXPECT_EQ(failure, status.Message());
      }
      const bool before = e.rewrite ? i <= rename_at : i < tag_write_at;
      const bool aside = e.rewrite && i > rename_at && i < delete_at;
      if (before) {
        EXPECT_EQ(ReadWholeFile(name), e.old) << "the file changed before it was moved aside";
        EXPECT_FALSE(FileExists(old_name));
      } else if (aside) {
        ASSERT_TRUE(FileExists(old_name)) << "the old content is gone";
        EXPECT_EQ(ReadWholeFile(old_name), e.old);
        if (FileExists(name)) {
          const std::string got = ReadWholeFile(name);
          EXPECT_EQ(got, e.settled.substr(0, got.size())) << "the new file is not what was copied so far";
        }
      } else {
        EXPECT_FALSE(FileExists(old_name));
        // Whole and cut, when only the close failed.
        const std::string got = ReadWholeFile(name);
        if (got != e.done) {
          EXPECT_TRUE(IsPartlyWritten(got, e.settled, e.place, e.tag));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterFaults, ::testing::ValuesIn(WriteCases()),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

struct ReadCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

std::vector<ReadCase> ReadCases() {
  TApeTag big = MakeTag(2, false, {{"Artist", u"A"}, {"Title", u"T"}});
  // A value beyond the reader's buffer is read straight into its own memory.
  big.AddItem("Cover Art (Front)", StringToByteArray(std::string(100000, '\x89')));
  for (int i = 0; i < 50; ++i) big.AddItem("Key" + std::to_string(i), TTagValue::AnsiText("value"));
  return {
      {"NoTag", kAudio},
      {"ShorterThanABlock", kAudio.substr(0, 20)},
      {"Version2AtEnd", kAudio + Bytes(big)},
      {"Version1AtEnd", kAudio + kVersion1End},
      {"AtStartOnly", kLeading + kAudio},
      {"AtBothEnds", kLeading + kAudio + kLongEnd},
      {"BeforeAnId3v1Tag", kAudio + kLongEnd + "TAG" + std::string(125, ' ')},
  };
}

class ReaderFaults : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReaderFaults, EveryStepFailsWithItsMessageAndNothingIsWritten) {
  ScratchDir dir;
  const std::string name = dir / "source.ape";
  WriteWholeFile(name, GetParam().bytes);

  FaultEnv probe;
  TApeTag clean(&probe);
  clean.ReadFromFile(name);
  const std::vector<FileOpRecord> trace = probe.log();

  for (std::size_t i = 0; i <= trace.size(); ++i) {  // i == trace.size(): no fault
    SCOPED_TRACE(i < trace.size() ? "operation " + std::to_string(i + 1) + ": " + FileOpName(trace[i].op)
                                  : std::string("no fault"));
    FaultEnv env;
    env.FailAt(i + 1, Status::Error(kInjected));
    TApeTag tag(&env);
    std::string failure;
    try {
      tag.ReadFromFile(name);
    } catch (const EFailure& error) {
      failure = error.what();
    }
    for (const FileOpRecord& r : env.log()) {
      EXPECT_THAT(r.op, ::testing::AnyOf(FileOp::kOpenExisting, FileOp::kSize, FileOp::kPosition, FileOp::kSeek,
                                         FileOp::kRead, FileOp::kClose))
          << "the reader " << FileOpName(r.op) << "s";
    }
    ExpectHandlesClosed(env);
    EXPECT_EQ(ReadWholeFile(name), GetParam().bytes);

    // Closing a file that was only read loses nothing: that failure may go
    // unreported, and then the tag is whole.
    const bool last_close = i + 1 == trace.size() && trace[i].op == FileOp::kClose;
    if (i == trace.size() || (last_close && failure.empty())) {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(tag.Exists, clean.Exists);
      ASSERT_EQ(tag.Count(), clean.Count());
      for (std::int32_t k = 0; k < tag.Count(); ++k) {
        EXPECT_EQ(tag.Items[k].Key, clean.Items[k].Key);
        EXPECT_EQ(tag.Items[k].Value, clean.Items[k].Value);
        EXPECT_EQ(tag.Items[k].Bytes, clean.Items[k].Bytes);
      }
    } else {
      EXPECT_EQ(failure, kInjectedMessage);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderFaults, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zorbant
