#ifndef _WIN32
#define _GNU_SOURCE /* copy_file_range */
#endif
#include "FloorTag.h"

#include <string.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

/* Least significant byte first on any host: 2000 (0x7D0) goes in as D0 07 00 00. */
static void put32(struct floor_tag* tag, uint32_t v) {
  for (int i = 0; i < 4; ++i) tag->bytes[tag->size++] = (unsigned char)(v >> (8 * i));
}

/* Header and footer are the same 32 bytes (8 + 4 * 4 + 8) but for the flags; it reads tag->count,
   so all items must be in. */
static void put_block(struct floor_tag* tag, uint32_t size, uint32_t flags) {
  memcpy(tag->bytes + tag->size, "APETAGEX", 8);
  tag->size += 8;
  put32(tag, 2000);
  put32(tag, size);
  put32(tag, tag->count);
  put32(tag, flags);
  memset(tag->bytes + tag->size, 0, 8);
  tag->size += 8;
}

static uint32_t le32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void floor_tag_begin(struct floor_tag* tag) {
  tag->size = 32;
  tag->count = 0;
}

int floor_tag_item(struct floor_tag* tag, const char* key, size_t key_size, const char* value, size_t value_size) {
  /* 8 for the two numbers, 1 for the zero after the key, 32 kept free for the footer, so that
     floor_tag_end needs no check. A refused item leaves the tag as it was. */
  if (tag->size + 8 + key_size + 1 + value_size + 32 > sizeof tag->bytes) return 0;
  put32(tag, (uint32_t)value_size);
  put32(tag, 0);
  memcpy(tag->bytes + tag->size, key, key_size);
  tag->size += key_size;
  tag->bytes[tag->size++] = 0;
  memcpy(tag->bytes + tag->size, value, value_size);
  tag->size += value_size;
  ++tag->count;
  return 1;
}

void floor_tag_end(struct floor_tag* tag) {
  const uint32_t size = (uint32_t)(tag->size - 32) + 32; /* the items and the footer */
  put_block(tag, size, 0x80000000u);
  const size_t end = tag->size;
  tag->size = 0;
  put_block(tag, size, 0xA0000000u);
  tag->size = end;
}

#ifdef _WIN32
/* The same with the Win32 calls: the name is UTF-8. */
int floor_tag_write(const struct floor_tag* tag, const char* file) {
  wchar_t name[32768];
  if (MultiByteToWideChar(CP_UTF8, 0, file, -1, name, 32768) == 0) return 1;
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, 0);
  if (h == INVALID_HANDLE_VALUE) return 1;
  LARGE_INTEGER size, at;
  int ok = GetFileSizeEx(h, &size);
  long long place = size.QuadPart;
  unsigned char last[32];
  DWORD got = 0;
  at.QuadPart = place - 32;
  if (ok && place >= 32 && SetFilePointerEx(h, at, 0, FILE_BEGIN) && ReadFile(h, last, 32, &got, 0) && got == 32 &&
      memcmp(last, "APETAGEX", 8) == 0) {
    place -= le32(last + 12);
    if (le32(last + 20) & 0x80000000u) place -= 32;
  }
  at.QuadPart = place;
  DWORD put = 0;
  ok = ok && SetFilePointerEx(h, at, 0, FILE_BEGIN) && WriteFile(h, tag->bytes, (DWORD)tag->size, &put, 0) &&
       put == tag->size && SetEndOfFile(h);
  return CloseHandle(h) && ok ? 0 : 1;
}
#else
int floor_tag_write(const struct floor_tag* tag, const char* file) {
  const int fd = open(file, O_RDWR);
  if (fd < 0) return 1;
  off_t place = lseek(fd, 0, SEEK_END);
  unsigned char last[32];
  if (place >= 32 && pread(fd, last, 32, place - 32) == 32 && memcmp(last, "APETAGEX", 8) == 0) {
    place -= le32(last + 12);
    if (le32(last + 20) & 0x80000000u) place -= 32;
  }
  if (pwrite(fd, tag->bytes, tag->size, place) != (ssize_t)tag->size) return 1;
  if (ftruncate(fd, place + (off_t)tag->size) != 0) return 1;
  return close(fd) == 0 ? 0 : 1;
}

int floor_tag_move_to_end(const struct floor_tag* tag, const char* file, int same_offsets) {
  char old_name[4096], folder[4096];
  if (snprintf(old_name, sizeof old_name, "%s.old", file) >= (int)sizeof old_name) return 1;
  const int old = open(file, O_RDONLY);
  if (old < 0) return 1;
  struct stat st;
  unsigned char first[32];
  if (fstat(old, &st) != 0 || pread(old, first, 32, 0) != 32 || memcmp(first, "APETAGEX", 8) != 0 ||
      !(le32(first + 20) & 0x20000000u)) {
    close(old);
    return 2;
  }
  const off_t after = 32 + (off_t)le32(first + 12);
  if (rename(file, old_name) != 0) return 1;
  const int fd = open(file, O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777);
  if (fd < 0) return 1;
  loff_t at = same_offsets ? 0 : after;
  off_t left = st.st_size - after;
  while (left > 0) {
    const ssize_t done = copy_file_range(old, &at, fd, 0, (size_t)left, 0);
    if (done <= 0) return 1;
    left -= done;
  }
  if (write(fd, tag->bytes, tag->size) != (ssize_t)tag->size || fsync(fd) != 0) return 1;
  const char* slash = strrchr(file, '/');
  if (slash == 0) {
    strcpy(folder, ".");
  } else {
    snprintf(folder, sizeof folder, "%.*s", slash == file ? 1 : (int)(slash - file), file);
  }
  const int dir = open(folder, O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0) return 1;
  close(dir);
  if (close(fd) != 0) return 1;
  close(old);
  return unlink(old_name) == 0 ? 0 : 1;
}
#endif
