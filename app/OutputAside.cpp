#include "app/OutputAside.h"

namespace zorbant {
namespace {

constexpr char kAsideSuffix[] = ".zorbant-old";
// Asides that earlier runs left behind are never overwritten; past this
// many the run goes on without one.
constexpr int kAsideTries = 9;

}  // namespace

std::string AsideName(const std::string& name, int n) {
  std::string aside = name + kAsideSuffix;
  if (n > 1) {
    aside += '-';
    aside += std::to_string(n);
  }
  return aside;
}

TOutputAside::TOutputAside(Env& env, const std::string& name) : env_(env), name_(name) {
  existed_ = env_.Exists(name_);
  // A folder or a device under the name would stay renamed: the delete
  // that ends a re-rip takes files only.
  if (!existed_ || !env_.IsPlainFile(name_)) return;
  for (int n = 1; n <= kAsideTries; ++n) {
    const std::string aside = AsideName(name_, n);
    const Status moved = env_.Rename(name_, aside);
    if (moved.ok()) {
      aside_ = aside;
      return;
    }
    // A read-only folder, a file held open: the run goes on without.
    if (!moved.IsAlreadyExists()) return;
  }
}

void TOutputAside::Restore() {
  if (aside_.empty()) return;
  if (env_.Exists(name_) && !env_.Delete(name_).ok()) return;
  if (env_.Rename(aside_, name_).ok()) aside_.clear();
}

void TOutputAside::Discard() {
  if (aside_.empty()) return;
  // The old file is the only whole rip until the new one is on disk: a
  // power cut must not take both.
  std::unique_ptr<File> file;
  if (!env_.OpenExisting(name_, FileAccess::kReadWrite, &file).ok() || !file->Sync().ok()) return;
  file->Close();
  env_.Delete(aside_);  // one left behind harms nothing
  aside_.clear();
}

}  // namespace zorbant
