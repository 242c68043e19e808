// Files held in memory, behind the same Env as the real ones, so that a
// fuzzer runs the reader and the writer without touching the disk.  It keeps
// the POSIX behaviour the library meets: a seek past the end is allowed and a
// write there leaves zeros in the gap, a seek before the start fails with
// EINVAL, a deleted file stays readable through handles still open, and a
// rename never replaces a file.  Code page conversions are the real Env's.
// A file cannot grow past kCapacity: such a write fails as on a full disk
// (a footer with a negative TagSize sends the writer up to 2 GiB past the end).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/Env.h"

namespace zorbant {

class MemEnv final : public Env {
 public:
  static constexpr std::size_t kCapacity = 64u << 20;

  explicit MemEnv(Env* code_page = Env::Default()) : code_page_(code_page) {}

  // Makes or replaces a file with |bytes|.
  void Put(const std::string& name, std::string bytes);
  // The bytes of a file; empty when there is none.
  std::string Get(const std::string& name) const;

  Status OpenExisting(const std::string& name, FileAccess access,
                      std::unique_ptr<File>* file) override;
  Status Create(const std::string& name, std::unique_ptr<File>* file) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Delete(const std::string& name) override;
  bool Exists(const std::string& name) override { return files_.count(name) != 0; }
  // Files in memory have no attributes.
  Status CopyAttributes(const std::string& from, const std::string& to) override {
    return Exists(from) && Exists(to) ? Status::OK() : Status::Error(kFileNotFound);
  }

  std::u16string CodePageToWide(std::string_view text) override {
    return code_page_->CodePageToWide(text);
  }
  std::string WideToCodePage(std::u16string_view text) override {
    return code_page_->WideToCodePage(text);
  }

 private:
  Env* code_page_;
  std::map<std::string, std::shared_ptr<std::string>> files_;
};

}  // namespace zorbant
