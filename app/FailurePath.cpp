#include "app/FailurePath.h"

#include "app/Texts.h"

namespace zorbant {

void WaitForEnter(Env& env) { env.ReadStdinLine(); }

int ReportFailure(Env& env, const TFailureTarget& target, const std::string& message,
                  const std::vector<std::string>& outcome) {
  // A ripper that runs us in its own console or window, hidden or not,
  // would wait here for good, and the tracks after this one with it.
  const bool wait = env.ConsoleClosesWithProgram();
  std::string text = message;
  text += kLineEnd;
  for (const std::string& line : outcome) {
    text += line;
    text += kLineEnd;
  }
  if (wait) {
    text += kPressEnter;
    text += kLineEnd;
  }
  // Text in the stream would corrupt the audio; a message that standard
  // output cannot take must still reach someone.
  bool shown = target.ConsoleOk && !target.StreamOnStdout && env.WriteStdout(text).ok();
  if (!shown) shown = env.WriteStderr(text).ok();
  if (shown && wait) WaitForEnter(env);
  return 1;
}

void ThrowAbout(const EFailure& failure, std::string_view name) {
  std::string message = failure.BareMessage();
  message += kAboutFile;
  message += name;
  ThrowLike(failure, message, failure.Detail());
}

}  // namespace zorbant
