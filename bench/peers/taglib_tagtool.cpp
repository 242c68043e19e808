// TagLib's side of the peer benchmark: the same five items written into a
// Musepack file's APE tag, or the items of its APE tag counted, the way a
// tagger built on TagLib does it.  Audio properties are not read: a tag
// tool has no use for them.
//
//   taglib_tagtool write FILE
//   taglib_tagtool read FILE
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/mpcfile.h>

#include <cstdio>
#include <cstring>

namespace {

void Set(TagLib::APE::Tag& tag, const char* key, const char* utf8) {
  tag.addValue(key, TagLib::String(utf8, TagLib::String::UTF8), /*replace=*/true);
}

int Write(const char* path) {
  TagLib::MPC::File file(path, /*readProperties=*/false);
  if (!file.isValid()) return 1;
  TagLib::APE::Tag* tag = file.APETag(/*create=*/true);
  Set(*tag, "Artist", "Sigur Rós");
  Set(*tag, "Title", "Svefn-g-englar");
  Set(*tag, "Album", "Ágætis byrjun");
  Set(*tag, "Year", "1999");
  Set(*tag, "Track", "2");
  return file.save() ? 0 : 1;
}

int Read(const char* path) {
  TagLib::MPC::File file(path, /*readProperties=*/false);
  if (!file.isValid()) return 1;
  const TagLib::APE::Tag* tag = file.APETag();
  std::printf("%u\n", tag != nullptr ? tag->itemListMap().size() : 0u);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) return Write(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) return Read(argv[2]);
  std::fprintf(stderr, "usage: taglib_tagtool write|read FILE\n");
  return 2;
}
