// The Win32 side of the platform seam, against the real system (or Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "apetag/ApeTag.h"
#include "platform/Env.h"
#include "platform/windows/env_windows.h"
#include "platform/windows/services.h"
#include "platform/windows/files.h"
#include "platform/windows/text.h"

namespace zorbant {
namespace {

// Ends with the backslash, so a file name can be put right after it.
std::string ExeDirectory() {
  char path[MAX_PATH + 1];
  const DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of('\\') + 1);
}

// The child by its full path.
std::string ChildFile() { return ExeDirectory() + "win32_test_child.exe"; }

// The child by its full path, quoted, then |args|.
std::string ChildCommand(const std::string& args) {
  std::string command = "\"";
  command += ChildFile();
  command += "\" ";
  command += args;
  return command;
}

// Runs the child with |args| in a console of its own that has no window,
// and gives its exit code.
void RunInAHiddenConsole(const std::string& args, DWORD* code) {
  // The exit code goes out through a pointer because gtest's ASSERT macros need a function that
  // returns void; callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop when it fails.
  STARTUPINFOA startup;
  ::ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  // CreateProcess takes a pointer to writable text, so the command line needs a string of its own.
  std::string command = ChildCommand(args);
  ASSERT_TRUE(::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &process));
  ::WaitForSingleObject(process.hProcess, INFINITE);
  *code = 0;
  ::GetExitCodeProcess(process.hProcess, code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
}

// A fresh directory per test, removed with its files afterwards.
class WindowsEnvTest : public ::testing::Test {
 protected:
  // The folder is named after the process and the test, which keeps runs at the same time apart.
  // CreateDirectory fails on a folder that is already there, so no test starts among old files.
  void SetUp() override {
    char temp[MAX_PATH + 1];
    ASSERT_NE(::GetTempPathA(sizeof temp, temp), 0u);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::string(temp) + "zorbant-" + std::to_string(::GetCurrentProcessId()) + "-" +
           info->name() + "\\";
    for (char& c : dir_)
      if (c == '/') c = '_';
    ASSERT_TRUE(::CreateDirectoryA(dir_.c_str(), nullptr)) << dir_;
  }

  // Clears one level: the files are deleted, then the folder. Attributes are reset first because
  // DeleteFile refuses a read-only file; the entries "." and ".." simply fail to be deleted.
  void TearDown() override {
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((dir_ + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = dir_ + found.cFileName;
        ::SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(name.c_str());
      } while (::FindNextFileA(find, &found));
      ::FindClose(find);
    }
    ::RemoveDirectoryA(dir_.c_str());
  }

  std::string Path(const std::string& name) const { return dir_ + name; }

  // Goes through Env itself and closes the file before returning, so no handle of its own is in
  // the way of a later rename or delete.
  void WriteFileBytes(const std::string& name, const std::string& bytes) {
    std::unique_ptr<File> file;
    ASSERT_TRUE(env_->Create(Path(name), &file).ok());
    ASSERT_TRUE(file->Write(bytes.data(), bytes.size()).ok());
    ASSERT_TRUE(file->Close().ok());
  }

  // Makes one read of at most 65536 bytes, so a longer file would come back cut. A file that
  // cannot be opened marks the test as failed and gives an empty string.
  std::string ReadFileBytes(const std::string& path) {
    std::unique_ptr<File> file;
    Status status = env_->OpenExisting(path, FileAccess::kReadOnly, &file);
    EXPECT_TRUE(status.ok()) << path << ": " << status.Message();
    if (!status.ok()) return "";
    std::string bytes(1 << 16, '\0');
    std::size_t got = 0;
    EXPECT_TRUE(file->Read(bytes.data(), bytes.size(), &got).ok());
    bytes.resize(got);
    return bytes;
  }

  Env* env_ = Env::Default();
  std::string dir_;
};

TEST_F(WindowsEnvTest, CreateReadWriteSeekTruncate) {
  std::unique_ptr<File> file;
  ASSERT_TRUE(env_->Create(Path("a.bin"), &file).ok());
  ASSERT_TRUE(file->Write("hello world", 11).ok());
  std::int64_t size = -1, position = -1;
  ASSERT_TRUE(file->Size(&size).ok());
  ASSERT_TRUE(file->Position(&position).ok());
  EXPECT_EQ(size, 11);
  EXPECT_EQ(position, 11);

  char buffer[16] = {};
  // Starts at a value that cannot be the answer: a Read at the end must succeed and set it to 0.
  std::size_t got = 99;
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(got, 0u);  // at the end
  ASSERT_TRUE(file->Seek(6).ok());
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "world");
  ASSERT_TRUE(file->Seek(2).ok());
  // From position 2 there are 9 bytes left, fewer than the 20 asked for.
  EXPECT_EQ(ReadFully(*file, buffer, 20).code(), kReadBeyondEnd);

  // Past the end a write leaves a gap of zero bytes.
  ASSERT_TRUE(file->Seek(13).ok());
  ASSERT_TRUE(file->Write("!", 1).ok());
  ASSERT_TRUE(file->Seek(5).ok());
  // The cut is made at the position, 5, whatever was written further on.
  ASSERT_TRUE(file->Truncate().ok());
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 5);
  ASSERT_TRUE(file->Close().ok());
  EXPECT_TRUE(file->Close().ok());  // twice is harmless
  EXPECT_EQ(ReadFileBytes(Path("a.bin")), "hello");

  // Creating again empties the file.
  ASSERT_TRUE(env_->Create(Path("a.bin"), &file).ok());
  // The handle is still open here, so the size 0 comes from Create itself.
  ASSERT_TRUE(file->Size(&size).ok());
  EXPECT_EQ(size, 0);
}

