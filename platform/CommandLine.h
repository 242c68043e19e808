// Windows command lines, which a program gets whole and cuts itself.  Two
// rules meet here: the one by which this program writes a command line for
// the encoder, so that the encoder's C runtime (CommandLineToArgvW) gives
// back each word as it was; and the one by which this program cuts its own,
// with no escape character, as rippers write it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorbant {

// In double quotes, as the C runtime of a Windows program cuts its command
// line (CommandLineToArgvW): backslashes before a double quote or before the
// closing one are doubled, and a double quote inside gets a backslash.
std::string QuoteArgument(const std::string& argument);

// The command line of |words|, one blank between each: the first |plain| as
// they stand (the program's name, and options of this program's own that
// need no quotes), each of the others by QuoteArgument.
std::string CommandLineOf(const std::vector<std::string>& words, std::size_t plain);

// This program's own command line cut into words.  Characters 1 to 32
// separate words; a double quote opens a run that ends at the next double
// quote or at the end of the line, and everything inside it belongs to the
// word; there is no escape character, so a word never holds a double quote.
// Separators and pairs of adjacent double quotes in front of a word are
// skipped, so no word is empty.  A word may be of any length.

// Every word of |command_line|, the program's name first.  A zero byte ends
// the line, as it ends the C string that Windows hands out.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// The words after the program's name.
std::vector<std::string> ArgumentsOfCommandLine(std::string_view command_line);

}  // namespace zorbant
