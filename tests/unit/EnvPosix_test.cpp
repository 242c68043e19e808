#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "TestFiles.h"
#include "apetag/ApeTag.h"
#include "platform/Env.h"
#include "tests/unit/FaultEnv.h"
#include "tests/unit/ScratchDir.h"

// fsync and unlink, wrapped so that a test can see in which order a write
// syncs files and folders and deletes files.
namespace {
// Events are added while on is set and stay until the record is assigned anew, so they can still
// be read after recording has stopped.
struct SyncRecord {
  bool on = false;
  std::vector<std::string> events;  // "sync file INODE", "sync folder INODE", "delete NAME"
} g_sync_record;
}  // namespace

// With C linkage this definition has the C library's symbol name, and calls from the code under
// test land here first.
extern "C" int fsync(int fd) {
  // RTLD_NEXT finds the definition that comes after this one; a plain call of fsync would come
  // back here without end. The static keeps the address after the first call.
  static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  if (g_sync_record.on) {
    struct stat st;
    // A descriptor carries no name, so the event holds the inode number, which a test can compare
    // with what stat gives for a path.
    if (::fstat(fd, &st) == 0) {
      g_sync_record.events.push_back(std::string(S_ISDIR(st.st_mode) ? "sync folder " : "sync file ") +
                                     std::to_string(st.st_ino));
    }
  }
  return real(fd);
}

extern "C" int unlink(const char* path) {
  static const auto real = reinterpret_cast<int (*)(const char*)>(::dlsym(RTLD_NEXT, "unlink"));
  if (g_sync_record.on) {
    const std::string name = path;
    // Keeps the part after the last slash. Without a slash find_last_of gives npos, adding 1 wraps
    // to 0, and the whole name stays.
    g_sync_record.events.push_back("delete " + name.substr(name.find_last_of('/') + 1));
  }
  return real(path);
}

// copy_file_range, wrapped so that a test can play a file system that
// refuses it, or one that fails within a copy.  While a test watches, each
// call copies at most 64 KiB, so that a copy takes several.
namespace {
struct KernelCopyRecord {
  bool on = false;
  int error = 0;      // errno of every call from call number |fail_from| on
  int fail_from = 1;
  int calls = 0;
} g_kernel_copy;
}  // namespace

extern "C" ssize_t copy_file_range(int in, loff_t* in_at, int out, loff_t* out_at, size_t n, unsigned flags) {
  static const auto real = reinterpret_cast<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned)>(
      ::dlsym(RTLD_NEXT, "copy_file_range"));
  if (!g_kernel_copy.on) return real(in, in_at, out, out_at, n, flags);
  if (g_kernel_copy.error != 0 && ++g_kernel_copy.calls >= g_kernel_copy.fail_from) {
    errno = g_kernel_copy.error;
    return -1;
  }
  if (g_kernel_copy.error == 0) ++g_kernel_copy.calls;
  return real(in, in_at, out, out_at, std::min<size_t>(n, 64 * 1024), flags);
}

