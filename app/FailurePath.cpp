#include "app/FailurePath.h"

#include "app/Texts.h"

namespace zorbant {

void WaitForEnter(Env& env) { env.ReadStdinLine(); }

int ReportFailure(Env& env, const TFailureTarget& target, const std::string& message) {
  std::string text = message;
  text += kLineEnd;
  text += kPressEnter;
  text += kLineEnd;
  // Text in the stream would corrupt the audio; a message that standard
  // output cannot take must still reach someone.
  bool shown = target.ConsoleOk && !target.StreamOnStdout && env.WriteStdout(text).ok();
  if (!shown) shown = env.WriteStderr(text).ok();
  // A ripper that hides the console or holds standard input open would
  // otherwise wait here for good.
  if (shown && env.StdinIsInteractive()) WaitForEnter(env);
  return 1;
}

void ThrowAbout(const EFailure& failure, std::string_view name) {
  std::string message = failure.BareMessage();
  message += kAboutFile;
  message += name;
  ThrowLike(failure, message, failure.Detail());
}

}  // namespace zorbant
