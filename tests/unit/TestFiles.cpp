/*
 * Gives tests temporary folders, whole-file reads and writes, and byte strings laid out as APE
 * tags. A TempDir makes its folder on construction and deletes it, mount included, on destruction,
 * so paths taken from it hold only while it lives. The byte builders nest: Tag puts items made by
 * Item next to blocks made by Block, and their numbers go through PutLE32. Block and the longer
 * Item store the numbers they are given unchecked, so a test can build tags that contradict
 * themselves.
 */
#include "TestFiles.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace zorbant::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / ("zorbant-" + std::to_string(random()));
    // A false result means the name is taken: another number is tried, so an existing folder is
    // not adopted and later deleted. Other failures throw.
    if (fs::create_directory(candidate)) {
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
#ifndef _WIN32
  // Unmounting comes first, since nothing on a read-only mount can be deleted and the mount point
  // itself would be busy.
  if (!mount_.empty()) ::umount(mount_.c_str());
#endif
  std::error_code ignored;
  // A test may leave read-only files behind.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

namespace {
bool OpensForWriting(const std::string& path) {
  // Mode r+ neither creates nor truncates, so the probe leaves the file's bytes as they were.
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (f) std::fclose(f);
  return f != nullptr;
}
}  // namespace

std::string TempDir::ReadOnlyFile(const std::string& name, const std::string& bytes) {
  std::string path = File(name);
#ifndef _WIN32
  if (::geteuid() == 0) {
    // Root writes files whatever their mode; a read-only mount stops it.
    const std::string dir = File("read-only");
    fs::create_directory(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16m") != 0) return "";
    // Recorded before the write, so that the destructor unmounts even if WriteAll throws or the
    // remount fails.
    mount_ = dir;
    path = dir + "/" + name;
    WriteAll(path, bytes);
    if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return "";
    return OpensForWriting(path) ? "" : path;
  }
#endif
  WriteAll(path, bytes);
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // The mode change alone proves nothing, so the file is tried and an empty path tells the test
  // that no such file can be had.
  return OpensForWriting(path) ? "" : path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  // The link itself is looked at, not its target, so a dangling link counts as existing. An error
  // counts as absent.
  return fs::exists(fs::symlink_status(path, ignored));
}

namespace {
void PutLE32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}
}  // namespace

std::string Block(std::int32_t version, std::int32_t tag_size, std::int32_t item_count,
                  std::uint32_t flags) {
  std::string out = "APETAGEX";
  PutLE32(out, static_cast<std::uint32_t>(version));
  PutLE32(out, static_cast<std::uint32_t>(tag_size));
  PutLE32(out, static_cast<std::uint32_t>(item_count));
  PutLE32(out, flags);
  out.append(8, '\0');
  return out;
}

std::string Item(std::uint32_t size, std::uint32_t flags, const std::string& key,
                 const std::string& value) {
  std::string out;
  PutLE32(out, size);
  PutLE32(out, flags);
  out += key;
  out.push_back('\0');
  out += value;
  return out;
}

std::string Item(const std::string& key, const std::string& value, std::uint32_t flags) {
  return Item(static_cast<std::uint32_t>(value.size()), flags, key, value);
}

std::string Tag(std::int32_t version, const std::string& items, std::int32_t item_count) {
  // The size counts the items and the footer but not the header: one 18-byte item gives 50.
  const auto size = static_cast<std::int32_t>(items.size() + 32);
  if (version >= 2000) {
    return Block(version, size, item_count, 0xA0000000u) + items +
           Block(version, size, item_count, 0x80000000u);
  }
  return items + Block(version, size, item_count, 0);
}

std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out.empty() ? "empty" : out;
}

std::string Audio(std::size_t n) {
  std::string out(n, '\0');
  // Starts 7, 138, 18 and repeats only after 251 bytes, so shifted or lost bytes show up in a
  // comparison.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 131 + 7) % 251);
  return out;
}

}  // namespace zorbant::test
