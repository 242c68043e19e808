#include "app/FileNames.h"

namespace zorbant {
namespace {

// The position of the last character of |name| that is in |set|, or npos.
// A lead byte and the byte after it are one character.
std::string::size_type FindLast(const std::string& name, std::string_view set, LeadByteTest lead_byte) {
  std::string::size_type found = std::string::npos;
  for (std::string::size_type i = 0; i < name.size(); ++i) {
    if (set.find(name[i]) != std::string_view::npos) {
      found = i;
    } else if (lead_byte(name[i])) {
      ++i;
    }
  }
  return found;
}

std::string::size_type LastDotOrDelimiter(const std::string& name, std::string_view delimiters,
                                          LeadByteTest lead_byte) {
  std::string set(delimiters);
  set.push_back('.');
  return FindLast(name, set, lead_byte);
}

}  // namespace

bool SystemLeadByte(char byte) { return Env::Default()->IsLeadByte(byte); }

std::string GetFileExtension(const std::string& name, std::string_view delimiters, LeadByteTest lead_byte) {
  const std::string::size_type at = LastDotOrDelimiter(name, delimiters, lead_byte);
  if (at == std::string::npos || name[at] != '.') return std::string();
  return name.substr(at);
}

std::string ReplaceFileExtension(const std::string& name, const std::string& extension,
                                 std::string_view delimiters, LeadByteTest lead_byte) {
  const std::string::size_type at = LastDotOrDelimiter(name, delimiters, lead_byte);
  if (at == std::string::npos || name[at] != '.') return name + extension;
  return name.substr(0, at) + extension;
}

std::string GetFileDirectory(const std::string& name, std::string_view delimiters, LeadByteTest lead_byte) {
  const std::string::size_type at = FindLast(name, delimiters, lead_byte);
  if (at == std::string::npos) return std::string();
  return name.substr(0, at + 1);
}

std::string QuoteArgument(const std::string& argument) {
  std::string quoted;
  quoted.reserve(argument.size() + 2);
  quoted.push_back('"');
  std::string::size_type backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else if (c == '"') {
      // Backslashes before a quote are read in pairs, each pair as one, and
      // an odd one left over makes the quote a character of the word.
      quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    quoted.push_back(c);
  }
  // Before the closing quote they are read in pairs too.
  quoted.append(backslashes, '\\');
  quoted.push_back('"');
  return quoted;
}

}  // namespace zorbant
