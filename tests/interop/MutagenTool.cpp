// mutagen's side: mutagen_tool.py run by the Python that has mutagen, the
// items passed through a list file (see the script).
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/interop/ThirdParty.h"

// No header is bound to declare environ, so it is declared here; RunTool hands it on and Python
// starts with the test's own environment.
extern char** environ;

namespace zorbant::interop {
namespace {

// Two digits a byte, the high half first: "A\n" gives "410a". Blanks, line feeds and zero bytes in
// an item thus cannot break up the list file's lines and fields.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::runtime_error("odd hex string from mutagen_tool.py");
  std::string out;
  // The length is even here, so substr gives two digits each time; std::stoi throws when a pair
  // does not start as a number.
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Runs the script without a shell and waits for it; its error output goes
// to the test's.
void RunTool(const std::string& command, const std::string& path, const std::string& list) {
  std::vector<std::string> args = {ZORBANT_PYTHON, ZORBANT_MUTAGEN_TOOL, command, path, list};
  std::vector<char*> argv;
  // The pointers lead into args, which must neither change nor go before the spawn; the null
  // pointer after them ends the list.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error(std::string("cannot start ") + ZORBANT_PYTHON);
  }
  int status = 0;
  // A script ended by a signal counts as failed too, not just one with a nonzero exit code.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("mutagen_tool.py " + command + " " + path + " failed");
  }
}

}  // namespace

std::vector<SeenItem> ReadWithMutagen(const std::string& path) {
  const std::string list = path + ".mutagen";
  RunTool("read", path, list);
  std::ifstream in(list);
  std::vector<SeenItem> seen;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind('#', 0) == 0) continue;  // why mutagen read no tag
    std::istringstream fields(line);
    std::string kind, key, value;
    fields >> kind >> key >> value;
    SeenItem item;
    item.key = Unhex(key);
    item.value = Unhex(value);
    item.binary = kind == "binary";
    item.locator = kind == "locator";
    seen.push_back(std::move(item));
  }
  return seen;
}

void WriteWithMutagen(const std::string& path, const std::vector<ItemToWrite>& items) {
  const std::string list = path + ".mutagen";
  {
    std::ofstream out(list);
    for (const ItemToWrite& item : items) {
      out << (item.binary ? "binary " : item.locator ? "locator " : "text ") << Hex(item.key) << ' '
          << Hex(item.value) << '\n';
    }
  }
  RunTool("write", path, list);
}

}  // namespace zorbant::interop
