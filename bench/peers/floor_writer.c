/* The floor of the peer benchmark: the least an in-place tag writer does.
   It lays out a version 2.0 tag of the benchmark's five items, opens the
   file, reads its last 32 bytes to find a tag at the end, writes the tag
   there in one call, cuts the file after it and closes it.

     floor_writer FILE */
#include <string.h>

#include "FloorTag.h"

static void item(struct floor_tag* tag, const char* key, const char* value) {
  floor_tag_item(tag, key, strlen(key), value, strlen(value));
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  /* The same bytes as the other writers' tag, laid out before the file is
     touched. */
  static struct floor_tag tag;
  floor_tag_begin(&tag);
  item(&tag, "Artist", "Sigur R\xc3\xb3s");
  item(&tag, "Title", "Svefn-g-englar");
  item(&tag, "Album", "\xc3\x81g\xc3\xa6tis byrjun");
  item(&tag, "Year", "1999");
  item(&tag, "Track", "2");
  floor_tag_end(&tag);
  return floor_tag_write(&tag, argv[1]);
}
