// A re-rip over an existing file: the old file is moved aside while the
// encoder runs, so that the encoder never asks whether to overwrite it and
// a failed encode cannot destroy it.  It comes back on any failure and goes
// once the new file is tagged.  A crash in between leaves it under its
// aside name, which no later run overwrites.
#pragma once

#include <string>
#include <vector>

#include "platform/Env.h"

namespace zorbant {

// The aside name of |name| for the try |n| (from 1): "out.mpc.zorbant-old",
// then "out.mpc.zorbant-old-2" and so on.
std::string AsideName(const std::string& name, int n);

class TOutputAside {
 public:
  // Moves |name| aside when it is a file that exists, under the first
  // aside name that is free; a link stays, and the file it names goes aside
  // in its own folder.  A device, or a link that leads nowhere, stays as it
  // is.  When the encoder is |certain| to write |name|, a file there that
  // cannot be moved, or a folder, is a failure about |name| (the encoder
  // would ask to overwrite it, with no one to answer); otherwise it stays.
  TOutputAside(Env& env, const std::string& name, bool certain);
  TOutputAside(const TOutputAside&) = delete;
  TOutputAside& operator=(const TOutputAside&) = delete;

  bool Moved() const { return !aside_.empty(); }
  // Whether |name| was there before, moved aside or not.
  bool Existed() const { return existed_; }
  const std::string& Name() const { return name_; }
  // The file that a write to |name| reaches: the one a link names, else
  // |name| itself.
  const std::string& FileName() const { return file_; }
  // Where the old file is while it is aside.
  const std::string& Aside() const { return aside_; }
  // The asides of the file that earlier runs left behind, in order.
  const std::vector<std::string>& Earlier() const { return earlier_; }

  // Puts the old file back under its name, in place of whatever the encoder
  // left there.  Where that fails it stays under the aside name.  Tells
  // whether nothing is aside any more.
  bool Restore();
  // The new file is complete: puts it on disk, so that a power cut after
  // DropOld cannot lose both.  Where it cannot, the old one stays aside for
  // good: false.
  bool SyncNew();
  // Deletes the old file, once the new one is synced.
  void DropOld();

 private:
  Env& env_;
  std::string name_;
  std::string file_;
  std::string aside_;  // empty when nothing was moved
  std::vector<std::string> earlier_;
  bool existed_ = false;
};

}  // namespace zorbant
