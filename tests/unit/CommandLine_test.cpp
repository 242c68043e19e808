#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zorbant {
namespace {

using Words = std::vector<std::string>;

struct SplitCase {
  std::string command_line;
  Words arguments;  // without the program's name
  // The test's name shows the line, control bytes as \xNN.
  friend void PrintTo(const SplitCase& c, std::ostream* os) {
    static const char digits[] = "0123456789ABCDEF";
    *os << '[';
    for (unsigned char ch : c.command_line) {
      if (ch > 32 && ch < 127) {
        *os << ch;
      } else {
        *os << "\\x" << digits[ch >> 4] << digits[ch & 15];
      }
    }
    *os << ']';
  }
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, CutsArguments) {
  EXPECT_EQ(ArgumentsOfCommandLine(GetParam().command_line), GetParam().arguments)
      << "command line: [" << GetParam().command_line << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineSplit,
    ::testing::Values(
        SplitCase{"", {}}, SplitCase{"zorbant.exe", {}}, SplitCase{"zorbant.exe   ", {}},
        SplitCase{"zorbant.exe in.wav out.mpc", {"in.wav", "out.mpc"}},
        // The program's name is cut by the same rules.
        SplitCase{"\"C:\\Program Files\\z\\zorbant.exe\" a", {"a"}},
        SplitCase{"  \t zorbant.exe a", {"a"}},
        // Every character from 1 to 32 separates; 127 and bytes above 127 do not.
        SplitCase{std::string("p a\x01" "b\x1F" "c\td\ne\rf\x7Fg"), {"a", "b", "c", "d", "e", "f\x7Fg"}},
        SplitCase{"p \xC3\xA9t\xE9 \xA0x", {"\xC3\xA9t\xE9", "\xA0x"}},
        // Quoted runs keep blanks; touching runs make one argument.
        SplitCase{"p \"Artist=A B\" x", {"Artist=A B", "x"}},
        SplitCase{"p a\"b c\"d \"e\"f\"g\"", {"ab cd", "efg"}},
        SplitCase{"p \"C:\\dir\\\" next", {"C:\\dir\\", "next"}},
        // No escape character: a backslash is ordinary, a quote always toggles.
        SplitCase{"p a\\\"b c\\\" d", {"a\\b c\\", "d"}},
        // A quoted run that is not closed runs to the end of the line.
        SplitCase{"p \"a b   ", {"a b   "}},
        // Empty quoted runs in front of an argument are skipped, in any mix
        // with separators; no argument is ever empty.
        SplitCase{"p \"\" a", {"a"}}, SplitCase{"p \"\"\"\" \"\"  \"\"a", {"a"}},
        SplitCase{"p a \"\"", {"a"}}, SplitCase{"p a \"", {"a"}},
        SplitCase{"p \"\"\"a b\"", {"a b"}},
        // An empty run after the start of an argument belongs to it.
        SplitCase{"p a\"\"b \"x\"\"\"", {"ab", "x"}},
        // Blanks alone in quotes are an argument.
        SplitCase{"p \" \" a", {" ", "a"}},
        // A zero byte ends the line.
        SplitCase{std::string("p a\0b c", 7), {"a"}},
        // Options are not told apart here.
        SplitCase{"p --tags2 \"Title=Caf\xC3\xA9 \"\"Noir\"\"\"", {"--tags2", "Title=Caf\xC3\xA9 Noir"}}));

TEST(CommandLineSplit, TakesLongArgumentsWhole) {
  const std::string quoted(70000, 'x');
  const std::string bare(5000, 'y');
  const Words words =
      ArgumentsOfCommandLine("p \"" + quoted.substr(0, 10) + " " + quoted + "\" " + bare);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], quoted.substr(0, 10) + " " + quoted);
  EXPECT_EQ(words[1], bare);
}

TEST(CommandLineSplit, KeepsTheProgramName) {
  EXPECT_EQ(SplitCommandLine("\"\" \"C:\\a b\\zorbant.exe\" x"), (Words{"C:\\a b\\zorbant.exe", "x"}));
}

}  // namespace
}  // namespace zorbant
