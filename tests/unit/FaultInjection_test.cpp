// Every file operation of the writer and the reader made to fail in turn, on
// real files, and a disk that fills up at every byte the writer writes: the
// failure reaches the caller with its own message, and the file holds exactly
// its bytes from before the write, whatever step failed.  Only the deletion of
// NAME.old once the new file is on disk may fail unreported: the write is
// done then, and the copy stays.  The reader never writes, and every file
// either opens is closed again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "apetag/ApeTag.h"
#include "apetag/FileValue.h"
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

// A tag whose cover stays in its file until it is written: the copy from
// there is one more step that can fail.
TApeTag WithCoverFromFile(TApeTag tag) {
  static const ScratchDir dir;
  const std::string picture = dir / "front.jpg";
  WriteWholeFile(picture, AudioBytes(3000, 7));
  tag.SetValue("Cover Art (Front)", BinaryValueOfFile(picture, 1 << 20, *Env::Default()).value);
  return tag;
}

std::vector<WriteCase> WriteCases() {
  const auto items = std::vector<std::pair<std::string, std::u16string>>{
      {"Artist", u"New"}, {"Title", u"Caf\u00E9"}, {"Year", u"2024"}};
  return {
      {"InPlaceCoverFromFile", "", kAudio, kLongEnd, WithCoverFromFile(MakeTag(2, false, items))},
      {"RewriteCoverFromFile", kLeading, kAudio, kShortEnd, WithCoverFromFile(MakeTag(2, true, items))},
      {"InPlaceAppend", "", kAudio, "", MakeTag(2, false, items)},
      {"InPlaceOverLongerTag", "", kAudio, kLongEnd, MakeTag(2, false, items)},
      {"InPlaceVersion1", "", kAudio, kVersion1End, MakeTag(1, false, items)},
      {"RewriteAddsTagAtStart", "", kAudio, kShortEnd, MakeTag(2, true, items)},
      {"RewriteReplacesTagAtStart", kLeading, kAudio, kLongEnd, MakeTag(2, true, items)},
      {"RewriteRemovesTagAtStart", kLeading, kAudio, kShortEnd, MakeTag(2, false, items)},
      {"RewriteVersion1RemovesTagAtStart", kLeading, kAudio, "", MakeTag(1, true, items)},
  };
}

// What one write does, worked out from the case: the file before (old) and
// after (done).
struct Expected {
  std::string old, done;
  bool rewrite = false;
};

