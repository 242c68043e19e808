// A test Env over a real one that logs every file operation and can make the
// k-th of them fail, so that a test can stop the reader or the writer at each
// step in turn and look at what is left on disk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Env.h"

namespace zorbant {

enum class FileOp {
  kOpenExisting, kCreate, kRename, kDelete, kCopyAttributes,
  kSize, kPosition, kSeek, kRead, kWrite, kTruncate, kSync, kClose, kKernelCopy
};

inline const char* FileOpName(FileOp op) {
  switch (op) {
    case FileOp::kOpenExisting: return "open";
    case FileOp::kCreate: return "create";
    case FileOp::kRename: return "rename";
    case FileOp::kDelete: return "delete";
    case FileOp::kCopyAttributes: return "copy attributes";
    case FileOp::kSize: return "size";
    case FileOp::kPosition: return "position";
    case FileOp::kSeek: return "seek";
    case FileOp::kRead: return "read";
    case FileOp::kWrite: return "write";
    case FileOp::kTruncate: return "truncate";
    case FileOp::kSync: return "sync";
    case FileOp::kClose: return "close";
    case FileOp::kKernelCopy: return "copy in the kernel";
  }
  return "?";
}

struct FileOpRecord {
  FileOp op;
  std::string name;  // the file named, or the one the handle was opened on
  // For a rename or a delete: handles still open on the file it names
  // (Windows refuses to rename or delete a file that is open).
  int open_handles = 0;
};

class FaultEnv final : public Env {
 public:
  explicit FaultEnv(Env* base = Env::Default()) : base_(base) {}

  // Makes operation number |k| (from 1, over all operations) fail with
  // |status|.  With |short_write|, a failing write first stores half of its
  // bytes, as a disk does that fills up during the write.  0 fails nothing.
  void FailAt(std::size_t k, Status status, bool short_write = false) {
    fail_at_ = k;
    injected_ = status;
    short_write_ = short_write;
    also_fail_at_.clear();
  }
  // Makes operation number |k| fail as well, with the same status.
  void AlsoFailAt(std::size_t k) { also_fail_at_.push_back(k); }

  // Called before each operation runs, to look at the files at that moment.
  void OnEachOperation(std::function<void(const FileOpRecord&)> watch) { watch_ = std::move(watch); }

  // The disk has room for |n| more bytes from now on: a write that makes a
  // file longer takes room, a cut gives it back.  The write that would need
  // more stores what fits and fails as on a full disk.
  void DiskFullAfter(std::size_t n) {
    disk_limited_ = true;
    disk_left_ = n;
  }

  // Every file's size is told as |n| bytes more than it holds, as by a file
  // that another program cut short after its size was taken.
  void SizeTellsMore(std::int64_t n) { size_tells_more_ = n; }
  // Copies go through the files' Read and Write, as on a file system that
  // refuses the kernel's copy, unless this is called: then the real Env
  // copies in the kernel where it would, each copy logged as one operation
  // (which can fail), the bytes not counted against DiskFullAfter.
  void PassKernelCopyOn() { kernel_copy_ = true; }
  // The copies the real Env made in the kernel.
  int kernel_copies() const { return kernel_copies_; }

  const std::vector<FileOpRecord>& log() const { return log_; }
  // Handles neither closed nor destroyed.
  int open_handles() const {
    int n = 0;
    for (const auto& [name, count] : open_) n += count;
    return n;
  }

  Status OpenExisting(const std::string& name, FileAccess access, std::unique_ptr<File>* file) override {
    Status status = Enter(FileOp::kOpenExisting, name);
    if (!status.ok()) return status;
    std::unique_ptr<File> inner;
    status = base_->OpenExisting(name, access, &inner);
    if (status.ok()) *file = std::make_unique<FaultFile>(this, name, std::move(inner));
    return status;
  }

  Status Create(const std::string& name, std::unique_ptr<File>* file) override {
    Status status = Enter(FileOp::kCreate, name);
    if (!status.ok()) return status;
    std::unique_ptr<File> inner;
    status = base_->Create(name, &inner);
    if (status.ok()) *file = std::make_unique<FaultFile>(this, name, std::move(inner));
    return status;
  }

  // The file is made by the real Env's CreateLike, with its protection from
  // the start; logged as a create.
  Status CreateLike(const std::string& name, const std::string& model, std::unique_ptr<File>* file) override {
    Status status = Enter(FileOp::kCreate, name);
    if (!status.ok()) return status;
    std::unique_ptr<File> inner;
    status = base_->CreateLike(name, model, &inner);
    if (status.ok()) *file = std::make_unique<FaultFile>(this, name, std::move(inner));
    return status;
  }

  Status Rename(const std::string& from, const std::string& to) override {
    Status status = Enter(FileOp::kRename, from);
    return status.ok() ? base_->Rename(from, to) : status;
  }

  Status Delete(const std::string& name) override {
    Status status = Enter(FileOp::kDelete, name);
    return status.ok() ? base_->Delete(name) : status;
  }

  Status CopyAttributes(const std::string& from, const std::string& to) override {
    Status status = Enter(FileOp::kCopyAttributes, to);
    return status.ok() ? base_->CopyAttributes(from, to) : status;
  }

