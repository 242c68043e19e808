#include "app/StdoutTag.h"

#include "app/FailurePath.h"
#include "app/Texts.h"

namespace zorbant {
namespace {

// What a write to an output that could not be opened gives.
constexpr int kFileNotOpen = 103;

}  // namespace

// A tag whose cover is in a file goes out in pieces: it is never whole in
// memory.  A tag that cannot be made fails before the first piece.
void SendTagToStdout(TApeTag& tag, Env& env, bool console_ok) {
  tag.WriteBytesTo([&](std::string_view piece) {
    if (!console_ok) {
      ThrowAbout(EInOutError(kFileNotOpen, ErrorMessage(kFileNotOpen), std::string(kNotOpen)),
                 kStandardOutputName);
    }
    CheckAbout(env.WriteStdout(piece), kStandardOutputName);
  });
}

}  // namespace zorbant
