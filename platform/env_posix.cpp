// The POSIX side of the platform seam.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // renameat2
#endif

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Env.h"
#include "platform/Utf8CodePage.h"

namespace zorbant {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The one place where errno becomes a program error code.  |path| is the
// file an open or rename named, to tell a missing file from a missing folder.
Status ErrnoStatus(int err, const std::string* path = nullptr) {
  switch (err) {
    case ENOENT:
      if (path != nullptr && !IsDirectory(ParentOf(*path))) return Status::Error(kInvalidFilename);
      return Status::Error(kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
      return Status::Error(kInvalidFilename);
    case EMFILE:
    case ENFILE:
      return Status::Error(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
      return Status::Error(kAccessDenied);
    case ENOSPC:
      return Status::Error(kDiskFull);
    case EEXIST:
      return Status::AlreadyExists(err);
    default:
      return Status::Error(err);
  }
}

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { Close(); }

  Status Size(std::int64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus(errno);
    *size = st.st_size;
    return Status::OK();
  }

  Status Position(std::int64_t* position) override {
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return ErrnoStatus(errno);
    *position = at;
    return Status::OK();
  }

  Status Seek(std::int64_t position) override {
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return ErrnoStatus(errno);
    return Status::OK();
  }

  Status Read(void* buffer, std::size_t n, std::size_t* bytes_read) override {
    char* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      ssize_t got = ::read(fd_, out + done, n - done);
      if (got < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus(errno);
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    *bytes_read = done;
    return Status::OK();
  }

  Status Write(const void* data, std::size_t n) override {
    const char* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
      ssize_t put = ::write(fd_, in + done, n - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus(errno);
      }
      if (put == 0) return Status::Error(kDiskFull);
      done += static_cast<std::size_t>(put);
    }
    return Status::OK();
  }

  Status Truncate() override {
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(fd_, at) != 0) return ErrnoStatus(errno);
    return Status::OK();
  }

  Status Close() override {
    if (fd_ < 0) return Status::OK();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return ErrnoStatus(errno);
    return Status::OK();
  }

 private:
  int fd_;
};

Status OpenFd(const std::string& name, int flags, std::unique_ptr<File>* file) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrnoStatus(errno, &name);
  *file = std::make_unique<PosixFile>(fd);
  return Status::OK();
}

class PosixEnv final : public Env {
 public:
  Status OpenExisting(const std::string& name, FileAccess access,
                      std::unique_ptr<File>* file) override {
    return OpenFd(name, access == FileAccess::kReadWrite ? O_RDWR : O_RDONLY, file);
  }

  Status Create(const std::string& name, std::unique_ptr<File>* file) override {
    return OpenFd(name, O_RDWR | O_CREAT | O_TRUNC, file);
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      return Status::OK();
    if (errno != EINVAL && errno != ENOSYS) return ErrnoStatus(errno, &from);
    // The file system cannot rename without replacing: a hard link cannot
    // replace either.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return Status::OK();
    }
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP)) return ErrnoStatus(errno, &from);
    // No hard links either (FAT and the like): look first.
    if (Exists(to)) return Status::AlreadyExists(EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0) return ErrnoStatus(errno, &from);
    return Status::OK();
  }

  Status Delete(const std::string& name) override {
    if (::unlink(name.c_str()) != 0) return ErrnoStatus(errno, &name);
    return Status::OK();
  }

  bool Exists(const std::string& name) override {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
  }

  // The code page of a POSIX system is UTF-8.
  std::u16string CodePageToWide(std::string_view text) override { return DecodeUtf8Strict(text); }
  std::string WideToCodePage(std::u16string_view text) override { return EncodeUtf8Strict(text); }
};

}  // namespace

Env* Env::Default() {
  static PosixEnv* env = new PosixEnv;
  return env;
}

}  // namespace zorbant
