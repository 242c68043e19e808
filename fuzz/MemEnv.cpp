/*
 * Holds files as shared strings: the name table and the open handles point at the same bytes, so a
 * write through one handle is seen at once by the others and by Get. Position and access right
 * belong to the handle. As a handle keeps its own share of the string, Delete and Rename change
 * the table alone.
 */
#include "fuzz/MemEnv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zorbant {
namespace {

class MemFile final : public File {
 public:
  MemFile(std::shared_ptr<std::string> bytes, bool writable)
      : bytes_(std::move(bytes)), writable_(writable) {}

  Status Size(std::int64_t* size) override {
    *size = static_cast<std::int64_t>(bytes_->size());
    return Status::OK();
  }
  Status Position(std::int64_t* position) override {
    *position = position_;
    return Status::OK();
  }
  Status Seek(std::int64_t position) override {
    if (position < 0) return Status::Platform(EINVAL);
    position_ = position;
    return Status::OK();
  }
  // A position at or past the end gives zero bytes and still OK. With 10 bytes, position 8 and n
  // 4, two bytes come back and the position becomes 10.
  Status Read(void* buffer, std::size_t n, std::size_t* bytes_read) override {
    const auto size = static_cast<std::int64_t>(bytes_->size());
    const std::size_t got =
        position_ >= size ? 0 : std::min<std::size_t>(n, static_cast<std::size_t>(size - position_));
    if (got > 0) std::memcpy(buffer, bytes_->data() + position_, got);
    position_ += static_cast<std::int64_t>(got);
    *bytes_read = got;
    return Status::OK();
  }
  Status Write(const void* data, std::size_t n) override {
    if (!writable_) return Status::Platform(EBADF);
    const auto end = static_cast<std::size_t>(position_) + n;
    // Seek accepts any position from 0 up, so the limit is enforced here, before the resize would
    // allocate the gap.
    if (end > MemEnv::kCapacity) return Status::Error(kDiskFull);
    // Overwriting the middle keeps the bytes behind it. With 10 bytes, position 14 and n 2 the
    // string grows to 16, bytes 10 to 13 zero.
    if (bytes_->size() < end) bytes_->resize(end, '\0');
    if (n > 0) std::memcpy(bytes_->data() + position_, data, n);
    position_ += static_cast<std::int64_t>(n);
    return Status::OK();
  }
  Status Truncate() override {
    if (!writable_) return Status::Platform(EINVAL);
    if (static_cast<std::size_t>(position_) > MemEnv::kCapacity) return Status::Error(kDiskFull);
    // A position past the end lengthens the file with zeros.
    bytes_->resize(static_cast<std::size_t>(position_), '\0');
    return Status::OK();
  }
  Status Sync() override { return Status::OK(); }
  Status Close() override { return Status::OK(); }

 private:
  std::shared_ptr<std::string> bytes_;
  bool writable_;
  std::int64_t position_ = 0;
};

}  // namespace

// The name gets a new string, so handles open on the former one keep its bytes, unlike after
// Create.
void MemEnv::Put(const std::string& name, std::string bytes) {
  files_[name] = std::make_shared<std::string>(std::move(bytes));
}

std::string MemEnv::Get(const std::string& name) const {
  const auto it = files_.find(name);
  return it == files_.end() ? std::string() : *it->second;
}

Status MemEnv::OpenExisting(const std::string& name, FileAccess access,
                            std::unique_ptr<File>* file) {
  const auto it = files_.find(name);
  if (it == files_.end()) return Status::Error(kFileNotFound);
  *file = std::make_unique<MemFile>(it->second, access == FileAccess::kReadWrite);
  return Status::OK();
}

Status MemEnv::Create(const std::string& name, std::unique_ptr<File>* file) {
  // Emptying keeps the file: handles open on it see it empty, as with O_TRUNC.
  auto& bytes = files_[name];
  if (bytes) {
    bytes->clear();
  } else {
    bytes = std::make_shared<std::string>();
  }
  *file = std::make_unique<MemFile>(bytes, true);
  return Status::OK();
}

Status MemEnv::Rename(const std::string& from, const std::string& to) {
  const auto it = files_.find(from);
  if (it == files_.end()) return Status::Error(kFileNotFound);
  if (files_.count(to) != 0) return Status::AlreadyExists(EEXIST);
  // The share is taken before erase destroys the entry.
  auto bytes = it->second;
  files_.erase(it);
  files_[to] = std::move(bytes);
  return Status::OK();
}

Status MemEnv::Delete(const std::string& name) {
  if (files_.erase(name) == 0) return Status::Error(kFileNotFound);
  return Status::OK();
}

}  // namespace zorbant
