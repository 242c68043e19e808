#include "app/FileNames.h"

namespace zorbant {
namespace {

// The position of the last character of |name| that is in |set|, or npos.
// A lead byte and the byte after it are one character.
std::string::size_type FindLast(const std::string& name, std::string_view set, LeadByteTest lead_byte) {
  // Scans from the front, because going backwards a byte alone does not tell whether it is the
  // second half of a double-byte character.
  std::string::size_type found = std::string::npos;
  for (std::string::size_type i = 0; i < name.size(); ++i) {
    if (set.find(name[i]) != std::string_view::npos) {
      found = i;
    } else if (lead_byte(name[i])) {
      // Skips the second byte of the pair; a lead byte that ends the name just ends the loop.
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
  // With '/' as a delimiter, "a.b/c" gives the slash at 3, not the dot at 1, so it has no
  // extension.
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

}  // namespace zorbant