  std::optional<Status> CopyInKernel(File& from, std::int64_t offset, std::int64_t length, File& to) override {
    auto* in = dynamic_cast<FaultFile*>(&from);
    auto* out = dynamic_cast<FaultFile*>(&to);
    if (!kernel_copy_ || in == nullptr || out == nullptr) return std::nullopt;
    const Status status = Enter(FileOp::kKernelCopy, out->name());
    if (!status.ok()) return status;
    std::optional<Status> copied = base_->CopyInKernel(in->inner(), offset, length, out->inner());
    if (copied) ++kernel_copies_;
    return copied;
  }

  bool Exists(const std::string& name) override { return base_->Exists(name); }
  std::u16string CodePageToWide(std::string_view text) override { return base_->CodePageToWide(text); }
  std::string WideToCodePage(std::u16string_view text) override { return base_->WideToCodePage(text); }

 private:
  class FaultFile final : public File {
   public:
    FaultFile(FaultEnv* env, std::string name, std::unique_ptr<File> inner)
        : env_(env), name_(std::move(name)), inner_(std::move(inner)) {
      ++env_->open_[name_];
    }
    ~FaultFile() override { MarkClosed(); }

    Status Size(std::int64_t* size) override {
      return Pass(FileOp::kSize, [&] {
        const Status status = inner_->Size(size);
        if (status.ok()) *size += env_->size_tells_more_;
        return status;
      });
    }
    Status Position(std::int64_t* position) override {
      return Pass(FileOp::kPosition, [&] { return inner_->Position(position); });
    }
    Status Seek(std::int64_t position) override {
      return Pass(FileOp::kSeek, [&] { return inner_->Seek(position); });
    }
    Status Read(void* buffer, std::size_t n, std::size_t* bytes_read) override {
      return Pass(FileOp::kRead, [&] { return inner_->Read(buffer, n, bytes_read); });
    }
    Status Write(const void* data, std::size_t n) override {
      Status status = env_->Enter(FileOp::kWrite, name_);
      if (status.ok() && env_->disk_limited_) {
        // Only bytes past the end of the file take room.
        std::int64_t at = 0, size = 0;
        inner_->Position(&at);
        inner_->Size(&size);
        const std::size_t over = static_cast<std::size_t>(std::max<std::int64_t>(size - at, 0));
        const std::size_t growth = n > over ? n - over : 0;
        if (growth > env_->disk_left_) {
          const std::size_t fits = over + env_->disk_left_;
          env_->disk_left_ = 0;
          if (fits > 0) inner_->Write(data, fits);
          return Status::Error(kDiskFull);
        }
        env_->disk_left_ -= growth;
      }
      if (status.ok()) return inner_->Write(data, n);
      if (env_->short_write_ && n / 2 > 0) inner_->Write(data, n / 2);
      return status;
    }
    Status Truncate() override {
      return Pass(FileOp::kTruncate, [&] {
        std::int64_t at = 0, size = 0;
        if (env_->disk_limited_ && inner_->Position(&at).ok() && inner_->Size(&size).ok() && size > at)
          env_->disk_left_ += static_cast<std::size_t>(size - at);  // the room the cut frees
        return inner_->Truncate();
      });
    }
    Status Sync() override { return Pass(FileOp::kSync, [&] { return inner_->Sync(); }); }
    const std::string& name() const { return name_; }
    File& inner() { return *inner_; }
    Status Close() override {
      Status status = env_->Enter(FileOp::kClose, name_);
      // The handle is gone either way, as after a failed close(2).
      inner_->Close();
      MarkClosed();
      return status;
    }

   private:
    template <typename Op>
    Status Pass(FileOp op, Op run) {
      Status status = env_->Enter(op, name_);
      return status.ok() ? run() : status;
    }
    void MarkClosed() {
      if (open_) --env_->open_[name_];
      open_ = false;
    }

    FaultEnv* env_;
    std::string name_;
    std::unique_ptr<File> inner_;
    bool open_ = true;
  };

  // Logs the operation; gives the injected status when its turn has come.
  Status Enter(FileOp op, const std::string& name) {
    FileOpRecord record{op, name};
    if (op == FileOp::kRename || op == FileOp::kDelete) record.open_handles = open_[name];
    log_.push_back(record);
    if (watch_) watch_(record);
    if (log_.size() == fail_at_) return injected_;
    for (std::size_t k : also_fail_at_)
      if (log_.size() == k) return injected_;
    return Status::OK();
  }

  Env* base_;
  std::vector<FileOpRecord> log_;
  std::map<std::string, int> open_;
  std::size_t fail_at_ = 0;
  std::vector<std::size_t> also_fail_at_;
  Status injected_;
  bool short_write_ = false;
  std::function<void(const FileOpRecord&)> watch_;
  bool disk_limited_ = false;
  std::size_t disk_left_ = 0;
  std::int64_t size_tells_more_ = 0;
  bool kernel_copy_ = false;
  int kernel_copies_ = 0;
};

}  // namespace zorbant
