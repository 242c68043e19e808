#include "app/FileNames.h"

namespace zorbant {
namespace {

// The position of the last dot or delimiter, or npos.  Searching bytes is
// searching characters in UTF-8: no byte of a multi-byte character is ASCII.
std::string::size_type LastDotOrDelimiter(const std::string& name, std::string_view delimiters) {
  std::string set(delimiters);
  set.push_back('.');
  return name.find_last_of(set);
}

}  // namespace

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string GetFileExtension(const std::string& name, std::string_view delimiters) {
  const std::string::size_type at = LastDotOrDelimiter(name, delimiters);
  if (at == std::string::npos || name[at] != '.') return std::string();
  return name.substr(at);
}

std::string ReplaceFileExtension(const std::string& name, const std::string& extension,
                                 std::string_view delimiters) {
  const std::string::size_type at = LastDotOrDelimiter(name, delimiters);
  if (at == std::string::npos || name[at] != '.') return name + extension;
  return name.substr(0, at) + extension;
}

std::string GetFileDirectory(const std::string& name, std::string_view delimiters) {
  const std::string::size_type at = name.find_last_of(delimiters);
  if (at == std::string::npos) return std::string();
  return name.substr(0, at + 1);
}

std::string QuoteArgument(const std::string& argument) {
  std::string quoted;
  quoted.reserve(argument.size() + 2);
  quoted.push_back('"');
  for (char c : argument) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace zorbant
