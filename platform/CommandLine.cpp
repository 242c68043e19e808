#include "platform/CommandLine.h"

namespace zorbant {
namespace {

// Bytes above 127 are ordinary characters, whatever the sign of char.
bool IsSeparator(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

}  // namespace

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

std::string CommandLineOf(const std::vector<std::string>& words, std::size_t plain) {
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line.push_back(' ');
    line += i < plain ? words[i] : QuoteArgument(words[i]);
  }
  return line;
}

std::vector<std::string> SplitCommandLine(std::string_view command_line) {
  const std::size_t end = command_line.find('\0');
  if (end != std::string_view::npos) command_line = command_line.substr(0, end);
  const std::size_t n = command_line.size();

  std::vector<std::string> words;
  std::size_t i = 0;
  for (;;) {
    for (;;) {
      while (i < n && IsSeparator(command_line[i])) ++i;
      if (i + 1 < n && command_line[i] == '"' && command_line[i + 1] == '"') {
        i += 2;
      } else {
        break;
      }
    }
    if (i >= n) break;

    std::string word;
    while (i < n && !IsSeparator(command_line[i])) {
      if (command_line[i] == '"') {
        // A quoted run joins the text around it: a"b c"d gives the one word ab cd. An unclosed run
        // takes the rest of the line; for a quote that is the last character the length comes out
        // as 0 and nothing is appended.
        const std::size_t close = command_line.find('"', i + 1);
        const std::size_t stop = (close == std::string_view::npos) ? n : close;
        word.append(command_line, i + 1, stop - i - 1);
        i = (close == std::string_view::npos) ? n : close + 1;
      } else {
        word.push_back(command_line[i]);
        ++i;
      }
    }
    // Only a lone double quote at the very end leaves a word empty.
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

std::vector<std::string> ArgumentsOfCommandLine(std::string_view command_line) {
  std::vector<std::string> words = SplitCommandLine(command_line);
  // A blank line has no first word to erase.
  if (!words.empty()) words.erase(words.begin());
  return words;
}

}  // namespace zorbant
