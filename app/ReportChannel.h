// Where the program's own lines go: standard error, or the --stderr log
// file, which the encoder appends to after us.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Env.h"

namespace zorbant {

class TReportChannel {
 public:
  // On standard error, which is written only when standard output is usable.
  TReportChannel(Env& env, bool console_ok) : env_(env), console_ok_(console_ok) {}

  TReportChannel(const TReportChannel&) = delete;
  TReportChannel& operator=(const TReportChannel&) = delete;
  // Lines still held for the log go in, as far as it takes them.
  ~TReportChannel();

  // |text| and a line end.  On standard error each line is written before
  // this returns, and one that cannot be written is dropped.  For the log
  // the lines are held, and go in at Close in one write: runs that share
  // the log keep their reports whole.
  void WriteLine(std::string_view text);
  // Bytes as they are, with no line end.
  void Write(std::string_view bytes);

  // Leaves standard error for the file |name|, opened for appending: an end
  // mark (byte 26) within its last 128 bytes is cut off with all after it.
  // When the file cannot be opened so, it is made.
  void OpenLog(const std::string& name);
  // Writes the lines held for the log and closes it; nothing is written
  // after this, until Reopen.
  void Close();
  // After Close, for lines that come after the encoder's: the log is opened
  // for appending again, and takes them at the next Close.  Standard error
  // takes them as before.
  void Reopen();

 private:
  Env& env_;
  bool console_ok_;
  bool closed_ = false;
  std::unique_ptr<File> log_;
  std::string log_name_;  // for the messages of its failures
  std::string held_;      // the log's lines until Close
};

}  // namespace zorbant
