// The front end's pure functions, with either platform's file names.
#include <gtest/gtest.h>

#include "app/FileNames.h"
#include "app/Report.h"
#include "app/RunAndWait.h"
#include "platform/Env.h"

namespace zorbant {
namespace {

struct NameCase {
  std::string name;
  std::string delimiters;
  std::string extension, replaced, directory;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << "\" by \"" << c.delimiters << '"'; }
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, SplitAtTheLastDotOrDelimiter) {
  const NameCase& c = GetParam();
  EXPECT_EQ(GetFileExtension(c.name, c.delimiters), c.extension);
  EXPECT_EQ(ReplaceFileExtension(c.name, ".mpc", c.delimiters), c.replaced);
  EXPECT_EQ(GetFileDirectory(c.name, c.delimiters), c.directory);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNames,
    ::testing::Values(
        NameCase{"in.wav", "/", ".wav", "in.mpc", ""}, NameCase{"in", "/", "", "in.mpc", ""},
        NameCase{"", "/", "", ".mpc", ""}, NameCase{"a.b.c", "/", ".c", "a.b.mpc", ""},
        NameCase{"music/out.mpc", "/", ".mpc", "music/out.mpc", "music/"},
        NameCase{"my.music/track", "/", "", "my.music/track.mpc", "my.music/"},
        NameCase{"dir/", "/", "", "dir/.mpc", "dir/"}, NameCase{".hidden", "/", ".hidden", ".mpc", ""},
        NameCase{"/abs/x.WAV", "/", ".WAV", "/abs/x.mpc", "/abs/"},
        // On POSIX the backslash and the colon are ordinary characters.
        NameCase{"C:\\music\\out.wav", "/", ".wav", "C:\\music\\out.mpc", ""},
        NameCase{"a.b\\c", "/", ".b\\c", "a.mpc", ""},
        // Windows names.
        NameCase{"C:\\music\\out.wav", "\\:", ".wav", "C:\\music\\out.mpc", "C:\\music\\"},
        NameCase{"a.b\\c", "\\:", "", "a.b\\c.mpc", "a.b\\"}, NameCase{"C:x", "\\:", "", "C:x.mpc", "C:"},
        NameCase{"C:x.y", "\\:", ".y", "C:x.mpc", "C:"}, NameCase{"d.e/f", "\\:", ".e/f", "d.mpc", ""},
        // Non-ASCII bytes are never delimiters.
        NameCase{"Bj\xC3\xB6rk/s\xC3\xA5ng.wav", "/", ".wav", "Bj\xC3\xB6rk/s\xC3\xA5ng.mpc", "Bj\xC3\xB6rk/"}));

TEST(QuoteArgument, DoublesQuotesAndSplitEncoderCommandUndoesIt) {
  EXPECT_EQ(QuoteArgument("a b"), "\"a b\"");
  EXPECT_EQ(QuoteArgument("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(QuoteArgument(""), "\"\"");
  const std::vector<std::string> words{"mppenc.exe", "--stderr", "log dir/l.txt", "\"", "\"\"", "a\"b",
                                       " lead", "tab\there", "new\r\nline", "", "end\""};
  std::string line = words[0];
  for (std::size_t i = 1; i < words.size(); ++i) {
    line += ' ';
    line += QuoteArgument(words[i]);
  }
  EXPECT_EQ(SplitEncoderCommand(line), words);
  EXPECT_EQ(SplitEncoderCommand("  mppenc.exe   \"x\"  "), std::vector<std::string>({"mppenc.exe", "x"}));
  EXPECT_EQ(SplitEncoderCommand(""), std::vector<std::string>());
}

TEST(LogFileName, BareNameGoesBesideTheOutput) {
  EXPECT_EQ(LogFileName("log.txt", "music/out.mpc"), "music/log.txt");
  EXPECT_EQ(LogFileName("log.txt", "out.mpc"), "log.txt");
  EXPECT_EQ(LogFileName("log.txt", "-"), "log.txt");
  EXPECT_EQ(LogFileName("logs/x.txt", "music/out.mpc"), "logs/x.txt");
  EXPECT_EQ(LogFileName("/var/log/x.txt", "music/out.mpc"), "/var/log/x.txt");
}

TEST(ReportItemLine, KeysArePaddedToTwelve) {
  EXPECT_EQ(ReportItemLine("Artist", "A"), "Artist       = A");
  EXPECT_EQ(ReportItemLine("", "x"), "             = x");
  EXPECT_EQ(ReportItemLine("ABCDEFGHIJKL", "x"), "ABCDEFGHIJKL = x");
  EXPECT_EQ(ReportItemLine("ABCDEFGHIJKLMN", ""), "ABCDEFGHIJKLMN = ");
}

// In the C locale of the tests' environment.
TEST(TextToDouble, WholeTextMustBeOneNumber) {
  Env* env = Env::Default();
  struct { const char* text; bool ok; double value; } cases[] = {
      {"2002", true, 2002},  {" 2002\t", true, 2002}, {"-5", true, -5},  {"+7", true, 7},
      {"0000", true, 0},     {"0.5", true, 0.5},      {"-1e3", true, -1000},
      {"", false, 0},        {"  ", false, 0},        {"abc", false, 0}, {"12abc", false, 0},
      {"1 2", false, 0},     {"inf", false, 0},       {"nan", false, 0}, {"0x10", false, 0},
      {"1e999", false, 0},   {"\n5", false, 0},       {"0,5", false, 0}};
  for (const auto& c : cases) {
    double value = -42;
    EXPECT_EQ(env->TextToDouble(c.text, &value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(Arguments, EmptyArgumentsAreDropped) {
  const char* argv[] = {"zorbant", "", "a", "", "b c", nullptr};
  EXPECT_EQ(Env::Default()->Arguments(5, const_cast<char**>(argv)), std::vector<std::string>({"a", "b c"}));
}

}  // namespace
}  // namespace zorbant
