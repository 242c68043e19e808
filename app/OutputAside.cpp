#include "app/OutputAside.h"

#include "app/FailurePath.h"

namespace zorbant {
namespace {

constexpr char kAsideSuffix[] = ".zorbant-old";
constexpr char kFolderNotWritable[] = "the folder may not be written";
constexpr char kIsFolder[] = "it is a folder";

// The failure |why| about |name|, |otherwise| its reason where the system
// gives none.
[[noreturn]] void ThrowWithReason(const Status& why, std::string_view otherwise, const std::string& name) {
  ThrowAbout(EInOutError(why.code(), why.Message(), std::string(why.Reason().empty() ? otherwise : why.Reason())),
             name);
}

}  // namespace

std::string AsideName(const std::string& name, int n) {
  std::string aside = name + kAsideSuffix;
  if (n > 1) {
    aside += '-';
    aside += std::to_string(n);
  }
  return aside;
}

TOutputAside::TOutputAside(Env& env, const std::string& name, bool certain) : env_(env), name_(name), file_(name) {
  existed_ = env_.Exists(name_);
  if (!existed_) {
    // Nothing to move; an earlier run that ended before its encoder wrote
    // may have left the file before it aside.
    for (int n = 1; env_.Exists(AsideName(file_, n)); ++n) earlier_.push_back(AsideName(file_, n));
    return;
  }
  // A link stays, and the file it names goes aside: the encoder alone
  // writes through the link.
  if (std::string target = env_.LinkTarget(name_); !target.empty()) file_ = std::move(target);
  if (env_.IsFolder(file_)) {
    if (!certain) return;
    // What the encoder would meet: the system's own failure for a folder.
    std::unique_ptr<File> folder;
    Status why = env_.OpenExisting(file_, FileAccess::kReadWrite, &folder);
    if (why.ok()) why = Status::Error(kAccessDenied);
    ThrowWithReason(why, kIsFolder, name_);
  }
  // A device under the name would stay renamed: the delete that ends a
  // re-rip takes files only.
  if (!env_.IsPlainFile(file_)) return;
  // Asides that earlier runs left behind are never overwritten: the next
  // free name is taken.
  for (int n = 1;; ++n) {
    const std::string aside = AsideName(file_, n);
    const Status moved = env_.Rename(file_, aside);
    if (moved.ok()) {
      aside_ = aside;
      return;
    }
    if (!moved.IsAlreadyExists()) {
      if (!certain) return;
      // A folder that may not be written, a file held open.
      ThrowWithReason(moved, moved.Is(kAccessDenied) ? kFolderNotWritable : "", name_);
    }
    earlier_.push_back(aside);
  }
}

bool TOutputAside::Restore() {
  if (aside_.empty()) return true;
  if (env_.Exists(file_) && !env_.Delete(file_).ok()) return false;
  if (!env_.Rename(aside_, file_).ok()) return false;
  aside_.clear();
  return true;
}

bool TOutputAside::SyncNew() {
  if (aside_.empty()) return true;
  // The old file is the only whole rip until the new one is on disk.
  std::unique_ptr<File> file;
  if (!env_.OpenExisting(file_, FileAccess::kReadWrite, &file).ok() || !file->Sync().ok()) {
    aside_.clear();  // it stays where it is
    return false;
  }
  file->Close();
  return true;
}

void TOutputAside::DropOld() {
  if (aside_.empty()) return;
  env_.Delete(aside_);  // one left behind harms nothing
  aside_.clear();
}

}  // namespace zorbant
