// Cutting a Windows command line into words.  Characters 1 to 32 separate
// words; a double quote opens a run that ends at the next double quote or at
// the end of the line, and everything inside it belongs to the word; there is
// no escape character, so a word never holds a double quote.  Separators and
// pairs of adjacent double quotes in front of a word are skipped, so no word
// is empty.  A word may be of any length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorbant {

// Every word of |command_line|, the program's name first.  A zero byte ends
// the line, as it ends the C string that Windows hands out.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// The words after the program's name.
std::vector<std::string> ArgumentsOfCommandLine(std::string_view command_line);

}  // namespace zorbant