// The handles are kept open together on purpose: each further open succeeds only if the share
// modes of both sides allow it.
TEST_F(WindowsEnvTest, OpenNeverCreatesAndSharesReadingAndWriting) {
  std::unique_ptr<File> first, second;
  EXPECT_EQ(env_->OpenExisting(Path("none"), FileAccess::kReadWrite, &first).code(), kFileNotFound);
  EXPECT_FALSE(env_->Exists(Path("none")));

  WriteFileBytes("shared", "abc");
  ASSERT_TRUE(env_->OpenExisting(Path("shared"), FileAccess::kReadWrite, &first).ok());
  ASSERT_TRUE(env_->OpenExisting(Path("shared"), FileAccess::kReadWrite, &second).ok());
  ASSERT_TRUE(first->Seek(3).ok());
  ASSERT_TRUE(first->Write("def", 3).ok());
  char buffer[8];
  // Each handle has its own position: second still stands at 0 while first is at 6, and it sees
  // the bytes just written.
  ASSERT_TRUE(ReadFully(*second, buffer, 6).ok());
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  // Created files share the same way.
  std::unique_ptr<File> created;
  ASSERT_TRUE(env_->Create(Path("tag.tmp"), &created).ok());
  ASSERT_TRUE(env_->OpenExisting(Path("tag.tmp"), FileAccess::kReadWrite, &second).ok());
}

// A rewrite makes the file anew: it keeps the attributes the old one had.
TEST_F(WindowsEnvTest, SyncAndCopyAttributesAndTheRewriteKeepsThem) {
  WriteFileBytes("from", "a");
  std::unique_ptr<File> file;
  ASSERT_TRUE(env_->Create(Path("to"), &file).ok());
  ASSERT_TRUE(file->Write("bc", 2).ok());
  EXPECT_TRUE(file->Sync().ok());
  ASSERT_TRUE(file->Close().ok());
  const DWORD wanted = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(::SetFileAttributesA(Path("from").c_str(), wanted));
  const DWORD from = ::GetFileAttributesA(Path("from").c_str());
  // The attribute is read back before anything is checked, as some file systems accept the call
  // and drop the attribute.
  if ((from & FILE_ATTRIBUTE_HIDDEN) == 0) GTEST_SKIP() << "this file system keeps no hidden attribute";
  EXPECT_TRUE(env_->CopyAttributes(Path("from"), Path("to")).ok());
  // Masked, since the system may report further attributes that are not the test's concern.
  EXPECT_EQ(::GetFileAttributesA(Path("to").c_str()) & wanted, wanted);
  EXPECT_EQ(env_->CopyAttributes(Path("none"), Path("to")).code(), kFileNotFound);

  WriteFileBytes("song.mpc", std::string(3000, '\x80'));
  ASSERT_TRUE(::SetFileAttributesA(Path("song.mpc").c_str(), wanted));
  TApeTag tag;
  tag.SetValue("Title", TTagValue::AnsiText("T"));
  tag.SetVersionNumber(2);
  tag.TagAtStart = true;
  tag.WriteToFile(Path("song.mpc"));
  EXPECT_EQ(::GetFileAttributesA(Path("song.mpc").c_str()) & wanted, wanted);
  EXPECT_FALSE(env_->Exists(Path("song.mpc.old")));
  // With TagAtStart set the audio has a tag in front and one behind, both of the same size: 3000
  // bytes and two tags.
  EXPECT_EQ(ReadFileBytes(Path("song.mpc")).size(), 3000u + 2 * tag.ToBytes().size());
}

