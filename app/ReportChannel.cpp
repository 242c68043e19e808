#include "app/ReportChannel.h"

#include <string>

#include "app/Texts.h"
#include "platform/Failure.h"

namespace zorbant {
namespace {

constexpr std::int64_t kEndMarkWindow = 128;
constexpr char kEndMark = 26;

std::unique_ptr<File> OpenForAppending(Env& env, const std::string& name) {
  std::unique_ptr<File> file;
  Check(env.OpenLogFile(name, LogFileOpen::kExisting, &file));
  std::int64_t size = 0;
  Check(file->Size(&size));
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

void TReportChannel::Write(std::string_view bytes) {
  if (closed_) return;
  if (log_) {
    Check(log_->Write(bytes.data(), bytes.size()));
  } else if (console_ok_) {
    Check(env_.WriteStderr(bytes));
  }
}

void TReportChannel::WriteLine(std::string_view text) {
  std::string line(text);
  line += kLineEnd;
  Write(line);
}

void TReportChannel::OpenLog(const std::string& name) {
  try {
    log_ = OpenForAppending(env_, name);
  } catch (const EFailure&) {
    log_.reset();
    std::unique_ptr<File> created;
    Check(env_.OpenLogFile(name, LogFileOpen::kCreate, &created));
    log_ = std::move(created);
  }
}

void TReportChannel::Close() {
  closed_ = true;
  if (!log_) return;
  std::unique_ptr<File> log = std::move(log_);
  Check(log->Close());
}

}  // namespace zorbant
