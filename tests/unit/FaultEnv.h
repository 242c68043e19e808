// A test Env over a real one that logs every file operation and can make the
// k-th of them fail, so that a test can stop the reader or the writer at each
// step in turn and look at what is left on disk.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Env.h"

namespace zorbant {

enum class FileOp {
  kOpenExisting, kCreate, kRename, kDelete, kCopyAttributes,
  kSize, kPosition, kSeek, kRead, kWrite, kTruncate, kSync, kClose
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
  }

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

    Status Size(std::int64_t* size) override { return Pass(FileOp::kSize, [&] { return inner_->Size(size); }); }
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
      if (status.ok()) return inner_->Write(data, n);
      if (env_->short_write_ && n / 2 > 0) inner_->Write(data, n / 2);
      return status;
    }
    Status Truncate() override { return Pass(FileOp::kTruncate, [&] { return inner_->Truncate(); }); }
    Status Sync() override { return Pass(FileOp::kSync, [&] { return inner_->Sync(); }); }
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
    return log_.size() == fail_at_ ? injected_ : Status::OK();
  }

  Env* base_;
  std::vector<FileOpRecord> log_;
  std::map<std::string, int> open_;
  std::size_t fail_at_ = 0;
  Status injected_;
  bool short_write_ = false;
};

}  // namespace zorbant