namespace zorbant {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

Env& env() { return *Env::Default(); }

TEST(EnvPosix, FileOperations) {
  TempDir dir;
  const std::string path = dir.File("f");
  std::unique_ptr<File> file;
  ASSERT_TRUE(env().Create(path, &file).ok());
  ASSERT_TRUE(file->Write("hello world", 11).ok());
  ASSERT_TRUE(file->Seek(5).ok());
  // Truncate cuts at the current position: after Seek(5) "hello world" becomes "hello", and the
  // position stays at 5.
  ASSERT_TRUE(file->Truncate().ok());
  std::int64_t size = 0, position = 0;
  ASSERT_TRUE(file->Size(&size).ok());
  ASSERT_TRUE(file->Position(&position).ok());
  EXPECT_EQ(size, 5);
  EXPECT_EQ(position, 5);
  ASSERT_TRUE(file->Close().ok());
  // A second Close must be harmless and report success.
  EXPECT_TRUE(file->Close().ok());
  EXPECT_EQ(ReadAll(path), "hello");

  // Create empties an existing file; open never creates one.
  ASSERT_TRUE(env().Create(path, &file).ok());
  file.reset();
  EXPECT_EQ(ReadAll(path), "");
  EXPECT_EQ(env().OpenExisting(dir.File("none"), FileAccess::kReadWrite, &file).code(), 2);
  EXPECT_FALSE(env().Exists(dir.File("none")));

  WriteAll(path, "abc");
  ASSERT_TRUE(env().OpenExisting(path, FileAccess::kReadOnly, &file).ok());
  char buffer[8];
  std::size_t got = 0;
  // Asking for 8 bytes of a file of 3 is no error for Read, which tells how many came; ReadFully
  // below turns the same shortage into kReadBeyondEnd.
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(ReadFully(*file, buffer, 1).code(), kReadBeyondEnd);
  EXPECT_FALSE(file->Write("x", 1).ok());
  EXPECT_NE(file->Seek(-1).code(), 0);
}

// The mask drops the file type and keeps the nine permission bits with set-user-ID, set-group-ID
// and sticky, so that a mode such as 04711 can be compared whole.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A rewrite makes the file anew: it must not come out readable by more
// people, or writable by fewer, than before.
TEST(EnvPosix, RewriteKeepsThePermissionBits) {
  TempDir dir;
  const std::string path = dir.File("song.mpc");
  for (mode_t mode : {0600, 0640, 0755, 0444, 04711}) {
    // The trace shows the mode in decimal: 0600 appears as 384.
    SCOPED_TRACE(std::to_string(mode));
    WriteAll(path, std::string(3000, '\x80'));
    // chmod sets the bits exactly, whereas a mode given at creation would be cut by the umask.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    TApeTag tag;
    tag.SetValue("Title", TTagValue::AnsiText("T"));
    tag.SetVersionNumber(2);
    tag.TagAtStart = true;
    try {
      tag.WriteToFile(path);
    } catch (const EFailure& e) {
      // Not writable to this user: then nothing was rewritten.
      EXPECT_EQ(std::string(e.what()), "File access denied");
      // Root passes the permission check, so a refusal is accepted from other users alone.
      EXPECT_NE(::geteuid(), 0u);
      continue;
    }
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_FALSE(env().Exists(path + ".old"));
  }
}

// A private file stays private while it is rewritten: the new file has the
// old one's bits from the moment it exists, before any content goes in, also
// when the write fails while copying.
TEST(EnvPosix, RewriteOfAPrivateFileIsNeverReadableByOthers) {
  TempDir dir;
  const std::string path = dir.File("song.mpc");
  // Under this umask a file created with the usual 0666 comes out as 0644, which is neither of the
  // modes tried; a new file made with default bits is therefore noticed.
  const mode_t saved_umask = ::umask(022);
  for (mode_t mode : {0600, 0640}) {
    for (bool fail : {false, true}) {
      SCOPED_TRACE(std::to_string(mode) + (fail ? ", the copy failing" : ""));
      WriteAll(path, std::string(200000, '\x80'));
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);
      FaultEnv fault;
      int seen = 0, writes_into_new = 0;
      // Runs at each operation of the rewrite and looks at path whatever file the operation is on,
      // so the bits are also checked while the old copy is being read.
      fault.OnEachOperation([&](const FileOpRecord& op) {
        if (op.op == FileOp::kWrite && op.name == path) ++writes_into_new;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return;  // moved aside
        ++seen;
        EXPECT_EQ(st.st_mode & 07777, mode) << "during " << FileOpName(op.op) << " of " << op.name;
      });
      if (fail) {
        // The second write into the new file: the tag at the start, then the copy.
        FaultEnv probe;
        // A first rewrite without a fault gives the log in which the operation to fail is looked
        // up.
        TApeTag tag(&probe);
        tag.SetValue("Title", TTagValue::AnsiText("T"));
        tag.SetVersionNumber(2);
        tag.TagAtStart = true;
        tag.WriteToFile(path);
        // The place at is counted from 1, which leaves 0 to mean that no second write was found;
        // the loop stops as soon as it is set.
        std::size_t at = 0, writes = 0;
        for (std::size_t i = 0; i < probe.log().size() && at == 0; ++i) {
          if (probe.log()[i].op == FileOp::kWrite && probe.log()[i].name == path && ++writes == 2) at = i + 1;
        }
        ASSERT_GT(at, 0u);
        fault.FailAt(at, Status::Error(kDiskFull));
        // The trial rewrite has put a tag into the file. The old content and bits are set again,
        // so that the real run goes through the same operations as the logged one.
        WriteAll(path, std::string(200000, '\x80'));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
      }
      TApeTag tag(&fault);
      tag.SetValue("Title", TTagValue::AnsiText("T"));
      tag.SetVersionNumber(2);
      tag.TagAtStart = true;
      if (fail) {
        EXPECT_THROW(tag.WriteToFile(path), EInOutError);
      } else {
        tag.WriteToFile(path);
      }
      // A whole rewrite writes the tag at the start, the audio and the tag at the end, so at least
      // 3 writes; the failing one stops at its second.
      EXPECT_GE(writes_into_new, fail ? 2 : 3);
      // Guards against a run in which the callback hardly ever found the file and so compared
      // nothing.
      EXPECT_GT(seen, 3);
      EXPECT_EQ(ModeOf(path), mode);
    }
  }
  ::umask(saved_umask);
}

