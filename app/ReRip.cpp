#include "app/ReRip.h"

#include <utility>

#include "app/OutputInference.h"
#include "app/Texts.h"

namespace zorbant {
namespace {

// "An earlier run left out.mpc.zorbant-old behind: ...", one line for all
// the asides of one file.
std::string EarlierAsidesLine(const TOutputAside& aside) {
  const std::vector<std::string>& earlier = aside.Earlier();
  std::string line(earlier.size() == 1 ? kEarlierRunLeft : kEarlierRunsLeft);
  line += earlier.front();
  if (earlier.size() > 1) line += " to " + earlier.back();
  line += kLeftBehind;
  line += aside.FileName();
  line += kRenameBackByHand;
  return line;
}

}  // namespace

TReRip::TReRip(Env& env, const TRunState& state)
    : env_(env),
      state_(state),
      to_stdout_(state.OutputFile == "-"),
      given_is_output_(GivenNameIsOutput(state, env)),
      given_follows_input_(GivenNameFollowsInput(state, env)),
      output_(state.OutputFile) {}

void TReRip::MoveAside() {
  // Where the encoder may write the given name instead, a file under the
  // inferred one is no certain meeting.
  if (!to_stdout_) aside_.emplace(env_, state_.OutputFile, !given_follows_input_);
  if (given_is_output_) given_aside_.emplace(env_, state_.GivenOutputFile, true);
  replaced_ = aside_ ? &*aside_ : nullptr;
  unused_ = given_aside_ ? &*given_aside_ : nullptr;
  // One that is there still, not moved aside, may be the input.
  given_is_new_ = !state_.GivenOutputFile.empty() && !env_.Exists(state_.GivenOutputFile);
}

std::vector<std::string> TReRip::EarlierAsidesLines() const {
  std::vector<std::string> lines;
  for (const std::optional<TOutputAside>* found : {&aside_, &given_aside_}) {
    if (*found && !(*found)->Earlier().empty()) lines.push_back(EarlierAsidesLine(**found));
  }
  return lines;
}

void TReRip::TakeWhatTheEncoderWrote() {
  if (!to_stdout_ && given_is_new_ && env_.Exists(state_.GivenOutputFile)) {
    // The encoder wrote the name it was given: the inferred one is not its.
    output_ = state_.GivenOutputFile;
    std::swap(replaced_, unused_);
  }
  if (unused_ != nullptr) unused_->Restore();
  encoded_ = to_stdout_ || env_.Exists(OutputFile());
}

const std::string& TReRip::OutputFile() const { return replaced_ != nullptr ? replaced_->FileName() : output_; }

bool TReRip::WrittenNow() const { return replaced_ == nullptr || !replaced_->Existed() || replaced_->Moved(); }

void TReRip::PutBackOld() {
  if (replaced_ != nullptr) replaced_->Restore();
}

// Only the aside of the file that was tagged goes: the other came back, or
// stays aside where it could not.
bool TReRip::SyncNew() { return replaced_ != nullptr && replaced_->SyncNew(); }

void TReRip::DropOld() {
  if (replaced_ != nullptr) replaced_->DropOld();
}

std::vector<std::string> TReRip::PutBack() {
  std::vector<std::string> lines;
  for (std::optional<TOutputAside>* moved : {&aside_, &given_aside_}) {
    if (!*moved || !(*moved)->Moved()) continue;
    const std::string kept = (*moved)->Aside();
    if ((*moved)->Restore()) {
      lines.push_back(std::string(kThePrevious) + (*moved)->Name() + std::string(kWasPutBack));
    } else {
      lines.push_back(std::string(kThePrevious) + (*moved)->Name() + std::string(kIsKeptAs) + kept);
    }
  }
  if (encoded_ && !to_stdout_ && lines.empty()) lines.push_back(output_ + std::string(kEncodedNotTagged));
  return lines;
}

}  // namespace zorbant
