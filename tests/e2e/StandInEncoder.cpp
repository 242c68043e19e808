// A stand-in for the Musepack encoder, for the tests and the benchmark.  It
// does what the program relies on of the real one, and shows what it got:
//
//   STAND_IN_RECORD   file that receives argv, each word followed by a zero
//                     byte (argv[0] as its base name)
//   STAND_IN_CONTENT  the stream it writes (default below)
//   STAND_IN_SLEEP_MS time to take before writing
//   STAND_IN_EXIT     its exit code
//
// "--stderr NAME" as its first two arguments: it appends one line to NAME.
// Its last argument is the file to write, or "-" for standard output; when
// that is no ".mpc" name it is the input, and the output is named after it.
// An input of "-" makes it copy standard input into its stream.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

const char kDefaultContent[] = "MPCK stand-in stream\n";

bool EndsWithMpc(const std::string& name) {
  const std::string::size_type dot = name.find_last_of("./");
  if (dot == std::string::npos || name[dot] != '.') return false;
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".MPC";
}

std::string WithMpc(const std::string& name) {
  const std::string::size_type dot = name.find_last_of("./");
  if (dot == std::string::npos || name[dot] != '.') return name + ".mpc";
  return name.substr(0, dot) + ".mpc";
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) std::exit(70);
    done += static_cast<std::size_t>(put);
  }
}

std::string ReadAllStdin() {
  std::string data;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(0, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<std::size_t>(got));
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* record = std::getenv("STAND_IN_RECORD")) {
    std::ofstream out(record, std::ios::binary | std::ios::trunc);
    const char* base = std::strrchr(argv[0], '/');
    out << (base != nullptr ? base + 1 : argv[0]) << '\0';
    for (int i = 1; i < argc; ++i) out << argv[i] << '\0';
  }
  if (const char* sleep = std::getenv("STAND_IN_SLEEP_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(sleep)));
  }
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--stderr") == 0) {
    std::ofstream log(argv[2], std::ios::binary | std::ios::app);
    log << "stand-in encoder ran\r\n";
    first = 3;
  }
  if (argc > first) {
    const std::string last = argv[argc - 1];
    std::string input = argc - 2 >= first ? argv[argc - 2] : "";
    std::string output = last;
    if (last != "-" && !EndsWithMpc(last)) {
      input = last;
      output = WithMpc(last);
    }
    const char* content = std::getenv("STAND_IN_CONTENT");
    const std::string stream = input == "-" ? ReadAllStdin() : std::string(content ? content : kDefaultContent);
    if (output == "-") {
      WriteAll(1, stream);
    } else {
      const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return 71;
      WriteAll(fd, stream);
      ::close(fd);
    }
  }
  const char* code = std::getenv("STAND_IN_EXIT");
  return code != nullptr ? std::atoi(code) : 0;
}
