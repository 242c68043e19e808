// Our side of the peer benchmark: the tag library alone, as a tool that
// writes the benchmark's five items into a file or reads a file's tag.
//
//   zorbant_tagtool write FILE   a version 2.0 tag, in place at the end
//   zorbant_tagtool read FILE    prints the number of items of FILE's tag
#include <cstdio>
#include <cstring>
#include <exception>

#include "apetag/ApeTag.h"

namespace {

int Write(const char* path) {
  zorbant::TApeTag tag;
  // As the program fills its tag from a ripper's "Key=Value" pairs.
  tag.SetValue("Artist", zorbant::TTagValue::AnsiText("Sigur Rós"));
  tag.SetValue("Title", zorbant::TTagValue::AnsiText("Svefn-g-englar"));
  tag.SetValue("Album", zorbant::TTagValue::AnsiText("Ágætis byrjun"));
  tag.SetValue("Year", zorbant::TTagValue::AnsiText("1999"));
  tag.SetValue("Track", zorbant::TTagValue::AnsiText("2"));
  tag.SetVersionNumber(2);
  tag.WriteToFile(path);
  return 0;
}

int Read(const char* path) {
  zorbant::TApeTag tag;
  tag.ReadFromFile(path);
  std::printf("%d\n", static_cast<int>(tag.Count()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zorbant_tagtool write|read FILE\n");
    return 2;
  }
  try {
    if (std::strcmp(argv[1], "write") == 0) return Write(argv[2]);
    if (std::strcmp(argv[1], "read") == 0) return Read(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: zorbant_tagtool write|read FILE\n");
  return 2;
}
