// The old file of a re-rip, moved aside while the encoder runs: whichever
// of its renames and deletes fails, its bytes are under its own name or its
// aside name, never gone.
#include <gtest/gtest.h>

#include "FaultEnv.h"
#include "ScratchDir.h"
#include "app/OutputAside.h"

namespace zorbant {
namespace {

const std::string kOld = "old rip", kNew = "new encode";

// What the run does with the aside: put back after a failure, or let go.
enum class End { kRestore, kDiscard };

TEST(OutputAside, TheOldFileIsNeverLostWhateverFails) {
  for (const End end : {End::kRestore, End::kDiscard}) {
    for (std::size_t k = 0;; ++k) {
      SCOPED_TRACE((end == End::kRestore ? "restore, failing operation " : "discard, failing operation ") +
                   std::to_string(k));
      ScratchDir dir;
      const std::string out = dir / "out.mpc", aside = AsideName(out, 1);
      WriteWholeFile(out, kOld);
      FaultEnv env;
      env.FailAt(k, Status::Error(kAccessDenied));
      {
        TOutputAside moved(env, out);
        EXPECT_TRUE(moved.Existed());
        if (moved.Moved()) WriteWholeFile(out, kNew);  // the encoder
        end == End::kRestore ? moved.Restore() : moved.Discard();
      }
      const bool old_kept = ReadWholeFile(out) == kOld || ReadWholeFile(aside) == kOld;
      if (end == End::kRestore || k == 1) {
        EXPECT_TRUE(old_kept);  // k 1: never moved, so never replaced
      } else {
        EXPECT_EQ(ReadWholeFile(out), kNew);
      }
      if (k == 0) {
        // Nothing failed: the aside is gone either way.
        EXPECT_FALSE(FileExists(aside));
        EXPECT_EQ(ReadWholeFile(out), end == End::kRestore ? kOld : kNew);
        if (end == End::kDiscard) {
          // The new file is on disk before the old one goes.
          std::vector<FileOp> ops;
          for (const FileOpRecord& record : env.log()) ops.push_back(record.op);
          EXPECT_EQ(ops, std::vector<FileOp>({FileOp::kRename, FileOp::kOpenExisting, FileOp::kSync, FileOp::kClose,
                                              FileOp::kDelete}));
        }
      }
      if (k > env.log().size()) break;
    }
  }
}

// Asides that earlier runs left are kept; the next free name is taken, and
// with none free the file stays where it is.
TEST(OutputAside, EarlierAsidesAreNeverOverwritten) {
  ScratchDir dir;
  const std::string out = dir / "out.mpc";
  for (const int taken : {1, 4, 9}) {
    SCOPED_TRACE(taken);
    WriteWholeFile(out, kOld);
    for (int n = 1; n <= taken; ++n) WriteWholeFile(AsideName(out, n), "earlier " + std::to_string(n));
    {
      TOutputAside moved(*Env::Default(), out);
      EXPECT_EQ(moved.Moved(), taken < 9);
      if (taken < 9) {
        EXPECT_EQ(ReadWholeFile(AsideName(out, taken + 1)), kOld);
      }
      moved.Restore();
    }
    EXPECT_EQ(ReadWholeFile(out), kOld);
    for (int n = 1; n <= taken; ++n) EXPECT_EQ(ReadWholeFile(AsideName(out, n)), "earlier " + std::to_string(n));
    EXPECT_FALSE(FileExists(AsideName(out, taken + 1)));
  }
  EXPECT_EQ(AsideName("out.mpc", 1), "out.mpc.zorbant-old");
  EXPECT_EQ(AsideName("out.mpc", 2), "out.mpc.zorbant-old-2");
}

TEST(OutputAside, NoFileNothingMoved) {
  ScratchDir dir;
  FaultEnv env;
  TOutputAside moved(env, dir / "out.mpc");
  EXPECT_FALSE(moved.Existed());
  EXPECT_FALSE(moved.Moved());
  EXPECT_TRUE(env.log().empty()) << "a new output costs no file operation";
}

}  // namespace
}  // namespace zorbant
