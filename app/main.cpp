// zorbant: runs the Musepack encoder with the arguments it is given, then
// writes the "Key=Value" pairs after --tags or --tags2 as an APE tag into
// what the encoder produced.
#include "app/RunSequence.h"

int main(int argc, char** argv) {
  zorbant::Env* env = zorbant::Env::Default();
  return zorbant::RunProgram(*env, env->Arguments(argc, argv));
}
