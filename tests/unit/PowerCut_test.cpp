// Power cuts during a rewrite, modelled as SQLite's crash tests model them:
// files live in memory, and what was written to a file since its last sync
// is volatile.  The power goes before each operation of the write in turn;
// the disk then keeps the synced bytes and of the volatile ones all, none,
// or a part.  Creating, renaming and deleting a file are on disk at once and
// in order, as a journaling file system keeps names.  After every cut the
// whole old audio is in the file or in its copy NAME.old.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "apetag/ApeTag.h"
#include "tests/unit/ScratchDir.h"

namespace zorbant {
namespace {

// Thrown by Step() in place of the operation the power fails on. It unwinds out of WriteToFile to
// the test, which then looks at what the environment's disks hold.
struct PowerGone {};

// One file's bytes: what is on disk for sure, and the writes and cuts made
// since the last sync, in order.
struct Disk {
  // One unsynced operation. A write uses |offset| and |bytes|; a cut leaves |bytes| empty and
  // makes |offset| the new length.
  struct Change {
    std::int64_t offset;
    std::string bytes;     // a write
    bool truncate = false;  // else a cut of the file at |offset|
  };
  std::string synced;
  // Order matters: later changes may overlap earlier ones, so they are replayed from first to
  // last.
  std::vector<Change> volatile_changes;

  // Both kinds of change can lengthen the file, and the gap is filled with zeros: 4 bytes written
  // at offset 10 of a 6-byte file give 14 bytes, with zeros at 6 to 9.
  static void Apply(std::string& bytes, const Change& change) {
    if (change.truncate) {
      bytes.resize(static_cast<std::size_t>(change.offset), '\0');
      return;
    }
    const std::size_t end = static_cast<std::size_t>(change.offset) + change.bytes.size();
    if (bytes.size() < end) bytes.resize(end, '\0');
    std::memcpy(bytes.data() + change.offset, change.bytes.data(), change.bytes.size());
  }
  // The file as the running program sees it, unsynced changes included. It is built anew on each
  // call, so nothing is folded into |synced| before a sync.
  std::string Current() const {
    std::string bytes = synced;
    for (const Change& change : volatile_changes) Apply(bytes, change);
    return bytes;
  }
};

// What becomes of the volatile bytes when the power goes.
enum class Loss { kAll, kNone, kLaterHalf, kRandomSectors };
const char* LossName(Loss loss) {
  switch (loss) {
    case Loss::kAll: return "all volatile bytes lost";
    case Loss::kNone: return "none lost";
    case Loss::kLaterHalf: return "the later half lost";
    case Loss::kRandomSectors: return "random sectors lost";
  }
  return "?";
}

// Builds the surviving bytes from the synced ones, replaying the volatile changes that |loss| lets
// through. The disk itself is not altered, so one state can be tried against several losses.
std::string AfterThePowerCut(const Disk& disk, Loss loss, std::mt19937& random) {
  std::string bytes = disk.synced;
  const std::size_t n = disk.volatile_changes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Disk::Change& change = disk.volatile_changes[i];
    switch (loss) {
      case Loss::kAll:
        return bytes;
      case Loss::kNone:
        Disk::Apply(bytes, change);
        break;
      case Loss::kLaterHalf:
        // The first half of the changes survives. Of 4 changes, 0 and 1 are kept, 2 is torn and 3
        // is lost; of 5, changes 0 to 2 are kept whole and none is torn. A single change is
        // therefore kept.
        if (2 * i < n) {
          Disk::Apply(bytes, change);
        } else if (2 * i == n && !change.truncate) {  // one write torn in two
          Disk::Apply(bytes, {change.offset, change.bytes.substr(0, change.bytes.size() / 2)});
        }
        break;
      case Loss::kRandomSectors: {
        if (change.truncate) {
          // A cut has no sectors to split, so it survives whole or not at all.
          if (random() % 2) Disk::Apply(bytes, change);
          break;
        }
        constexpr std::int64_t kSector = 512;
        std::int64_t at = change.offset;
        const std::int64_t end = change.offset + static_cast<std::int64_t>(change.bytes.size());
        while (at < end) {
          // Pieces end at sector boundaries of the file, not of the write. A write of 1000 bytes
          // at offset 700 splits into 700 to 1024, 1024 to 1536 and 1536 to 1700, and each piece
          // survives or not on its own draw.
          const std::int64_t next = std::min(end, (at / kSector + 1) * kSector);
          if (random() % 2) {
            Disk::Apply(bytes, {at, change.bytes.substr(static_cast<std::size_t>(at - change.offset),
                                                        static_cast<std::size_t>(next - at))});
          }
          at = next;
        }
        break;
      }
    }
  }
  return bytes;
}

// An Env whose files are Disk objects in a map. Names and contents are kept apart: handles share
// the Disk, so an open file goes on working on its bytes after its name is renamed or deleted.
class PowerCutEnv final : public Env {
 public:
  // The power goes right before operation |k| (from 1); 0: never.
  explicit PowerCutEnv(std::size_t k) : cut_at_(k) {}

