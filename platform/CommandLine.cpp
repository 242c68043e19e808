/*
 * Cuts a command line into words in one pass, with a single index that first skips what lies in
 * front of a word and then collects the word up to the next separator outside quotes.
 */
#include "platform/CommandLine.h"

namespace zorbant {
namespace {

// Bytes above 127 are ordinary characters, whatever the sign of char.
bool IsSeparator(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

}  // namespace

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
