#include "TestFiles.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zorbant::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "zorbant-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  if (!mount_.empty()) ::umount(mount_.c_str());
  std::error_code ignored;
  // A test may leave read-only files behind.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempDir::ReadOnlyFile(const std::string& name, const std::string& bytes) {
  if (::geteuid() != 0) {
    const std::string path = File(name);
    WriteAll(path, bytes);
    ::chmod(path.c_str(), 0444);
    return path;
  }
  const std::string dir = File("read-only");
  fs::create_directory(dir);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16m") != 0) return "";
  mount_ = dir;
  const std::string path = dir + "/" + name;
  WriteAll(path, bytes);
  if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return "";
  return path;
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
  const auto size = static_cast<std::int32_t>(items.size() + 32);
  if (version >= 2000) {
    return Block(version, size, item_count, 0xA0000000u) + items +
           Block(version, size, item_count, 0x80000000u);
  }
  return items + Block(version, size, item_count, 0);
}

std::string Audio(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 131 + 7) % 251);
  return out;
}

}  // namespace zorbant::test