  // Sets up a file as already synced, without counting an operation.
  void Put(const std::string& name, const std::string& bytes) {
    files_[name] = std::make_shared<Disk>();
    files_[name]->synced = bytes;
  }
  const std::map<std::string, std::shared_ptr<Disk>>& files() const { return files_; }
  std::size_t steps() const { return steps_; }

  // The access mode is ignored, so a handle opened for reading could also write.
  Status OpenExisting(const std::string& name, FileAccess, std::unique_ptr<File>* file) override {
    Step();
    const auto it = files_.find(name);
    if (it == files_.end()) return Status::Error(kFileNotFound);
    *file = std::make_unique<CutFile>(this, it->second);
    return Status::OK();
  }
  Status Create(const std::string& name, std::unique_ptr<File>* file) override {
    Step();
    auto& disk = files_[name];
    // An existing name gets a fresh, empty Disk rather than a truncated one. The name is there at
    // once, so a cut before the first sync can leave an empty file under it.
    disk = std::make_shared<Disk>();
    *file = std::make_unique<CutFile>(this, disk);
    return Status::OK();
  }
  Status Rename(const std::string& from, const std::string& to) override {
    Step();
    if (files_.count(from) == 0) return Status::Error(kFileNotFound);
    // A rename never replaces a file, so the code under test has to free the target name first.
    if (files_.count(to) != 0) return Status::AlreadyExists(17);
    // The Disk moves with its unsynced changes: renaming a file does not make its contents
    // durable.
    files_[to] = files_[from];
    files_.erase(from);
    return Status::OK();
  }
  Status Delete(const std::string& name) override {
    Step();
    return files_.erase(name) != 0 ? Status::OK() : Status::Error(kFileNotFound);
  }
  Status CopyAttributes(const std::string&, const std::string&) override {
    Step();
    return Status::OK();
  }
  // Exists() and the code page conversions do not call Step(), so no cut falls on them.
  bool Exists(const std::string& name) override { return files_.count(name) != 0; }
  std::u16string CodePageToWide(std::string_view text) override { return Default()->CodePageToWide(text); }
  std::string WideToCodePage(std::u16string_view text) override { return Default()->WideToCodePage(text); }

 private:
  // A handle with its own position on a shared Disk. It keeps a plain pointer to the environment,
  // which must outlive it.
  class CutFile final : public File {
   public:
    CutFile(PowerCutEnv* env, std::shared_ptr<Disk> disk) : env_(env), disk_(std::move(disk)) {}
    Status Size(std::int64_t* size) override {
      env_->Step();
      *size = static_cast<std::int64_t>(disk_->Current().size());
      return Status::OK();
    }
    Status Position(std::int64_t* position) override {
      env_->Step();
      *position = position_;
      return Status::OK();
    }
    Status Seek(std::int64_t position) override {
      env_->Step();
      // A negative position is refused and the old one kept. A position past the end is accepted,
      // and a write there leaves a gap of zeros.
      if (position < 0) return Status::Platform(22);
      position_ = position;
      return Status::OK();
    }
    Status Read(void* buffer, std::size_t n, std::size_t* bytes_read) override {
      env_->Step();
      const std::string bytes = disk_->Current();
      // At or past the end the start is clamped to the file's size, so the read succeeds with 0
      // bytes.
      const std::size_t from = std::min(bytes.size(), static_cast<std::size_t>(position_));
      *bytes_read = std::min(n, bytes.size() - from);
      std::memcpy(buffer, bytes.data() + from, *bytes_read);
      position_ += static_cast<std::int64_t>(*bytes_read);
      return Status::OK();
    }
    Status Write(const void* data, std::size_t n) override {
      env_->Step();
      disk_->volatile_changes.push_back({position_, std::string(static_cast<const char*>(data), n)});
      position_ += static_cast<std::int64_t>(n);
      return Status::OK();
    }
    Status Truncate() override {
      env_->Step();
      disk_->volatile_changes.push_back({position_, std::string(), true});
      return Status::OK();
    }
    Status Sync() override {
      env_->Step();
      // Folds in every change made to this Disk through any handle; from here on no loss can touch
      // them.
      disk_->synced = disk_->Current();
      disk_->volatile_changes.clear();
      return Status::OK();
    }
    // Closing does not sync, so what was written stays volatile afterwards.
    Status Close() override {
      env_->Step();
      return Status::OK();
    }

