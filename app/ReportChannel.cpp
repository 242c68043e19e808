#include "app/ReportChannel.h"

#include <string>

#include "app/FailurePath.h"
#include "app/Texts.h"

namespace zorbant {
namespace {

constexpr std::int64_t kEndMarkWindow = 128;
constexpr char kEndMark = 26;

std::unique_ptr<File> OpenForAppending(Env& env, const std::string& name) {
  std::unique_ptr<File> file;
  Check(env.OpenLogFile(name, LogFileOpen::kExisting, &file));
  std::int64_t size = 0;
  Check(file->Size(&size));
  // In a file of 500 bytes the last 128 are read, from 372 on; a mark at index 100 of them cuts
  // the file at 472. A file of 40 bytes is read whole, and an empty one gives a tail of 0.
  const std::int64_t tail = size < kEndMarkWindow ? size : kEndMarkWindow;
  std::string last(static_cast<std::size_t>(tail), '\0');
  Check(file->Seek(size - tail));
  Check(ReadFully(*file, last.data(), last.size()));
  const std::string::size_type mark = last.find(kEndMark);
  if (mark != std::string::npos) {
    Check(file->Seek(size - tail + static_cast<std::int64_t>(mark)));
    Check(file->Truncate());
  } else {
    Check(file->Seek(size));
  }
  return file;
}

}  // namespace

TReportChannel::~TReportChannel() {
  if (log_ && !held_.empty()) log_->Write(held_.data(), held_.size());
}

void TReportChannel::Write(std::string_view bytes) {
  if (closed_) return;
  if (log_) {
    held_ += bytes;
  } else if (console_ok_) {
    // Diagnostics never stop the main job: text that standard error cannot
    // take is dropped.  A log was asked for, and its failure counts.
    env_.WriteStderr(bytes);
  }
}

void TReportChannel::WriteLine(std::string_view text) {
  std::string line(text);
  line += kLineEnd;
  Write(line);
}

void TReportChannel::OpenLog(const std::string& name) {
  log_name_ = name;
  try {
    log_ = OpenForAppending(env_, name);
  } catch (const EFailure&) {
    log_.reset();
    std::unique_ptr<File> created;
    CheckAbout(env_.OpenLogFile(name, LogFileOpen::kCreate, &created), name);
    log_ = std::move(created);
  }
}

void TReportChannel::Reopen() {
  if (!closed_) return;
  closed_ = false;
  if (!log_name_.empty()) OpenLog(log_name_);
}

void TReportChannel::Close() {
  closed_ = true;
  if (!log_) return;
  std::unique_ptr<File> log = std::move(log_);
  const std::string held = std::move(held_);
  held_.clear();
  if (!held.empty()) CheckAbout(log->Write(held.data(), held.size()), log_name_);
  CheckAbout(log->Close(), log_name_);
}

}  // namespace zorbant