// The new file's name is on disk before the copy that holds the old content
// goes: the folder is synced after the file, before NAME.old is deleted.
TEST(EnvPosix, RewriteSyncsTheFolderBeforeTheCopyGoes) {
  TempDir dir;
  const std::string path = dir.File("song.mpc");
  WriteAll(path, std::string(5000, '\x80'));
  TApeTag tag;
  tag.SetValue("Title", TTagValue::AnsiText("T"));
  tag.SetVersionNumber(2);
  tag.TagAtStart = true;
  // Cleared and switched on after WriteAll, so the list holds what WriteToFile does and nothing of
  // the preparation.
  g_sync_record = {};
  g_sync_record.on = true;
  tag.WriteToFile(path);
  g_sync_record.on = false;
  struct stat file, folder;
  // Taken after the rewrite, this is the inode of the new file; the old one went with the copy.
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  ASSERT_EQ(::stat(dir.path().c_str(), &folder), 0);
  const std::vector<std::string> expected = {"sync file " + std::to_string(file.st_ino),
                                             "sync folder " + std::to_string(folder.st_ino), "delete song.mpc.old"};
  // The lists are compared whole: another order fails, and so does one more sync or delete.
  EXPECT_EQ(g_sync_record.events, expected);
}

// The rewrite asks the kernel to copy only where the offsets agree within a
// page.  Where it refuses (no such call, not between these files), the
// buffer copies every byte; where it fails within the copy, the write fails
// and the file is as it was.
TEST(EnvPosix, RewriteWhereTheKernelRefusesToCopy) {
  TempDir dir;
  const std::string path = dir.File("song.mpc");
  const auto tag_of = [](const char* title) {
    TApeTag tag;
    tag.SetValue("Title", TTagValue::AnsiText(title));
    tag.SetVersionNumber(2);
    tag.TagAtStart = true;
    return tag;
  };
  const std::string audio = AudioBytes(3 * Env::kCopyBufferSize + 4097);
  const std::string tag = tag_of("New").ToBytes();
  const struct {
    const char* name;
    int error, fail_from;
    const char* failure;
  } cases[] = {
      {"copied", 0, 1, ""},
      {"no such call", ENOSYS, 1, ""},
      {"another file system", EXDEV, 1, ""},
      {"not supported", EOPNOTSUPP, 1, ""},
      {"not for these files", EINVAL, 1, ""},
      {"a device error within the copy", EIO, 2, "I/O error 5 (the device reported an error)"},
      {"the disk full within the copy", ENOSPC, 3, "Disk full"},
  };
  for (const auto& c : cases) {
    // The tag at the start as long as the new one (offsets that agree), and
    // one byte longer (offsets that differ): the kernel is not asked.
    for (const char* old_title : {"Old", "Olde"}) {
      SCOPED_TRACE(std::string(c.name) + ", a tag at the start with the title " + old_title);
      const std::string old = tag_of(old_title).ToBytes() + audio;
      WriteAll(path, old);
      g_kernel_copy = {true, c.error, c.fail_from, 0};
      const bool asked = std::string(old_title) == "Old";
      std::string failure;
      try {
        tag_of("New").WriteToFile(path);
      } catch (const EFailure& error) {
        failure = error.what();
      }
      const int calls = g_kernel_copy.calls;
      g_kernel_copy = {};
      EXPECT_EQ(calls > 0, asked);
      EXPECT_EQ(failure, asked ? c.failure : "");
      EXPECT_TRUE(ReadAll(path) == (failure.empty() ? tag + audio + tag : old)) << "the file is not as it should be";
      EXPECT_FALSE(env().Exists(path + ".old"));
    }
  }
}

