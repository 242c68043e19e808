// The old file of a re-rip, moved aside while the encoder runs: whichever
// of its renames and deletes fails, its bytes are under its own name or its
// aside name, never gone.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "FaultEnv.h"
#include "ScratchDir.h"
#include "app/OutputAside.h"
#include "platform/Failure.h"

namespace zorbant {
namespace {

const std::string kOld = "old rip", kNew = "new encode";

// What the run does with the aside: put back after a failure, or let go.
enum class End { kRestore, kDiscard };

void Discard(TOutputAside& aside) {
  if (aside.SyncNew()) aside.DropOld();
}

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
        // Not certain to be the output: a failed move lets the run go on.
        TOutputAside moved(env, out, false);
        EXPECT_TRUE(moved.Existed());
        if (moved.Moved()) WriteWholeFile(out, kNew);  // the encoder
        end == End::kRestore ? static_cast<void>(moved.Restore()) : Discard(moved);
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

// Asides that earlier runs left are kept and told; the next free name is
// taken, however many there are.
TEST(OutputAside, EarlierAsidesAreNeverOverwritten) {
  ScratchDir dir;
  const std::string out = dir / "out.mpc";
  for (const int taken : {1, 4, 9, 12}) {
    SCOPED_TRACE(taken);
    WriteWholeFile(out, kOld);
    for (int n = 1; n <= taken; ++n) WriteWholeFile(AsideName(out, n), "earlier " + std::to_string(n));
    {
      TOutputAside moved(*Env::Default(), out, true);
      EXPECT_TRUE(moved.Moved());
      EXPECT_EQ(ReadWholeFile(AsideName(out, taken + 1)), kOld);
      ASSERT_EQ(moved.Earlier().size(), static_cast<std::size_t>(taken));
      EXPECT_EQ(moved.Earlier().back(), AsideName(out, taken));
      EXPECT_TRUE(moved.Restore());
    }
    EXPECT_EQ(ReadWholeFile(out), kOld);
    for (int n = 1; n <= taken; ++n) EXPECT_EQ(ReadWholeFile(AsideName(out, n)), "earlier " + std::to_string(n));
    EXPECT_FALSE(FileExists(AsideName(out, taken + 1)));
  }
  EXPECT_EQ(AsideName("out.mpc", 1), "out.mpc.zorbant-old");
  EXPECT_EQ(AsideName("out.mpc", 2), "out.mpc.zorbant-old-2");

  // A fresh rip finds them too: the old file of a run that ended before its
  // encoder wrote.
  std::filesystem::remove(out);
  TOutputAside fresh(*Env::Default(), out, true);
  EXPECT_FALSE(fresh.Moved());
  EXPECT_EQ(fresh.Earlier().size(), 12u);
}

TEST(OutputAside, NoFileNothingMoved) {
  ScratchDir dir;
  FaultEnv env;
  TOutputAside moved(env, dir / "out.mpc", true);
  EXPECT_FALSE(moved.Existed());
  EXPECT_FALSE(moved.Moved());
  EXPECT_TRUE(moved.Earlier().empty());
  EXPECT_TRUE(env.log().empty()) << "a new output costs no file operation";
}

// Where the encoder surely writes the name, a file that cannot be moved
// would meet it (Debian's mpcenc then asks whether to overwrite, with no one
// to answer): the run fails first, naming the file and why.  A name the
// encoder may not write stays as it is.
TEST(OutputAside, AFileThatCannotBeMovedFailsWhereTheEncoderWritesIt) {
  struct Case {
    const char* what;
    Status status;
    std::string message;
  } cases[] = {
      {"a folder that may not be written", Status::Error(kAccessDenied),
       "File access denied: out.mpc (the folder may not be written)"},
      {"a file held open", Status::Platform(32, "the file is in use by another program"),
       "I/O error 32: out.mpc (the file is in use by another program)"},
      // EIO is 5 on Linux, as the code of a denied access is.
      {"a disk that fails", Status::Platform(5, "input/output error"), "I/O error 5: out.mpc (input/output error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteWholeFile(dir / "out.mpc", kOld);
    FaultEnv env;
    env.FailAt(1, c.status);
    try {
      TOutputAside moved(env, dir / "out.mpc", true);
      ADD_FAILURE() << "no failure";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(std::string(failure.what()), c.message.substr(0, c.message.find(':')) + ": " + (dir / "out.mpc") +
                                                 c.message.substr(c.message.find(" (")));
    }
    EXPECT_EQ(ReadWholeFile(dir / "out.mpc"), kOld);
    FaultEnv again;
    again.FailAt(1, c.status);
    TOutputAside maybe(again, dir / "out.mpc", false);
    EXPECT_FALSE(maybe.Moved());
  }
}

TEST(OutputAside, AFolderUnderTheNameFailsWhereTheEncoderWritesIt) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "out.mpc");
  try {
    TOutputAside moved(*Env::Default(), dir / "out.mpc", true);
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& failure) {
    EXPECT_NE(std::string(failure.what()).find(dir / "out.mpc"), std::string::npos) << failure.what();
    EXPECT_EQ(failure.Detail(), "it is a folder");
  }
  TOutputAside maybe(*Env::Default(), dir / "out.mpc", false);
  EXPECT_FALSE(maybe.Moved());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "out.mpc"));
}

#ifndef _WIN32
// A link as the output name stays: the file it names goes aside in its own
// folder, and the new rip arrives there through the link, as the encoder
// alone writes it.
TEST(OutputAside, ALinkStaysAndTheFileItNamesGoesAside) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "rips");
  const std::string real = dir / "rips/track.mpc", link = dir / "out.mpc";
  WriteWholeFile(real, kOld);
  ASSERT_EQ(::symlink("rips/track.mpc", link.c_str()), 0);
  for (const End end : {End::kRestore, End::kDiscard}) {
    TOutputAside moved(*Env::Default(), link, true);
    ASSERT_TRUE(moved.Moved());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(AsideName(real, 1)), kOld);
    WriteWholeFile(link, kNew);  // the encoder, through the link
    end == End::kRestore ? static_cast<void>(moved.Restore()) : Discard(moved);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real), end == End::kRestore ? kOld : kNew);
    EXPECT_FALSE(FileExists(AsideName(real, 1)));
    EXPECT_FALSE(FileExists(AsideName(link, 1)));
  }
}
#endif

}  // namespace
}  // namespace zorbant