// The target ends with exactly the source's attributes: its own go.
TEST_F(WindowsEnvTest, CopyAttributesClearsTheTargetsOwn) {
  WriteFileBytes("from", "a");
  WriteFileBytes("to", "b");
  ASSERT_TRUE(::SetFileAttributesA(Path("from").c_str(), FILE_ATTRIBUTE_NORMAL));
  // The target is read-only as well, so the copying must also work on a file that refuses to be
  // written.
  ASSERT_TRUE(::SetFileAttributesA(Path("to").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  // What the system reports is compared, not what was set: it may add attributes of its own. The
  // next line makes sure that the two files differ at first.
  const DWORD source = ::GetFileAttributesA(Path("from").c_str());
  ASSERT_NE(::GetFileAttributesA(Path("to").c_str()), source);
  EXPECT_TRUE(env_->CopyAttributes(Path("from"), Path("to")).ok());
  EXPECT_EQ(::GetFileAttributesA(Path("to").c_str()), source);
}

// Two files are one only when the volume and both halves of the index agree.
TEST(WindowsFileId, EveryPartTellsFilesApart) {
  const win32::FileId a{7, 1, 5, true};
  EXPECT_TRUE(a == a);
  // Each entry differs from a in one part alone, so a comparison that leaves a part out is caught
  // by its entry.
  const win32::FileId others[] = {{8, 1, 5, true}, {7, 2, 5, true}, {7, 1, 6, true}, {7, 1, 5, false}};
  for (const win32::FileId& b : others) {
    EXPECT_FALSE(a == b) << b.volume << " " << b.index_high << " " << b.index_low << " " << b.known;
    // Checked both ways round, as the comparison must not depend on which side is the unknown one.
    EXPECT_FALSE(b == a);
  }
  // An id that is not known equals nothing, not even another just like it; otherwise two files
  // that could not be identified would pass for one.
  EXPECT_FALSE(win32::FileId{} == win32::FileId{});
}

TEST_F(WindowsEnvTest, RenameNeverReplaces) {
  WriteFileBytes("from", "old");
  WriteFileBytes("to", "keep");
  // Both contents are read afterwards: a refused rename must leave the target and the source
  // alone.
  Status status = env_->Rename(Path("from"), Path("to"));
  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(status.IsAlreadyExists()) << status.Message();
  EXPECT_EQ(ReadFileBytes(Path("to")), "keep");
  EXPECT_EQ(ReadFileBytes(Path("from")), "old");

  ASSERT_TRUE(env_->Rename(Path("from"), Path("from.old")).ok());
  EXPECT_FALSE(env_->Exists(Path("from")));
  EXPECT_EQ(ReadFileBytes(Path("from.old")), "old");
  EXPECT_EQ(env_->Rename(Path("from"), Path("x")).code(), kFileNotFound);
}

TEST_F(WindowsEnvTest, AnOpenFileCannotBeRenamed) {
  // Open handles share reading and writing but not deletion.
  WriteFileBytes("tag.tmp", "x");
  std::unique_ptr<File> held;
  ASSERT_TRUE(env_->OpenExisting(Path("tag.tmp"), FileAccess::kReadWrite, &held).ok());
  Status status = env_->Rename(Path("tag.tmp"), Path("tag.tmp.old"));
  EXPECT_EQ(status.code(), ERROR_SHARING_VIOLATION);
  // A held file must not be taken for a name that is already in use.
  EXPECT_FALSE(status.IsAlreadyExists());
  EXPECT_TRUE(env_->Exists(Path("tag.tmp")));
}

// Another program holds the file without sharing: opening, renaming and
// deleting are tried again for about 1.5 s.  One that lets go in time is
// waited for; one that does not gives the sharing violation.  A read-only
// file is denied at once.
TEST_F(WindowsEnvTest, FilesHeldForAMomentAreTriedAgain) {
  struct Operation {
    const char* name;
    std::function<Status()> run;
  };
  std::unique_ptr<File> file;
  // The operations are stored as functions and run later, in the loop, when the file is being
  // held.
  const Operation operations[] = {
      {"open", [&] { return env_->OpenExisting(Path("held"), FileAccess::kReadOnly, &file); }},
      {"rename", [&] { return env_->Rename(Path("held"), Path("moved")); }},
      {"delete", [&] { return env_->Delete(Path("held")); }},
  };
  for (const Operation& op : operations) {
    // 300 ms lies well within the time of trying again, 2000 ms beyond it.
    for (const DWORD hold_ms : {300u, 2000u}) {
      SCOPED_TRACE(std::string(op.name) + " held " + std::to_string(hold_ms) + " ms");
      ::DeleteFileA(Path("moved").c_str());
      // Written anew in each round, since a rename or delete that succeeded has taken the file
      // away.
      WriteFileBytes("held", "x");
      // Share mode 0 shuts out every other open, for deleting and renaming too.
      HANDLE held = ::CreateFileA(Path("held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
      // The handle is closed from another thread because the operation under test blocks this one.
      std::thread release([&] {
        ::Sleep(hold_ms);
        ::CloseHandle(held);
      });
      const ULONGLONG start = ::GetTickCount64();
      const Status status = op.run();
      // Measured before the join; otherwise the rest of the holding time would be counted in.
      const ULONGLONG took = ::GetTickCount64() - start;
      release.join();
      // The open operation leaves a handle of our own, which would give the next round's rename a
      // sharing violation.
      file.reset();
      if (hold_ms < 1000) {
        EXPECT_TRUE(status.ok()) << status.Message();
      } else {
        EXPECT_EQ(status.code(), ERROR_SHARING_VIOLATION);
        // More than 1000 ms shows that it was tried again; less than the 2000 ms of holding shows
        // that it gave up by itself.
        EXPECT_GT(took, 1000u);
        EXPECT_LT(took, hold_ms);
      }
    }
  }
  WriteFileBytes("read-only", "x");
  ASSERT_TRUE(::SetFileAttributesA(Path("read-only").c_str(), FILE_ATTRIBUTE_READONLY));
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_EQ(env_->Delete(Path("read-only")).code(), kAccessDenied);
  // A denial is final: it must come back without the waiting that a sharing violation gets.
  EXPECT_LT(::GetTickCount64() - start, 500u);
}

// What the tries are for: a file that another program holds.  Access denied
// is tried again only for a file whose delete is pending; denied for good
// (no rights, read-only, a folder, no file at all) it fails at once.
TEST_F(WindowsEnvTest, AccessDeniedIsTriedAgainOnlyForAPendingDelete) {
  WriteFileBytes("there", "x");
  const std::wstring there = win32::WideOf(Path("there")), missing = win32::WideOf(Path("missing"));
  const std::wstring folder = win32::WideOf(dir_);
  struct Case {
    const char* what;
    std::wstring path;
    DWORD error;
    int fails;  // before the call succeeds
    int tries;
  };
  const Case cases[] = {
      {"denied, a file", there, ERROR_ACCESS_DENIED, 99, 1},
      {"denied, no file", missing, ERROR_ACCESS_DENIED, 99, 1},
      {"denied, a folder", folder, ERROR_ACCESS_DENIED, 99, 1},
      {"not found", there, ERROR_FILE_NOT_FOUND, 99, 1},
      {"sharing violation", there, ERROR_SHARING_VIOLATION, 99, win32::kRetries + 1},
      {"lock violation", there, ERROR_LOCK_VIOLATION, 2, 3},
      {"delete pending", missing, ERROR_DELETE_PENDING, 2, 3},
  };
  for (const Case& c : cases) {
    int tries = 0;
    const bool done = win32::RetryWhileHeld({c.path}, [&] {
      if (tries++ < c.fails) {
        ::SetLastError(c.error);
        return false;
      }
      return true;
    });
    const DWORD error = ::GetLastError();
    EXPECT_EQ(tries, c.tries) << c.what;
    EXPECT_EQ(done, c.fails < c.tries) << c.what;
    if (!done) {
      EXPECT_EQ(error, c.error) << c.what;
    }
  }
}

// A file that was deleted while another program has it open stays until
// that program lets go, and no file of its name can be made meanwhile: the
// new one is waited for.
TEST_F(WindowsEnvTest, AFileWhoseDeleteIsPendingIsWaitedFor) {
  WriteFileBytes("pending", "old");
  const std::string name = Path("pending");
  HANDLE held = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(::DeleteFileA(name.c_str()));
  if (!win32::DeletePending(win32::WideOf(name))) {
    ::CloseHandle(held);
    GTEST_SKIP() << "this system opens a file whose delete is pending (Wine)";
  }
  std::thread release([&] {
    ::Sleep(300);
    ::CloseHandle(held);
  });
  std::unique_ptr<File> file;
  const Status created = env_->Create(name, &file);
  release.join();
  EXPECT_TRUE(created.ok()) << created.Message();
  file.reset();
  EXPECT_EQ(ReadFileBytes(name), "");
}

// What a program of the system's code page gets whole: under 1252 Latin
// text, under 932 Japanese and Cyrillic; never a lone surrogate, nor a
// character best fitted to a look-alike.
TEST(WindowsCodePage, WhatFitsTheSystemsAnsiCodePage) {
  const unsigned code_page = win32::SystemAnsiCodePage();
  if (code_page != 1252 && code_page != 932) GTEST_SKIP() << "code page " << code_page;
  struct Case {
    std::string text;
    bool in_1252, in_932;
  };
  const Case cases[] = {
      {"C:\\rip\\in.wav", true, true},
      {"Bj\xC3\xB6rk \xE2\x82\xAC", true, false},                   // Björk €
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", false, true},        // 日本語
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", false, true},  // Привет
      {"\xC4\x80", false, false},                                  // Ā: A in a best fit
      {"\xF0\x9F\x98\x80", false, false},                          // 😀
      {"a\xED\xA0\x80" "b", false, false},                         // a lone surrogate
  };
  for (const Case& c : cases)
    EXPECT_EQ(win32::FitsAnsiCodePage(c.text), code_page == 1252 ? c.in_1252 : c.in_932) << c.text;
}

// Short names of files and folders in any script, and none for a file that
// is not there.
TEST_F(WindowsEnvTest, ShortNamesOfFilesAndFolders) {
  const std::string folder = Path("\xE6\x97\xA5\xE6\x9C\xAC");  // 日本
  ASSERT_TRUE(::CreateDirectoryW(win32::WideOf(folder).c_str(), nullptr));
  const std::string file = folder + "\\\xD0\x9C\xD0\xB8\xD1\x80 01.wav";  // Мир 01.wav
  WriteFileBytes(file.substr(dir_.size()), "RIFF");
  WriteFileBytes("plain.wav", "RIFF");
  const std::string short_file = env_->ShortName(file), short_folder = env_->ShortName(folder);
  if (short_file == file) GTEST_SKIP() << "this volume keeps no short names";
  for (const std::string& name : {short_file, short_folder}) {
    EXPECT_TRUE(win32::FitsAnsiCodePage(name)) << name;
    EXPECT_EQ(name.find_first_of("?*"), std::string::npos) << name;
  }
  EXPECT_TRUE(env_->SameFile(short_file, file));
  EXPECT_TRUE(env_->IsPlainFile(short_file));
  EXPECT_EQ(ReadFileBytes(short_file), "RIFF");
  EXPECT_EQ(short_file.rfind(short_folder + "\\", 0), 0u) << short_file;
  EXPECT_FALSE(env_->IsPlainFile(short_folder));
  EXPECT_TRUE(env_->Exists(short_folder));
  EXPECT_EQ(env_->ShortName(Path("missing.wav")), "");
  EXPECT_TRUE(env_->SameFile(env_->ShortName(Path("plain.wav")), Path("plain.wav")));
  ::DeleteFileW(win32::WideOf(file).c_str());
  ::RemoveDirectoryW(win32::WideOf(folder).c_str());
}

TEST_F(WindowsEnvTest, Delete) {
  WriteFileBytes("gone", "x");
  ASSERT_TRUE(env_->Exists(Path("gone")));
  ASSERT_TRUE(env_->Delete(Path("gone")).ok());
  EXPECT_FALSE(env_->Exists(Path("gone")));
  EXPECT_EQ(env_->Delete(Path("gone")).code(), kFileNotFound);
  EXPECT_TRUE(env_->Exists(dir_));  // a directory exists too
}

TEST_F(WindowsEnvTest, ErrorCodesAndMessages) {
  WriteFileBytes("locked", "x");
  // Opened without sharing and kept until the cases are checked, so that "locked" is in use for
  // each call on it.
  HANDLE lock = ::CreateFileA(Path("locked").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);

  struct Case {
    const char* what;
    Status status;
    std::string message;
  };
  std::unique_ptr<File> file;
  // The calls run while this table is built, in its order; the loop below merely compares. The
  // folder case drops the last backslash, so that the folder is asked for by a file's name. The
  // two locked cases each take the full time of trying again.
  const Case cases[] = {
      {"missing file", env_->OpenExisting(Path("none"), FileAccess::kReadWrite, &file),
       "File not found"},
      {"missing folder", env_->OpenExisting(Path("no\\a.mpc"), FileAccess::kReadOnly, &file),
       "Invalid filename"},
      {"create in missing folder", env_->Create(Path("no\\log.txt"), &file), "Invalid filename"},
      {"folder as a file",
       env_->OpenExisting(dir_.substr(0, dir_.size() - 1), FileAccess::kReadWrite, &file),
       "File access denied"},
      {"locked without sharing", env_->OpenExisting(Path("locked"), FileAccess::kReadWrite, &file),
       "I/O error 32"},
      {"delete locked", env_->Delete(Path("locked")), "I/O error 32"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.status.ok()) << c.what;
    EXPECT_EQ(c.status.Message(), c.message) << c.what;
  }
  ::CloseHandle(lock);

  WriteFileBytes("plain", "x");
  ASSERT_TRUE(env_->OpenExisting(Path("plain"), FileAccess::kReadOnly, &file).ok());
  // The handle was opened for reading, so the refusal comes at the write, with the same text as a
  // refused open.
  EXPECT_EQ(file->Write("y", 1).Message(), "File access denied");
  // 131 is ERROR_NEGATIVE_SEEK, which has no text of its own here.
  EXPECT_EQ(file->Seek(-1).Message(), "I/O error 131");
}

TEST_F(WindowsEnvTest, AReadOnlyFileIsNotOpenedForWriting) {
  WriteFileBytes("readonly", "x");
  ASSERT_TRUE(::SetFileAttributesA(Path("readonly").c_str(), FILE_ATTRIBUTE_READONLY));
  std::unique_ptr<File> file;
  EXPECT_TRUE(env_->OpenExisting(Path("readonly"), FileAccess::kReadOnly, &file).ok());
  // The probe below shares nothing: with this handle still open it would fail for that reason and
  // look like a write refused by the attribute.
  file.reset();
  // Asks the system directly, without Env, whether it enforces the attribute at all.
  HANDLE probe = ::CreateFileA(Path("readonly").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    // Wine keeps the attribute as Unix permissions, which root passes.
    ::CloseHandle(probe);
    GTEST_SKIP() << "this system lets the process write a read-only file";
  }
  EXPECT_EQ(env_->OpenExisting(Path("readonly"), FileAccess::kReadWrite, &file).Message(),
            "File access denied");
  // Creating over a read-only file is refused as well, so its content is not emptied.
  EXPECT_EQ(env_->Create(Path("readonly"), &file).Message(), "File access denied");
}

// Inside, text is UTF-8 whatever the system's code page: file names as
// WTF-8, which gives back every UTF-16 name, lone surrogates included; tag
// text as UTF-8, where a lone surrogate becomes U+FFFD.
TEST(WindowsText, Utf8InsideWtf8ForNames) {
  Env* env = Env::Default();
  // One text in three forms: the system's UTF-16, the WTF-8 used for names, and what tag text
  // becomes.
  struct Case {
    std::wstring wide;
    std::string wtf8;
    std::u16string tag_text;
  };
  // A lone surrogate is coded like any other three-byte character: D800 gives ED A0 80. A proper
  // pair gives one four-byte sequence, as with U+1F3B5. The texts with a zero byte have their
  // length given, since a plain literal would end there.
  const Case cases[] = {
      {L"", "", u""},
      {L"Abc", "Abc", u"Abc"},
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {L"\u00E9\u20AC\u4E2D\u0416", "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\xD0\x96", u"\u00E9\u20AC\u4E2D\u0416"},
      {L"\U0001F3B5", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
      {L"\xD800x", "\xED\xA0\x80x", u"\uFFFDx"},
      {L"y\xDFFF", "y\xED\xBF\xBF", u"y\uFFFD"},
      {L"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80", u"\uFFFD\uFFFD"},  // a pair the wrong way round
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win32::Utf8Of(c.wide), c.wtf8);
    // Names must survive the way back unchanged, lone surrogates included, or such a file could
    // not be opened again.
    EXPECT_EQ(win32::WideOf(c.wtf8), c.wide);
    EXPECT_EQ(env->CodePageToWide(c.wtf8), c.tag_text);
  }
  // Bytes that are no WTF-8 become U+FFFD; text written out is UTF-8.
  EXPECT_EQ(win32::WideOf("a\xC3"), L"a\uFFFD");
  // The bad byte costs one U+FFFD and the reading goes on right after it, so the following C3 A9
  // is still whole.
  EXPECT_EQ(win32::WideOf("\xFF\xC3\xA9"), L"\uFFFD\u00E9");
  EXPECT_EQ(env->CodePageToWide("a\xC3"), u"a\uFFFD");
  // Here the lone surrogate is written as EF BF BD, which is U+FFFD, and not in the form that
  // names use.
  EXPECT_EQ(env->WideToCodePage(u"\u00E9\U0001F600\xD800"), "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
  for (int b = 0; b < 256; ++b) EXPECT_FALSE(env->IsLeadByte(static_cast<char>(b))) << b;
}

TEST(WindowsNumber, YearTextToDouble) {
  char separator[8] = {};
  // The decimal separator is the user's setting, so the case for 1.5 is put together with whatever
  // the system reports, a point or a comma.
  ASSERT_GT(::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator), 0);
  struct Case {
    std::string text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"2002", true, 2002}, {" 12 ", true, 12},  {"-1", true, -1},   {"0000", true, 0},
      {"0", true, 0},       {"+7", true, 7},     {"abc", false, 0},  {"", false, 0},
      {"20x", false, 0},    {std::string("1") + separator + "5", true, 1.5},
  };
  for (const Case& c : cases) {
    // Starts at a number that no case expects, so a success that sets no value is noticed.
    double value = -99;
    EXPECT_EQ(win32::TextToDouble(c.text, &value), c.ok) << "[" << c.text << "]";
    if (c.ok) {
      EXPECT_EQ(value, c.value) << "[" << c.text << "]";
    }
  }
}

// Points a standard handle elsewhere for the length of a test.
class StdHandleRedirect {
 public:
  // The standard handle belongs to the whole process. The old one is kept for the destructor, and
  // the new one stays the caller's to close once the redirect has gone.
  StdHandleRedirect(DWORD which, HANDLE to) : which_(which), saved_(::GetStdHandle(which)) {
    ::SetStdHandle(which, to);
  }
  ~StdHandleRedirect() { ::SetStdHandle(which_, saved_); }

 private:
  DWORD which_;
  HANDLE saved_;
};

HANDLE CreateInheritable(const std::string& path) {
  // TRUE marks the handle as inheritable; without it a child started with this handle as its
  // output could not write to it.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(WindowsEnvTest, RunAndWaitGivesTheExitCode) {
  EXPECT_FALSE(win32::RunAndWait("zorbant-no-such-program.exe", "zorbant-no-such-program.exe a b", 0).started);
  EXPECT_FALSE(win32::RunAndWait(Path("missing.exe"), Path("missing.exe"), 0).started);
  EXPECT_FALSE(win32::RunAndWait("", "", 0).started);
  EXPECT_EQ(win32::RunAndWait(ChildFile(), ChildCommand("exit 7"), 0).exit_code, 7u);
  EXPECT_EQ(win32::RunAndWait(ChildFile(), ChildCommand("exit 3000000000"), 0).exit_code, 3000000000u);
  // A bare name is found beside the calling program.
  EXPECT_EQ(win32::RunAndWait("win32_test_child.exe", "win32_test_child.exe exit 0", 0).exit_code, 0u);
  EXPECT_EQ(win32::RunAndWait("win32_test_child.exe", "win32_test_child.exe exit 42", 0).exit_code, 42u);
}

// A ripper's hidden console: a console all the same, but no one sees it,
// so no one can press Enter in it.
TEST_F(WindowsEnvTest, AConsoleWithoutAWindowIsNoPersonsConsole) {
  DWORD code = 0;
  ASSERT_NO_FATAL_FAILURE(RunInAHiddenConsole("interactive", &code));
  if (code == 0) GTEST_SKIP() << "the child got no console";
  EXPECT_EQ(code, 1u);
  // Nor are a pipe and a file.
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(::CreatePipe(&read, &write, nullptr, 0));
  HANDLE file = CreateInheritable(Path("input.txt"));
  for (HANDLE input : {read, file}) {
    StdHandleRedirect redirect(STD_INPUT_HANDLE, input);
    EXPECT_FALSE(Env::Default()->ConsoleClosesWithProgram());
  }
  ::CloseHandle(read);
  ::CloseHandle(write);
  ::CloseHandle(file);
}

// A console made for the program closes with it: only there would its
// message vanish.  One that another program shares (cmd.exe, a batch file,
// a console ripper) stays open, and no one need press Enter.
TEST_F(WindowsEnvTest, AConsoleSharedWithAnotherProgramStaysOpen) {
  DWORD code = 0;
  ASSERT_NO_FATAL_FAILURE(RunInAHiddenConsole("alone", &code));
  if (code == 0) GTEST_SKIP() << "the child got no console";
  EXPECT_EQ(code, 1u);
  ASSERT_NO_FATAL_FAILURE(RunInAHiddenConsole("shared", &code));
  EXPECT_EQ(code, 2u);
}

// A console shows characters, whatever its code page: the text goes in as
// UTF-16.
TEST_F(WindowsEnvTest, TextAtAConsoleShowsInAnyScript) {
  DWORD code = 0;
  ASSERT_NO_FATAL_FAILURE(RunInAHiddenConsole("console-text", &code));
  // As with the other console test, 0 says that the child had no console, which is no failure of
  // the text output.
  if (code == 0) GTEST_SKIP() << "the child got no console";
  EXPECT_EQ(code, 1u);
}

TEST_F(WindowsEnvTest, RunAndWaitHandsOnCommandLineHandlesDirectoryAndWindowFlags) {
  const std::string out = Path("child.txt");
  const std::string command =
      "win32_test_child.exe report \"in file.wav\" \"\" \"out\"\".mpc\" --stderr \"C:\\a b\\\" x";
  for (const std::uint16_t show : {std::uint16_t{SW_HIDE}, std::uint16_t{SW_SHOWNORMAL}}) {
    HANDLE handle = CreateInheritable(out);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    {
      StdHandleRedirect redirect(STD_OUTPUT_HANDLE, handle);
      EXPECT_EQ(win32::RunAndWait("win32_test_child.exe", command, show).exit_code, 0u);
    }
    ::CloseHandle(handle);

    char cwd[MAX_PATH + 1];
    const DWORD n = ::GetCurrentDirectoryA(sizeof cwd, cwd);
    const std::string expected = "cmdline=" + command + "\r\n" +
                                 "arg=[report]\r\n"
                                 "arg=[in file.wav]\r\n"
                                 "arg=[out.mpc]\r\n"
                                 "arg=[--stderr]\r\n"
                                 "arg=[C:\\a b\\]\r\n"
                                 "arg=[x]\r\n"
                                 "cwd=" + std::string(cwd, n) + "\r\n" +
                                 "flags=" + std::to_string(STARTF_USESHOWWINDOW) +
                                 " show=" + std::to_string(show) + "\r\n" +
                                 "acp=65001\r\n";
    EXPECT_EQ(ReadFileBytes(out), expected);
  }
}

// The child gets our environment, text in any script whole, with the mark
// that an instance of the program refuses to run under; and it runs in a
// job of ours.
TEST_F(WindowsEnvTest, RunAndWaitMarksTheEnvironmentAndRunsTheChildInAJob) {
  const std::string value = "Bj\xC3\xB6rk \xE6\x97\xA5\xE6\x9C\xAC";
  // This test program runs in the ANSI code page; the child in UTF-8.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"ZORBANT_TEST_VALUE", L"Bj\u00F6rk \u65E5\u672C"));
  const std::string out = Path("child.txt");
  HANDLE handle = CreateInheritable(out);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  {
    StdHandleRedirect redirect(STD_OUTPUT_HANDLE, handle);
    EXPECT_EQ(win32::RunAndWait("win32_test_child.exe",
                                "win32_test_child.exe environment ZORBANT_TEST_VALUE zorbant_encoder_parent", 0)
                  .exit_code,
              0u);
  }
  ::CloseHandle(handle);
  ::SetEnvironmentVariableW(L"ZORBANT_TEST_VALUE", nullptr);
  EXPECT_EQ(ReadFileBytes(out), "ZORBANT_TEST_VALUE=[" + value + "]\r\n" +
                                    "zorbant_encoder_parent=[" + std::to_string(::GetCurrentProcessId()) +
                                    "]\r\nin job=1\r\n");
  // Our own environment stays without the mark.
  EXPECT_EQ(::GetEnvironmentVariableA(kEncoderParentMark, nullptr, 0), 0u);
}

// The first assignment to a job fails, as it does inside a job that takes
// no second one (a ripper's, before Windows 8).
int job_assignments = 0;
BOOL WINAPI FirstAssignmentFails(HANDLE job, HANDLE process) {
  if (job_assignments++ == 0) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return ::AssignProcessToJobObject(job, process);
}

// Inside a job that takes no second one the first assignment fails: the
// encoder is started again, breaking away, and that one runs, once, in our
// job (which ends it when the program ends).
TEST_F(WindowsEnvTest, WhenTheFirstJobAssignmentFailsTheSecondChildRunsInOurJob) {
  const std::string out = Path("child.txt");
  HANDLE handle = CreateInheritable(out);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  {
    StdHandleRedirect redirect(STD_OUTPUT_HANDLE, handle);
    const std::unique_ptr<Env> env = win32::NewEnvAssigningJobsBy(FirstAssignmentFails);
    ProcessLaunch launch;
    launch.arguments = {"win32_test_child.exe", "job"};
    EXPECT_EQ(env->RunAndWait(launch).exit_code, 0u);
    EXPECT_EQ(job_assignments, 2);
  }
  ::CloseHandle(handle);
  // Once, and in a job: this test runs in none.
  EXPECT_EQ(ReadFileBytes(out), "in job=1\r\n");
}

TEST(WindowsCodePage, TheManifestMakesTheCodePageUtf8) {
  // The child carries the program's manifest and checks its conversions.
  EXPECT_EQ(win32::RunAndWait("win32_test_child.exe", "win32_test_child.exe code-page", 0).exit_code, 0u);
}

TEST_F(WindowsEnvTest, ProbesStandardHandles) {
  HANDLE file = CreateInheritable(Path("out.bin"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE read_end, write_end;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  // NUL stands in for a console here: the system counts both as character devices, and NUL is
  // there without a window.
  HANDLE nul = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  struct Case {
    HANDLE handle;
    win32::HandleKind kind;
  };
  // A missing standard handle can show as a null pointer or as INVALID_HANDLE_VALUE; both must
  // count as unusable.
  const Case cases[] = {
      {file, win32::HandleKind::kDiskFile},
      {write_end, win32::HandleKind::kPipe},
      {nul, win32::HandleKind::kCharacterDevice},
      {INVALID_HANDLE_VALUE, win32::HandleKind::kUnusable},
      {nullptr, win32::HandleKind::kUnusable},
  };
  for (const Case& c : cases) {
    // Output and error get the same handle, so both streams are probed with each kind.
    StdHandleRedirect out(STD_OUTPUT_HANDLE, c.handle);
    StdHandleRedirect err(STD_ERROR_HANDLE, c.handle);
    EXPECT_EQ(win32::ProbeStandardHandle(win32::StandardStream::kOutput), c.kind);
    EXPECT_EQ(win32::ProbeStandardHandle(win32::StandardStream::kError), c.kind);
    // For Env it is enough that the output can be used; the kind of handle does not matter.
    EXPECT_EQ(env_->ProbeStdout(), c.kind != win32::HandleKind::kUnusable);
  }
  ::CloseHandle(nul);
  ::CloseHandle(read_end);
  ::CloseHandle(write_end);
  ::CloseHandle(file);
}

TEST_F(WindowsEnvTest, WritesStandardHandlesUnchanged) {
  HANDLE file = CreateInheritable(Path("err.bin"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Eight bytes, the length given because of the zero byte. They are the ones a text mode would
  // change or stop at: a lone line feed, a carriage return with a line feed, a zero byte and 1A.
  const std::string bytes("a\nb\r\n\0\x1A\xFF", 8);
  {
    // Both streams share one handle and so one position: the second write goes behind the first
    // and does not cover it.
    StdHandleRedirect out(STD_OUTPUT_HANDLE, file);
    StdHandleRedirect err(STD_ERROR_HANDLE, file);
    ASSERT_TRUE(env_->WriteStdout(bytes).ok());
    ASSERT_TRUE(env_->WriteStderr(bytes).ok());
  }
  ::CloseHandle(file);
  EXPECT_EQ(ReadFileBytes(Path("err.bin")), bytes + bytes);

  StdHandleRedirect none(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
  EXPECT_EQ(env_->WriteStdout("x").Message(), "I/O error 6");  // ERROR_INVALID_HANDLE
}

TEST(WindowsStandardInput, ReadsOneLine) {
  struct Case {
    std::string input;
    bool close;  // the writer ends the input
    std::string line;
    std::string left;
  };
  // A carriage return ends the line, with or without a line feed after it; a lone line feed is
  // part of the text, so "a\nb\r\n" gives "a\nb". In "abc\rrest" the r must stay in the pipe
  // although it had to be looked at.
  const Case cases[] = {
      {"abc\r\nrest", false, "abc", "rest"},
      {"abc\rrest", false, "abc", "rest"},
      {"a\nb\r\n", false, "a\nb", ""},
      {"ab\x1A" "cd", false, "ab", "cd"},
      {"no line end", true, "no line end", ""},
      {"", true, "", ""},
  };
  for (const Case& c : cases) {
    HANDLE read_end, write_end;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
    DWORD put = 0;
    if (!c.input.empty()) {
      ASSERT_TRUE(::WriteFile(write_end, c.input.data(), static_cast<DWORD>(c.input.size()), &put,
                              nullptr));
    }
    // Closed before the reading, so that the end of the input is there to be found; in the other
    // cases an open writer would make a read too far wait for ever.
    if (c.close) ::CloseHandle(write_end);
    {
      StdHandleRedirect redirect(STD_INPUT_HANDLE, read_end);
      EXPECT_EQ(Env::Default()->ReadStdinLine(), c.line) << c.input;
    }
    // Stays 0 when the peek fails, as it may once the writer has closed and the pipe is empty;
    // those cases expect nothing left. Peeking neither waits nor takes bytes out.
    DWORD available = 0;
    ::PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr);
    EXPECT_EQ(available, c.left.size()) << c.input;
    if (!c.close) ::CloseHandle(write_end);
    ::CloseHandle(read_end);
  }
}

TEST_F(WindowsEnvTest, ReadsOneLineFromAFile) {
  WriteFileBytes("in.txt", "abc\rX");
  HANDLE file = ::CreateFileA(Path("in.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    StdHandleRedirect redirect(STD_INPUT_HANDLE, file);
    EXPECT_EQ(env_->ReadStdinLine(), "abc");
  }
  LARGE_INTEGER zero = {}, at = {};
  // Moving by zero from the current place changes nothing and gives the position.
  ASSERT_TRUE(::SetFilePointerEx(file, zero, &at, FILE_CURRENT));
  EXPECT_EQ(at.QuadPart, 4);  // the byte after the carriage return is no line feed: it stays
  ::CloseHandle(file);
}

// Long names get the \\?\ form, which the system takes as it stands: they
// are cleaned up first, as the system would.  Short ones go as they are.
TEST(WindowsPath, LongNamesAreMadeAbsoluteCleanedUpAndMarked) {
  // Three parts of 100 letters, their separators and "x.mpc" make 308 characters, more than the
  // 260 of MAX_PATH.
  const std::string part(100, 'p');
  const std::string tail = part + "\\" + part + "\\" + part + "\\x.mpc";
  const std::wstring wide_tail = win32::WideOf(tail);
  struct Case {
    std::string name;
    std::wstring path;
  };
  // The short names come back untouched, even with slashes and "..". In the long ones slashes turn
  // into backslashes, "q/.." and "." go, a server name gets the UNC form, and a name that already
  // has the mark does not get a second one.
  const Case cases[] = {
      {"x.mpc", L"x.mpc"},
      {"C:/a/../b.mpc", L"C:/a/../b.mpc"},
      {"C:\\" + tail, L"\\\\?\\C:\\" + wide_tail},
      {"C:/q/../" + part + "/./" + part + "\\" + part + "/x.mpc", L"\\\\?\\C:\\" + wide_tail},
      {"\\\\server\\share\\" + tail, L"\\\\?\\UNC\\server\\share\\" + wide_tail},
      {"\\\\?\\C:\\" + tail, L"\\\\?\\C:\\" + wide_tail},
      {"C:\\\xE8\xA1\xA8\\" + tail, L"\\\\?\\C:\\\u8868\\" + wide_tail},
  };
  for (const Case& c : cases) EXPECT_EQ(win32::SystemPath(c.name), c.path) << c.name;
  // A relative one gets the current directory's.
  wchar_t cwd[MAX_PATH + 1];
  const DWORD n = ::GetCurrentDirectoryW(MAX_PATH + 1, cwd);
  // If the buffer is too small, the call gives the size needed instead of the length, hence the
  // upper bound.
  ASSERT_TRUE(n > 0 && n <= MAX_PATH);
  std::wstring folder(cwd, n);
  // The root of a drive comes with its backslash, other folders without.
  if (folder.back() != L'\\') folder.push_back(L'\\');
  // Checked for a folder on a drive alone, since one on a server would need the UNC form.
  if (folder.size() >= 2 && folder[1] == L':') {
    EXPECT_EQ(win32::SystemPath(tail), L"\\\\?\\" + folder + wide_tail);
  }
}

// What counts is the length of the full name: a short name in a deep current
// folder is as long as its folder makes it.
TEST_F(WindowsEnvTest, AShortNameInADeepFolderIsALongName) {
  std::wstring deep = L"\\\\?\\" + win32::WideOf(dir_.substr(0, dir_.size() - 1));
  for (int i = 0; i < 3; ++i) {
    deep += L"\\" + std::wstring(90, L'd');
    ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr));
  }
  wchar_t before[MAX_PATH + 1];
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH + 1, before), 0u);
  EXPECT_EQ(win32::SystemPath("x.mpc"), L"x.mpc");
  if (!::SetCurrentDirectoryW(deep.c_str())) GTEST_SKIP() << "no current folder this long here";
  EXPECT_EQ(win32::SystemPath("x.mpc"), deep + L"\\x.mpc");
  EXPECT_EQ(win32::SystemPath("..\\y.mpc"), deep.substr(0, deep.rfind(L'\\')) + L"\\y.mpc");
  std::unique_ptr<File> file;
  EXPECT_TRUE(env_->Create("x.mpc", &file).ok());
  file.reset();
  EXPECT_TRUE(env_->Exists("x.mpc"));
  EXPECT_TRUE(env_->Delete("x.mpc").ok());
  ASSERT_TRUE(::SetCurrentDirectoryW(before));
  for (int i = 0; i < 3; ++i, deep.resize(deep.rfind(L'\\'))) ::RemoveDirectoryW(deep.c_str());
}

// Parallel runs and their encoders write into one log: it is shared for
// reading and writing, every write lands at its end, and it is never emptied.
TEST_F(WindowsEnvTest, LogFileIsSharedAndAppendedTo) {
  std::unique_ptr<File> log, other;
  // Opening an existing log must not make one, and kCreate makes the file but not the folder it
  // lies in.
  EXPECT_EQ(env_->OpenLogFile(Path("log.txt"), LogFileOpen::kExisting, &log).code(), kFileNotFound);
  EXPECT_EQ(env_->OpenLogFile(Path("no\\log.txt"), LogFileOpen::kCreate, &log).code(), kInvalidFilename);

  // Eight bytes: "earlier" and an old end mark, 1A. Cutting at 7 takes off the mark alone.
  WriteFileBytes("log.txt", "earlier\x1A");
  ASSERT_TRUE(env_->OpenLogFile(Path("log.txt"), LogFileOpen::kExisting, &log).ok());
  char buffer[16];
  ASSERT_TRUE(ReadFully(*log, buffer, 8).ok());
  ASSERT_TRUE(log->Seek(7).ok());
  ASSERT_TRUE(log->Truncate().ok());
  // Although asked to create, this open finds the log and must leave "earlier" in it.
  ASSERT_TRUE(env_->OpenLogFile(Path("log.txt"), LogFileOpen::kCreate, &other).ok());
  ASSERT_TRUE(other->Write("B1 ", 3).ok());
  ASSERT_TRUE(log->Seek(0).ok());  // a write never lands but at the end
  ASSERT_TRUE(log->Write("A1 ", 3).ok());
  ASSERT_TRUE(other->Write("B2 ", 3).ok());
  ASSERT_TRUE(log->Write("A2", 2).ok());
  // Opens the log as another program would, for reading and writing, while log and other are still
  // open.
  HANDLE writer = ::CreateFileA(Path("log.txt").c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  ::CloseHandle(writer);
  ASSERT_TRUE(log->Close().ok());
  ASSERT_TRUE(other->Close().ok());
  // The pieces stand in the order of the writes, whichever handle made them: B1, A1, B2, A2 behind
  // the old text.
  EXPECT_EQ(ReadFileBytes(Path("log.txt")), "earlierB1 A1 B2 A2");
}

}  // namespace
}  // namespace zorbant
