/* The least an APE tag writer does, shared by the benchmarks' floor
   programs: a version 2.0 tag laid out in a buffer, then written over the
   tag at the end of a file (found by the footer's preamble alone) in one
   call, the file cut after it; or, for a file that begins with a tag, the
   file copied anew without it and the tag put at its end.  No tag model, no
   checks, no key rule. */
#ifndef ZORBANT_BENCH_FLOOR_TAG_H
#define ZORBANT_BENCH_FLOOR_TAG_H

#include <stddef.h>
#include <stdint.h>

struct floor_tag {
  unsigned char bytes[1 << 20]; /* ten thousand items and more */
  size_t size;
  uint32_t count;
};

/* Room for the header; items follow with floor_tag_item. */
void floor_tag_begin(struct floor_tag* tag);
/* An item of |value_size| bytes; 0 when it does not fit. */
int floor_tag_item(struct floor_tag* tag, const char* key, size_t key_size, const char* value, size_t value_size);
/* The footer, and the header in front. */
void floor_tag_end(struct floor_tag* tag);
/* Over the tag at the end of |file|, or after its last byte; 0 on success. */
int floor_tag_write(const struct floor_tag* tag, const char* file);

#ifndef _WIN32
/* For a |file| that begins with a tag (a header block): the file moved to
   FILE.old, a new FILE made with the bytes after that tag copied in the
   kernel (copy_file_range) and the tag after them, the new file and its
   folder synced, FILE.old deleted.  With |same_offsets| the copy takes as
   many bytes from offset 0 of FILE.old, where the offsets agree: not the
   same file, but the cost of the bytes alone.  0 on success; 2 when no tag
   stands at the start. */
int floor_tag_move_to_end(const struct floor_tag* tag, const char* file, int same_offsets);
#endif

#endif