Expected Expect(const WriteCase& c) {
  Expected e;
  e.old = c.leading + c.audio + c.trailing;
  const std::string tag = Bytes(c.tag);
  const bool tag_at_start = c.tag.TagAtStart && VersionToBlock(c.tag.Version) >= 2000;
  e.rewrite = tag_at_start || !c.leading.empty();
  e.done = (tag_at_start ? tag : "") + c.audio + tag;
  return e;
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

// Runs the case's write on |env|; gives the failure's message, empty when
// there was none.
std::string WriteOn(FaultEnv& env, const WriteCase& c, const std::string& name) {
  TApeTag tag = OnEnv(c.tag, &env);
  try {
    tag.WriteToFile(name);
  } catch (const EFailure& error) {
    return error.what();
  }
  return "";
}

// Fails every operation of the case's write in turn, each kind of fault
// that operation can meet.  With |kernel_copy| the real Env copies in the
// kernel where it would.
void FailEveryStepInTurn(const WriteCase& c, bool kernel_copy) {
  const Expected e = Expect(c);
  ScratchDir dir;
  const std::string name = dir / "song.mpc", old_name = name + ".old";

  // Without a fault: the result, and the operations to fail one by one.
  WriteWholeFile(name, e.old);
  FaultEnv probe;
  if (kernel_copy) probe.PassKernelCopyOn();
  ASSERT_EQ(WriteOn(probe, c, name), "");
  ASSERT_TRUE(ReadWholeFile(name) == e.done) << "the file is not what the write makes";
  ASSERT_FALSE(FileExists(old_name));
  ExpectHandlesClosed(probe);
  const std::vector<FileOpRecord> trace = probe.log();
  const std::size_t delete_at = IndexOf(trace, FileOp::kDelete);
  ASSERT_EQ(e.rewrite, IndexOf(trace, FileOp::kRename) < trace.size());

  for (std::size_t i = 0; i < trace.size(); ++i) {
    const FileOpRecord& op = trace[i];
    for (const auto& [status, short_write] : FaultsFor(op.op)) {
      SCOPED_TRACE("operation " + std::to_string(i + 1) + ": " + FileOpName(op.op) + " of " + op.name +
                   " failing with \"" + status.Message() + "\"" + (short_write ? " after half its bytes" : ""));
      WriteWholeFile(name, e.old);
      std::filesystem::remove(old_name);
      FaultEnv env;
      if (kernel_copy) env.PassKernelCopyOn();
      env.FailAt(i + 1, status, short_write);
      const std::string failure = WriteOn(env, c, name);
      ExpectHandlesClosed(env);
      ASSERT_GT(env.log().size(), i);
      ASSERT_EQ(env.log()[i].op, op.op);

      if (i == delete_at) {
        // The new file is on disk: the write is done, and the copy stays.
        EXPECT_EQ(failure, "");
        EXPECT_TRUE(ReadWholeFile(name) == e.done);
        EXPECT_TRUE(ReadWholeFile(old_name) == e.old);
        continue;
      }
      if (status.IsAlreadyExists()) {
        EXPECT_THAT(failure, ::testing::HasSubstr(old_name));
      } else {
        EXPECT_EQ(failure, status.Message());
      }
      EXPECT_TRUE(ReadWholeFile(name) == e.old) << "the file is not what it was";
      EXPECT_FALSE(FileExists(old_name));
    }
  }
}

TEST_P(WriterFaults, EveryStepFailingLeavesTheFileAsItWas) { FailEveryStepInTurn(GetParam(), false); }

// The disk has room for k more bytes, for every k short of the room the write
// needs at which a byte of a new tag would go (and every 61st of the copy
// between); with the room it needs, the write is done.
TEST_P(WriterFaults, AFullDiskAtEveryByteLeavesTheFileAsItWas) {
  const WriteCase& c = GetParam();
  const Expected e = Expect(c);
  ScratchDir dir;
  const std::string name = dir / "song.mpc", old_name = name + ".old";
  const std::size_t tag = Bytes(c.tag).size();
  // A rewrite makes a whole new file; a write in place only grows one.
  const std::size_t needed = e.rewrite ? e.done.size() : std::max(e.done.size(), e.old.size()) - e.old.size();
  for (std::size_t k = 0; k <= needed; ++k) {
    if (k > tag + 64 && k + tag + 64 < needed && k % 61 != 0) continue;
    SCOPED_TRACE("room for " + std::to_string(k) + " bytes of " + std::to_string(needed));
    WriteWholeFile(name, e.old);
    FaultEnv env;
    env.DiskFullAfter(k);
    EXPECT_EQ(WriteOn(env, c, name), k < needed ? "Disk full" : "");
    ExpectHandlesClosed(env);
    ASSERT_TRUE(ReadWholeFile(name) == (k < needed ? e.old : e.done)) << "the file is not what it should be";
    ASSERT_FALSE(FileExists(old_name));
  }
}

// A failure in a file whose tag the writer would not take says so: the
// message as it stands, then the system's reason if there is one, then what
// is damaged.
TEST(WriterFaultsOnADamagedTag, NameTheDamage) {
  ScratchDir dir;
  const std::string name = dir / "song.mpc";
  TApeTagHeader footer;
  footer.Version = 2000;
  footer.TagSize = 60000;  // into the audio
  footer.ItemCount = 1;
  const std::string old = AudioBytes(70000) + EncodeBlock(footer);
  WriteWholeFile(name, old);
  FaultEnv probe;
  TApeTag clean = OnEnv(MakeTag(2, false, {{"Artist", u"New"}}), &probe);
  clean.WriteToFile(name);
  std::size_t write_at = 0;
  for (std::size_t i = 0; i < probe.log().size() && write_at == 0; ++i)
    if (probe.log()[i].op == FileOp::kWrite) write_at = i + 1;
  const struct {
    Status fault;
    const char* message;
    const char* detail;
  } faults[] = {
      {Status::Error(kDiskFull), "Disk full", "its APE tag is damaged: item 1 runs past the tag"},
      {Status::Platform(5, "Input/output error"), "I/O error 5",
       "Input/output error; its APE tag is damaged: item 1 runs past the tag"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.message);
    WriteWholeFile(name, old);
    FaultEnv env;
    env.FailAt(write_at, f.fault);
    TApeTag tag = OnEnv(MakeTag(2, false, {{"Artist", u"New"}}), &env);
    try {
      tag.WriteToFile(name);
      ADD_FAILURE() << "no failure";
    } catch (const EFailure& error) {
      EXPECT_EQ(error.BareMessage(), f.message);
      EXPECT_EQ(error.Detail(), f.detail);
    }
    EXPECT_TRUE(ReadWholeFile(name) == old);
  }
}

// The system's reason for a failure and the damage of the file's tag both
// show, the reason first, at every step after the damage is known.
TEST(ReaderFaultsOnADamagedTag, GiveTheSystemsReasonAndTheDamage) {
  ScratchDir dir;
  // A value beyond the reader's buffer is read after the damage behind it
  // is known.
  const std::string source = dir / "source.ape";
  TApeTag big = MakeTag(2, false, {{"Artist", u"A"}});
  big.AddItem("Cover Art (Front)", StringToByteArray(std::string(100000, '\x89')));
  big.AddItem("Last", TTagValue::AnsiText("value"));
  std::string damaged = kAudio + Bytes(big);
  damaged[damaged.rfind(std::string("Last\0value", 10)) - 8 + 1] = '\x7F';  // its value runs past the tag
  WriteWholeFile(source, damaged);
  FaultEnv probe;
  TApeTag clean(&probe);
  clean.ReadFromFile(source);
  ASSERT_FALSE(clean.Damage.empty());
  int with_damage = 0;
  for (std::size_t i = 0; i < probe.log().size(); ++i) {
    SCOPED_TRACE("operation " + std::to_string(i + 1) + ": " + FileOpName(probe.log()[i].op));
    FaultEnv env;
    env.FailAt(i + 1, Status::Platform(5, "Input/output error"));
    TApeTag tag(&env);
    try {
      tag.ReadFromFile(source);
    } catch (const EFailure& error) {
      EXPECT_EQ(error.BareMessage(), "I/O error 5");
      if (error.Detail() != "Input/output error") {
        EXPECT_EQ(error.Detail(), "Input/output error; its APE tag is damaged: " + clean.Damage);
        ++with_damage;
      }
    }
  }
  EXPECT_GT(with_damage, 0) << "no step fails once the damage is known";
}

// When even putting the old file back fails, the failure says where the old
// content is, and it is there.
TEST(WriterFaultsTwice, ARewriteThatCannotPutTheFileBackSaysWhereItIs) {
  ScratchDir dir;
  const std::string name = dir / "song.mpc", old_name = name + ".old";
  const std::string old = kLeading + kAudio;
  const TApeTag tag = MakeTag(2, false, {{"Artist", u"New"}});
  const auto first = [](const std::vector<FileOpRecord>& log, FileOp op, const std::string& file, std::size_t from) {
    for (std::size_t i = from; i < log.size(); ++i)
      if (log[i].op == op && log[i].name == file) return i + 1;
    return std::size_t{0};
  };
  // The first write into the new file fails; then the deletion of that file
  // fails too, so the old one cannot take its name back.
  WriteWholeFile(name, old);
  FaultEnv once;
  std::size_t write_at = 0;
  {
    FaultEnv probe;
    TApeTag clean = OnEnv(tag, &probe);
    clean.WriteToFile(name);
    write_at = first(probe.log(), FileOp::kWrite, name, 0);
    ASSERT_GT(write_at, 0u);
  }
  WriteWholeFile(name, old);
  once.FailAt(write_at, Status::Error(kInjected));
  TApeTag first_try = OnEnv(tag, &once);
  EXPECT_THROW(first_try.WriteToFile(name), EInOutError);
  const std::size_t delete_at = first(once.log(), FileOp::kDelete, name, write_at);
  ASSERT_GT(delete_at, 0u);

  WriteWholeFile(name, old);
  FaultEnv twice;
  twice.FailAt(write_at, Status::Error(kInjected));
  twice.AlsoFailAt(delete_at);
  TApeTag second_try = OnEnv(tag, &twice);
  try {
    second_try.WriteToFile(name);
    ADD_FAILURE() << "no failure";
  } catch (const EFailure& error) {
    EXPECT_EQ(error.BareMessage(), kInjectedMessage);
    EXPECT_EQ(error.Detail(), "its old content is in " + old_name);
  }
  EXPECT_EQ(ReadWholeFile(old_name), old);
  ExpectHandlesClosed(twice);
}

// The rewrite's copy on a file system that refuses the kernel's copy, so
// that every byte goes through the buffer, and on one that makes it where it
// pays (offsets that agree within a page): with audio around and past the
// buffer, at offsets that agree, differ, or differ by a few bytes (where the
// buffer holds its bytes further into its span), the new file holds every
// audio byte, and every step of the copy failing leaves the file as it was.
class RewriteCopy : public ::testing::TestWithParam<bool> {};

TEST_P(RewriteCopy, KeepsEveryAudioByteAndFailsWithoutALoss) {
  const bool kernel_copy = GetParam();
  const std::vector<std::pair<std::string, std::u16string>> items{{"Artist", u"New"},
                                                                   {"Title", std::u16string(100, u't')}};
  const std::string same = Bytes(MakeTag(2, true, items));
  // Tags at the start a page longer than the new one, and 21 bytes shorter:
  // in the new file the bytes stand a few bytes further into their page.
  const std::size_t base = Bytes(MakeTag(2, true, {{"Artist", u"Old"}, {"Comment", u"c"}})).size();
  const auto old_tag = [&](std::size_t size) {
    return Bytes(MakeTag(2, true, {{"Artist", u"Old"}, {"Comment", std::u16string(1 + size - base, u'c')}}));
  };
  const std::string page_longer = old_tag(same.size() + 4096), a_little_shorter = old_tag(same.size() - 21);
  ASSERT_EQ(page_longer.size(), same.size() + 4096);
  ASSERT_EQ(a_little_shorter.size(), same.size() - 21);
  const struct {
    const char* name;
    std::string leading;
    bool tag_at_start, offsets_agree;
  } layouts[] = {
      {"the tag at the start goes to the end", kLeading, false, false},
      {"the same tag at the start again", same, true, true},
      {"a tag a page longer at the start", page_longer, true, true},
      {"a tag 21 bytes shorter at the start", a_little_shorter, true, false},
  };
  const std::size_t buffer = Env::kCopyBufferSize;
  for (const auto& layout : layouts) {
    for (const std::size_t audio : {std::size_t{1}, buffer - 1, buffer + 1, 3 * buffer + 4097}) {
      SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(audio) + " bytes of audio");
      const WriteCase c{layout.name, layout.leading, AudioBytes(audio, 7), kShortEnd,
                        MakeTag(2, layout.tag_at_start, items)};
      if (audio < 3 * buffer) {
        const Expected e = Expect(c);
        ScratchDir dir;
        const std::string name = dir / "song.mpc";
        WriteWholeFile(name, e.old);
        FaultEnv env;
        if (kernel_copy) env.PassKernelCopyOn();
        ASSERT_EQ(WriteOn(env, c, name), "");
        ASSERT_TRUE(ReadWholeFile(name) == e.done) << "the file is not what the write makes";
        ASSERT_FALSE(FileExists(name + ".old"));
        if (!layout.offsets_agree) {
          EXPECT_EQ(env.kernel_copies(), 0) << "offsets that differ within a page";
        }
#ifdef __linux__
        // The file systems that the tests run on copy in the kernel.
        if (kernel_copy && layout.offsets_agree) {
          EXPECT_GT(env.kernel_copies(), 0) << "offsets that agree";
        }
#endif
      } else {
        FailEveryStepInTurn(c, kernel_copy);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(KernelCopy, RewriteCopy, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Made" : "Refused";
                         });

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
