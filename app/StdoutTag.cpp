#include "app/StdoutTag.h"

#include "app/FailurePath.h"
#include "app/Texts.h"

namespace zorbant {
namespace {

// What a write to an output that could not be opened gives.
constexpr int kFileNotOpen = 103;

}  // namespace

void SendTagToStdout(TApeTag& tag, Env& env, bool console_ok) {
  const std::string bytes = tag.ToBytes();
  if (!console_ok) {
    ThrowAbout(EInOutError(kFileNotOpen, ErrorMessage(kFileNotOpen), std::string(kNotOpen)), kStandardOutputName);
  }
  CheckAbout(env.WriteStdout(bytes), kStandardOutputName);
}

}  // namespace zorbant
