#include "app/FailurePath.h"

#include "app/Texts.h"

namespace zorbant {

void WaitForEnter(Env& env) { env.ReadStdinLine(); }

int ReportFailure(Env& env, bool console_ok, const std::string& message) {
  if (!console_ok) return 1;
  // A standard output that fails now cannot tell anyone; the wait still
  // keeps a window open for whoever sees it.
  env.WriteStdout(message + std::string(kLineEnd));
  env.WriteStdout(std::string(kPressEnter) + std::string(kLineEnd));
  WaitForEnter(env);
  return 1;
}

}  // namespace zorbant