TEST(EnvPosix, SyncAndCopyAttributes) {
  TempDir dir;
  const std::string from = dir.File("from"), to = dir.File("to");
  WriteAll(from, "a");
  std::unique_ptr<File> file;
  ASSERT_TRUE(env().Create(to, &file).ok());
  ASSERT_TRUE(file->Write("bc", 2).ok());
  EXPECT_TRUE(file->Sync().ok());
  // No usual umask leads to 0604, so finding it on the target shows that it was copied.
  ASSERT_EQ(::chmod(from.c_str(), 0604), 0);
  EXPECT_TRUE(env().CopyAttributes(from, to).ok());
  EXPECT_EQ(ModeOf(to), 0604u);
  EXPECT_EQ(env().CopyAttributes(dir.File("none"), to).code(), kFileNotFound);
  EXPECT_EQ(env().CopyAttributes(from, dir.File("none")).code(), kFileNotFound);
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(ReadAll(to), "bc");
}

TEST(EnvPosix, RenameNeverReplaces) {
  TempDir dir;
  WriteAll(dir.File("a"), "a");
  WriteAll(dir.File("b"), "b");
  // The system's plain rename would silently replace "b"; Env must refuse and leave both files as
  // they were.
  const Status refused = env().Rename(dir.File("a"), dir.File("b"));
  EXPECT_TRUE(refused.IsAlreadyExists());
  EXPECT_EQ(ReadAll(dir.File("a")), "a");
  EXPECT_EQ(ReadAll(dir.File("b")), "b");
  ASSERT_TRUE(env().Rename(dir.File("a"), dir.File("c")).ok());
  EXPECT_EQ(ReadAll(dir.File("c")), "a");
  EXPECT_FALSE(env().Exists(dir.File("a")));
  ASSERT_TRUE(env().Delete(dir.File("c")).ok());
  EXPECT_EQ(env().Delete(dir.File("c")).code(), kFileNotFound);
}

TEST(EnvPosix, ErrorCodes) {
  TempDir dir;
  std::unique_ptr<File> file;
  EXPECT_EQ(env().OpenExisting(dir.File("missing"), FileAccess::kReadOnly, &file).code(), 2);
  // The system reports a missing file and a missing folder with the same ENOENT; Env tells them
  // apart as 2 and 3. A plain file in the place of a folder, further down, also gives 3.
  EXPECT_EQ(env().OpenExisting(dir.File("no/folder"), FileAccess::kReadOnly, &file).code(), 3);
  EXPECT_EQ(env().Create(dir.File("no/folder"), &file).code(), 3);
  WriteAll(dir.File("plain"), "x");
  EXPECT_EQ(env().OpenExisting(dir.File("plain/below"), FileAccess::kReadOnly, &file).code(), 3);
  const std::string read_only = dir.ReadOnlyFile("ro", "x");
  ASSERT_FALSE(read_only.empty());
  EXPECT_EQ(env().OpenExisting(read_only, FileAccess::kReadWrite, &file).code(), 5);
  EXPECT_TRUE(env().OpenExisting(read_only, FileAccess::kReadOnly, &file).ok());
  EXPECT_EQ(env().OpenExisting(dir.path(), FileAccess::kReadWrite, &file).code(), 21);  // EISDIR

  // Out of descriptors.
  rlimit old_limit;
  getrlimit(RLIMIT_NOFILE, &old_limit);
  rlimit low = old_limit;
  // Descriptors 0, 1 and 2 are in use, so a limit of 3 leaves no number for a new one. The hard
  // limit stays as it is, so the old soft limit can be set again.
  low.rlim_cur = 3;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const int code = env().OpenExisting(dir.File("plain"), FileAccess::kReadOnly, &file).code();
  // Set back before the check, so that a failure can be reported and the folder removed with
  // descriptors to spare.
  setrlimit(RLIMIT_NOFILE, &old_limit);
  EXPECT_EQ(code, 4);
}

