// The scratch folders of a whole-program benchmark: bin/ with the stand-in
// encoder as mppenc.exe (the program finds it on PATH there) and work/, the
// runs' current folder, both in a new folder under TMPDIR (else /tmp), so
// that the file system measured is the one TMPDIR names.  POSIX.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zorbant::bench {

struct BenchFolders {
  std::string root;
  std::string bin;
  std::string work;
  std::string encoder;  // bin/mppenc.exe
};

// Makes the folders, the new one's name beginning with |prefix|; a folder
// that cannot be made ends the benchmark.
inline BenchFolders MakeBenchFolders(const std::string& prefix, const char* stand_in) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(pattern.c_str());
    std::exit(1);
  }
  BenchFolders folders{pattern, pattern + "/bin", pattern + "/work", pattern + "/bin/mppenc.exe"};
  std::filesystem::create_directory(folders.bin);
  std::filesystem::create_directory(folders.work);
  std::filesystem::copy_file(stand_in, folders.encoder);
  return folders;
}

}  // namespace zorbant::bench
