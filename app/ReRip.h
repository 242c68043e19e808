// The files of the run's output around the encoder.  Debian's mpcenc asks
// before it overwrites a file, and an encode that fails half-way would
// destroy the previous rip, so the old files under the names the encoder
// may write are moved aside (TOutputAside) before it runs.  The encoder
// takes the last of two names as its output whatever its extension, so it
// may write the name it was given rather than the ".mpc" name inferred from
// it: once it has ended, the name it wrote is the output, whose old file the
// new one replaces, and the other old file comes back.  On any failure
// every old file comes back.  A first rip is the same run with nothing
// aside.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/OutputAside.h"
#include "app/RunState.h"
#include "platform/Env.h"

namespace zorbant {

class TReRip {
 public:
  // Decides, before anything is moved, which names the encoder may write:
  // the output's (none for standard output), and the name it was given
  // where it may take that as its output (GivenNameIsOutput).
  TReRip(Env& env, const TRunState& state);
  TReRip(const TReRip&) = delete;
  TReRip& operator=(const TReRip&) = delete;

  // Moves the old files under those names aside.  A file the encoder is
  // certain to meet that cannot be moved is a failure, and one moved before
  // it is known to PutBack.
  void MoveAside();
  // "An earlier run left out.mpc.zorbant-old behind: ...", a line for each
  // name whose asides earlier runs left.
  std::vector<std::string> EarlierAsidesLines() const;

  // Once the encoder has ended well: the name it wrote is the output (the
  // given name, where it wrote that and nothing stood there before), and
  // the old file of the other name comes back.
  void TakeWhatTheEncoderWrote();
  // The output as the command line names it; "-" for standard output.
  const std::string& Output() const { return output_; }
  // The file that a write to the output reaches: through a link, the file
  // the link names.
  const std::string& OutputFile() const;
  bool ToStdout() const { return to_stdout_; }
  // Whether the encoder made the output: standard output, or a file there.
  bool Encoded() const { return encoded_; }
  // Whether the file under the output's name was written in this run: one
  // that stayed there, not moved aside, is an older rip.
  bool WrittenNow() const;
  // The encoder made no output: the old file comes back under its name.
  void PutBackOld();

  // The new output is tagged: it is put on disk, so that a power cut
  // cannot lose both rips.  False where it cannot be; the old file then
  // stays aside for good.
  bool SyncNew();
  // Deletes the old file of the output, once the new one is on disk.
  void DropOld();

  // After a failure: every old file back under its name.  Gives what
  // became of the output, one line each, for the message: "the previous
  // out.mpc was put back", "the previous out.mpc is kept as
  // out.mpc.zorbant-old", or "out.mpc was encoded but not tagged".
  std::vector<std::string> PutBack();

 private:
  Env& env_;
  const TRunState& state_;
  const bool to_stdout_;
  const bool given_is_output_;
  const bool given_follows_input_;
  // The old files of the output's name and of the given name, once moved.
  std::optional<TOutputAside> aside_, given_aside_;
  // The aside that the new file replaces, and the one that comes back as
  // the encoder did not write its name.
  TOutputAside* replaced_ = nullptr;
  TOutputAside* unused_ = nullptr;
  // Whether the given name was free once the old files were aside: only
  // then can a file there be the encoder's.
  bool given_is_new_ = false;
  std::string output_;
  bool encoded_ = false;
};

}  // namespace zorbant
