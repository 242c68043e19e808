// Any bytes as a file through the reader: a failure must be one of the
// library's own, never a crash, a hang, a sanitizer report or a write.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apetag/ApeTag.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/MemEnv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorbant;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  MemEnv env;
  env.Put("in.ape", bytes);

  TApeTag tag(&env);
  bool failed = false;
  try {
    tag.ReadFromFile("in.ape");
  } catch (const EFailure&) {
    failed = true;
  }
  FUZZ_CHECK(env.Get("in.ape") == bytes);
  if (!failed && !tag.Exists) FUZZ_CHECK(tag.Count() == 0 && tag.Version == 0.0f);
  // The smallest item is 9 bytes: a file cannot announce more than it holds.
  FUZZ_CHECK(static_cast<std::size_t>(tag.Count()) <= size / 9);

  // Every value read can be handed out, as text and, in version 2.0, as bytes.
  for (std::int32_t i = 0; i < tag.Count(); ++i) {
    TTagValue value;
    tag.GetItemValue(i, value);
    FUZZ_CHECK(value.IsByteArray() == (tag.Version > 1.0f && tag.Items[i].Binary));
  }
  return 0;
}
