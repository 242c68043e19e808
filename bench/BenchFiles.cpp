#include "bench/BenchFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace zorbant::bench {

ScratchDir::ScratchDir() {
  std::string dir = (std::filesystem::temp_directory_path() / "zorbant-bench-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so |dir| holds the real path afterwards.
  if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = dir;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void MakeAudioFile(const std::string& path, std::int64_t size, bool sparse) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  bool ok = true;
  if (sparse) {
    ok = ::ftruncate(fd, size) == 0;
  } else {
    std::vector<char> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 7 + 1);
    for (std::int64_t done = 0; ok && done < size;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, chunk.size()));
      // A short write counts as a failure and ends the loop.
      ok = ::write(fd, chunk.data(), n) == static_cast<ssize_t>(n);
      done += static_cast<std::int64_t>(n);
    }
  }
  // close stands first so that it runs even after a failed fill; the other way round the
  // descriptor would stay open.
  ok = ::close(fd) == 0 && ok;
  if (!ok) throw std::runtime_error("cannot fill " + path);
}

std::string PictureBytes(std::int64_t size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  return bytes;
}

void FillFiveItems(TApeTag& tag) {
  tag.SetValue("Artist", TTagValue::Text(u"Sigur R\u00F3s"));
  tag.SetValue("Title", TTagValue::Text(u"Svefn-g-englar"));
  tag.SetValue("Album", TTagValue::Text(u"\u00C1g\u00E6tis byrjun"));
  tag.SetValue("Year", TTagValue::AnsiText("1999"));
  tag.SetValue("Genre", TTagValue::AnsiText("Post-rock"));
  tag.SetVersionNumber(2);
}

}  // namespace zorbant::bench
