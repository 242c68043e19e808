/*
 * Counts file operations while passing them on to another Env. Each file opened or created with
 * success is wrapped in a CountingFile that adds to the env's own counts, so the totals cover its
 * files together. Calls are counted before they are forwarded, so failed ones count too, while
 * read bytes are added only after a successful read.
 */
#include "bench/CountingEnv.h"

#include <sstream>

namespace zorbant::bench {
namespace {

constexpr std::size_t kReadsKept = 8;

// Keeps its own idea of the position, so that counting costs no system call.
class CountingFile final : public File {
 public:
  CountingFile(std::unique_ptr<File> target, IoCounts& counts) : target_(std::move(target)), counts_(counts) {}

  Status Size(std::int64_t* size) override { return target_->Size(size); }
  Status Position(std::int64_t* position) override { return target_->Position(position); }
  Status Seek(std::int64_t position) override {
    Status status = target_->Seek(position);
    if (status.ok()) position_ = position;
    return status;
  }
  Status Read(void* buffer, std::size_t n, std::size_t* bytes_read) override {
    ++counts_.reads;
    // Keeps the offset before the read and the length asked for, not the length received, for the
    // first 8 reads across the files that share these counts.
    if (counts_.first_reads.size() < kReadsKept) counts_.first_reads.emplace_back(position_, n);
    Status status = target_->Read(buffer, n, bytes_read);
    if (status.ok()) {
      counts_.read_bytes += static_cast<std::int64_t>(*bytes_read);
      position_ += static_cast<std::int64_t>(*bytes_read);
    }
    return status;
  }
  Status Write(const void* data, std::size_t n) override {
    ++counts_.writes;
    counts_.write_bytes += static_cast<std::int64_t>(n);
    position_ += static_cast<std::int64_t>(n);
    return target_->Write(data, n);
  }
  Status Truncate() override {
    ++counts_.truncates;
    return target_->Truncate();
  }
  Status Sync() override { return target_->Sync(); }
  Status Close() override { return target_->Close(); }

 private:
  std::unique_ptr<File> target_;
  // A reference into the env that made the file, so the counts must outlive it.
  IoCounts& counts_;
  std::int64_t position_ = 0;
};

}  // namespace

std::string IoCounts::DescribeReads(std::int64_t size) const {
  std::ostringstream out;
  for (const auto& [from, n] : first_reads) {
    const std::int64_t to = from + static_cast<std::int64_t>(n);
    // Offsets past the middle are shown from the end: with a size of 1000, 32 bytes at 968 print
    // as [end-32,end-0) and 32 bytes at 0 as [0,32). An offset of exactly 500 still counts from
    // the start.
    if (from > size / 2) {
      out << "[end-" << size - from << ",end-" << size - to << ") ";
    } else {
      out << '[' << from << ',' << to << ") ";
    }
  }
  // |reads| goes on counting after the list is full, so a ninth read shows as the dots.
  if (reads > static_cast<std::int64_t>(first_reads.size())) out << "...";
  return out.str();
}

Status CountingEnv::Wrap(Status status, std::unique_ptr<File>* file) {
  // The open ran while the arguments were evaluated, so *file already holds the target's file
  // here; after a failure it is left as the target set it.
  if (status.ok()) *file = std::make_unique<CountingFile>(std::move(*file), counts);
  return status;
}

Status CountingEnv::OpenExisting(const std::string& name, FileAccess access, std::unique_ptr<File>* file) {
  ++counts.opens;
  return Wrap(target_->OpenExisting(name, access, file), file);
}

Status CountingEnv::Create(const std::string& name, std::unique_ptr<File>* file) {
  ++counts.creates;
  return Wrap(target_->Create(name, file), file);
}

Status CountingEnv::Rename(const std::string& from, const std::string& to) {
  ++counts.renames;
  return target_->Rename(from, to);
}

Status CountingEnv::Delete(const std::string& name) {
  ++counts.deletes;
  return target_->Delete(name);
}

}  // namespace zorbant::bench