   private:
    PowerCutEnv* env_;
    std::shared_ptr<Disk> disk_;
    std::int64_t position_ = 0;
  };

  // Runs before an operation has any effect, so the operation the power fails on is not done at
  // all. The count equals |cut_at_| only once, so calls made while the exception unwinds do not
  // throw again. Counting starts at 1, which is why 0 never cuts.
  void Step() {
    if (++steps_ == cut_at_) throw PowerGone();
  }

  std::size_t cut_at_;
  std::size_t steps_ = 0;
  std::map<std::string, std::shared_ptr<Disk>> files_;
};

// The 300-byte title makes this tag larger than the one from OldTag(), so replacing a tag at the
// start has to move the audio.
TApeTag TagFor(Env* env, bool at_start) {
  TApeTag tag(env);
  tag.SetValue("Artist", TTagValue::AnsiText("New artist"));
  tag.SetValue("Title", TTagValue::AnsiText(std::string(300, 't')));
  tag.SetVersionNumber(2);
  tag.TagAtStart = at_start;
  return tag;
}

// Only encodes a tag in memory, so the default environment serves and no steps are counted.
std::string OldTag() {
  TApeTag tag(Env::Default());
  tag.SetValue("Artist", TTagValue::AnsiText("Old"));
  tag.SetVersionNumber(2);
  return tag.ToBytes();
}

struct RewriteCase {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  bool leading, trailing;  // tags the file has before the write
  bool at_start;           // where the new tag goes
};

// googletest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.name; }

class PowerCut : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(PowerCut, LeavesTheAudioWholeInTheFileOrItsCopy) {
  const RewriteCase& c = GetParam();
  const std::string name = "song.mpc", old_name = "song.mpc.old";
  const std::string audio = AudioBytes(5000);
  const std::string before = (c.leading ? OldTag() : "") + audio + (c.trailing ? OldTag() : "");

  // A run without a cut counts the operations and shows that a finished write removes its copy.
  // The runs below repeat the same write on the same bytes, so operation k is the same one in
  // each.
  PowerCutEnv whole(0);
  whole.Put(name, before);
  TApeTag tag = TagFor(&whole, c.at_start);
  tag.WriteToFile(name);
  ASSERT_EQ(whole.files().count(old_name), 0u);
  ASSERT_TRUE(AudioWhole(whole.files().at(name)->Current(), audio));
  const std::size_t steps = whole.steps();

  // A fixed seed makes a failure repeatable. The generator runs on through all cuts, so the two
  // kRandomSectors entries below draw different sectors.
  std::mt19937 random(7);
  // In the last round the write finishes, and the losses then strike whatever it left unsynced.
  for (std::size_t k = 1; k <= steps + 1; ++k) {  // steps + 1: right after the write
    PowerCutEnv env(k);
    env.Put(name, before);
    TApeTag cut = TagFor(&env, c.at_start);
    try {
      cut.WriteToFile(name);
    } catch (const PowerGone&) {
    }
    for (Loss loss : {Loss::kAll, Loss::kNone, Loss::kLaterHalf, Loss::kRandomSectors, Loss::kRandomSectors}) {
      SCOPED_TRACE("power cut before operation " + std::to_string(k) + " of " + std::to_string(steps) + ", " +
                   LossName(loss));
      const auto& files = env.files();
      // A copy that exists must hold the whole old file under every loss, so it has to be synced
      // before it gets this name. The file itself may then be in any state.
      if (files.count(old_name) != 0) {
        EXPECT_EQ(AfterThePowerCut(*files.at(old_name), loss, random), before) << "the copy is not whole";
        continue;
      }
      ASSERT_EQ(files.count(name), 1u) << "neither the file nor its copy is there";
      // Only the audio is compared, at the place the leading block's size gives; a leading block
      // that survives with a wrong size fails here too.
      EXPECT_TRUE(AudioWhole(AfterThePowerCut(*files.at(name), loss, random), audio))
          << "the audio in the file is not whole, and there is no copy";
    }
  }
}

// Each case has a tag at the start before the write, after it or both, and the audio's offset
// changes in all four.
INSTANTIATE_TEST_SUITE_P(Rewrites, PowerCut,
                         ::testing::Values(RewriteCase{"AddsTagAtStart", false, true, true},
                                           RewriteCase{"ReplacesTagAtStart", true, true, true},
                                           RewriteCase{"RemovesTagAtStart", true, false, false},
                                           RewriteCase{"RemovesTagAtStartKeepsTheOneAtTheEnd", true, true, false}),
                         [](const ::testing::TestParamInfo<RewriteCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zorbant