TEST(EnvPosix, MessagesOfTheCodes) {
  EXPECT_EQ(Status::Error(2).Message(), "File not found");
  EXPECT_EQ(Status::Error(3).Message(), "Invalid filename");
  EXPECT_EQ(Status::Error(4).Message(), "Too many open files");
  EXPECT_EQ(Status::Error(5).Message(), "File access denied");
  EXPECT_EQ(Status::Error(100).Message(), "Read beyond end of file");
  EXPECT_EQ(Status::Error(101).Message(), "Disk full");
  EXPECT_EQ(Status::Error(106).Message(), "Invalid numeric input");
  EXPECT_EQ(Status::Error(32).Message(), "I/O error 32");
  // A platform number is told as one, even where it equals a code (EIO).
  EXPECT_EQ(Status::Platform(5).Message(), "I/O error 5");
  EXPECT_EQ(Status::Platform(101).Message(), "I/O error 101");
}

TEST(EnvPosix, CodePageIsUtf8) {
  // The byte FF cannot occur in UTF-8 and becomes one U+FFFD; the text in front of it is kept.
  EXPECT_EQ(env().CodePageToWide("Bj\xC3\xB6rk\xFF"), u"Bj\u00F6rk\uFFFD");
  EXPECT_EQ(env().WideToCodePage(u"Bj\u00F6rk"), "Bj\xC3\xB6rk");
}

// Standard input on |fd| for the length of a test.
class StdinRedirect {
 public:
  // Keeps a duplicate of the old standard input for the destructor to put back. The given
  // descriptor stays the caller's to close.
  explicit StdinRedirect(int fd) : saved_(::dup(0)) { ::dup2(fd, 0); }
  ~StdinRedirect() {
    ::dup2(saved_, 0);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(EnvPosix, ReadsOneLineOfStandardInput) {
  struct Case {
    std::string input;
    bool close;  // the writer ends the input
    std::string line, left;
  };
  // A line feed, a carriage return, a byte 1A or the end of the input ends the line, and the
  // ending is taken from the input. What follows it must stay for the next reader.
  const Case cases[] = {
      {"abc\r\nrest", false, "abc", "rest"}, {"a\nb", false, "a", "b"},
      {"ab\x1A" "cd", false, "ab", "cd"},   {"abc\r", false, "abc", ""},  // no wait for a line feed
      {"no line end", true, "no line end", ""}, {"", true, "", ""},
  };
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    // Where the writer stays open, a read beyond the line's end would wait for ever; the test
    // would then hang, not fail.
    if (c.close) ::close(fds[1]);
    {
      StdinRedirect redirect(fds[0]);
      EXPECT_EQ(env().ReadStdinLine(), c.line) << c.input;
    }
    // Closed before the rest is read: with nothing left, read then gives 0 and does not wait.
    if (!c.close) ::close(fds[1]);
    char rest[64];
    const ssize_t n = ::read(fds[0], rest, sizeof rest);
    EXPECT_EQ(std::string(rest, n > 0 ? static_cast<std::size_t>(n) : 0), c.left) << c.input;
    ::close(fds[0]);
  }
  // A file gives back the byte after a carriage return that is no line feed.
  TempDir dir;
  WriteAll(dir.File("in"), "abc\rX");
  const int fd = ::open(dir.File("in").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  {
    StdinRedirect redirect(fd);
    EXPECT_EQ(env().ReadStdinLine(), "abc");
  }
  // The redirected input shares its offset with fd. Three letters and the carriage return make 4,
  // so the X was given back.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 4);
  ::close(fd);
}

TEST(EnvPosix, NoByteLeadsADoubleByteCharacter) {
  for (int b = 0; b < 256; ++b) EXPECT_FALSE(env().IsLeadByte(static_cast<char>(b))) << b;
}

}  // namespace
}  // namespace zorbant
