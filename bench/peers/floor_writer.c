/* The floor of the peer benchmark: the least an in-place tag writer does.
   It opens the file, reads its last 32 bytes to find a tag at the end, writes
   a ready-made version 2.0 tag of the benchmark's five items there in one
   call, cuts the file after it and closes it.  No tag model, no checks
   beyond the footer's preamble.

     floor_writer FILE */
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

static unsigned char tag[512];
static size_t tag_size;

static void put32(uint32_t v) {
  for (int i = 0; i < 4; ++i) tag[tag_size++] = (unsigned char)(v >> (8 * i));
}

static void put_block(uint32_t size, uint32_t count, uint32_t flags) {
  memcpy(tag + tag_size, "APETAGEX", 8);
  tag_size += 8;
  put32(2000);
  put32(size);
  put32(count);
  put32(flags);
  memset(tag + tag_size, 0, 8);
  tag_size += 8;
}

static void put_item(const char* key, const char* value) {
  const size_t k = strlen(key) + 1, v = strlen(value);
  put32((uint32_t)v);
  put32(0);
  memcpy(tag + tag_size, key, k);
  tag_size += k;
  memcpy(tag + tag_size, value, v);
  tag_size += v;
}

/* The same bytes as the other writers' tag, laid out once before the file
   is touched. */
static void prebuild_tag(void) {
  tag_size = 32;
  put_item("Artist", "Sigur R\xc3\xb3s");
  put_item("Title", "Svefn-g-englar");
  put_item("Album", "\xc3\x81g\xc3\xa6tis byrjun");
  put_item("Year", "1999");
  put_item("Track", "2");
  const uint32_t size = (uint32_t)(tag_size - 32) + 32; /* the items and the footer */
  put_block(size, 5, 0x80000000u);
  const size_t end = tag_size;
  tag_size = 0;
  put_block(size, 5, 0xA0000000u);
  tag_size = end;
}

static uint32_t le32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  prebuild_tag();
  const int fd = open(argv[1], O_RDWR);
  if (fd < 0) return 1;
  off_t place = lseek(fd, 0, SEEK_END);
  unsigned char last[32];
  if (place >= 32 && pread(fd, last, 32, place - 32) == 32 && memcmp(last, "APETAGEX", 8) == 0) {
    place -= le32(last + 12);
    if (le32(last + 20) & 0x80000000u) place -= 32;
  }
  if (pwrite(fd, tag, tag_size, place) != (ssize_t)tag_size) return 1;
  if (ftruncate(fd, place + (off_t)tag_size) != 0) return 1;
  return close(fd) == 0 ? 0 : 1;
}
