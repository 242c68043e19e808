// A re-rip over an existing file: the old file is moved aside while the
// encoder runs, so that the encoder never asks whether to overwrite it and
// a failed encode cannot destroy it.  It comes back on any failure and goes
// once the new file is tagged.  A crash in between leaves it under its
// aside name, which no later run overwrites.
#pragma once

#include <string>

#include "platform/Env.h"

namespace zorbant {

// The aside name of |name| for the try |n| (from 1): "out.mpc.zorbant-old",
// then "out.mpc.zorbant-old-2" and so on.
std::string AsideName(const std::string& name, int n);

class TOutputAside {
 public:
  // Moves |name| aside when it is a file that exists and can be moved;
  // otherwise nothing.
  TOutputAside(Env& env, const std::string& name);
  TOutputAside(const TOutputAside&) = delete;
  TOutputAside& operator=(const TOutputAside&) = delete;

  bool Moved() const { return !aside_.empty(); }
  // Whether |name| was there before, moved aside or not.
  bool Existed() const { return existed_; }

  // Puts the old file back under its name, in place of whatever the encoder
  // left there.  Where that fails it stays under the aside name.
  void Restore();
  // The new file |name| is complete: once it is on disk, the old one is
  // deleted.  Where it cannot be put on disk, the old one stays aside.
  void Discard();

 private:
  Env& env_;
  std::string name_;
  std::string aside_;  // empty when nothing was moved
  bool existed_ = false;
};

}  // namespace zorbant
