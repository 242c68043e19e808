// An Env that hands every call on to another and counts the file calls, to
// show how much of a file an operation touches.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Env.h"

namespace zorbant::bench {

struct IoCounts {
  std::int64_t reads = 0, read_bytes = 0;
  std::int64_t writes = 0, write_bytes = 0;
  std::int64_t opens = 0, creates = 0, renames = 0, deletes = 0, truncates = 0;
  // Where the first reads began and how many bytes they asked for.
  std::vector<std::pair<std::int64_t, std::size_t>> first_reads;

  // The first reads as "[from,to) ..." with offsets from |size|'s end when
  // they lie in its second half.
  std::string DescribeReads(std::int64_t size) const;
};

class CountingEnv final : public Env {
 public:
  explicit CountingEnv(Env* target = Env::Default()) : target_(target) {}

  IoCounts counts;

  Status OpenExisting(const std::string& name, FileAccess access, std::unique_ptr<File>* file) override;
  Status Create(const std::string& name, std::unique_ptr<File>* file) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Delete(const std::string& name) override;
  bool Exists(const std::string& name) override { return target_->Exists(name); }
  Status CopyAttributes(const std::string& from, const std::string& to) override {
    return target_->CopyAttributes(from, to);
  }
  std::u16string CodePageToWide(std::string_view text) override { return target_->CodePageToWide(text); }
  std::string WideToCodePage(std::u16string_view text) override { return target_->WideToCodePage(text); }

 private:
  Status Wrap(Status status, std::unique_ptr<File>* file);

  Env* target_;
};

}  // namespace zorbant::bench
