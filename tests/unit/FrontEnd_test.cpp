// The front end's pure functions, with either platform's file names.
#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

#include "FaultEnv.h"
#include "TestFiles.h"
#include "app/CoverFiles.h"
#include "app/FailurePath.h"
#include "app/FileNames.h"
#include "app/Report.h"
#include "app/TagSources.h"
#include "platform/CommandLine.h"
#include "platform/Env.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zorbant {
namespace {

bool NoLeadByte(char) { return false; }
// The lead bytes of Shift JIS (code page 932), whose second bytes include
// the backslash: 0x95 0x5C is one character.
bool ShiftJisLeadByte(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

struct NameCase {
  std::string name;
  std::string delimiters;
  std::string extension, replaced, directory;
  LeadByteTest lead_byte = NoLeadByte;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << "\" by \"" << c.delimiters << '"'; }
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, SplitAtTheLastDotOrDelimiter) {
  const NameCase& c = GetParam();
  EXPECT_EQ(GetFileExtension(c.name, c.delimiters, c.lead_byte), c.extension);
  EXPECT_EQ(ReplaceFileExtension(c.name, ".mpc", c.delimiters, c.lead_byte), c.replaced);
  EXPECT_EQ(GetFileDirectory(c.name, c.delimiters, c.lead_byte), c.directory);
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
        NameCase{"Bj\xC3\xB6rk/s\xC3\xA5ng.wav", "/", ".wav", "Bj\xC3\xB6rk/s\xC3\xA5ng.mpc", "Bj\xC3\xB6rk/"},
        // In a double-byte code page the second byte of a character is no
        // delimiter and no dot, whatever its value; a single-byte one reads
        // the same bytes as two characters.
        NameCase{"C:\\\x95\x5C\\a.wav", "\\:", ".wav", "C:\\\x95\x5C\\a.mpc", "C:\\\x95\x5C\\", ShiftJisLeadByte},
        NameCase{"x\x95\x5C", "\\:", "", "x\x95\x5C.mpc", "", ShiftJisLeadByte},
        NameCase{"x\x95\x5C", "\\:", "", "x\x95\x5C.mpc", "x\x95\x5C"},
        NameCase{"a.b\x81.", "\\:", ".b\x81.", "a.mpc", "", ShiftJisLeadByte},
        NameCase{"a.b\x81.", "\\:", ".", "a.b\x81.mpc", ""},
        NameCase{"a:\x81:b.c", "\\:", ".c", "a:\x81:b.mpc", "a:", ShiftJisLeadByte},
        NameCase{"d\\\x81", "\\:", "", "d\\\x81.mpc", "d\\", ShiftJisLeadByte}));

// A Windows program's C runtime's cut of its command line
// (CommandLineToArgvW), written out here to read back what CommandLineOf
// writes: blanks separate words, a double quote opens and closes a quoted
// run, and backslashes before a double quote stand in pairs for one, an odd
// one for the double quote itself.
std::vector<std::string> CRuntimeWords(const std::string& command_line) {
  const auto separates = [](char c) { return c >= 1 && c <= ' '; };
  std::vector<std::string> words;
  std::string::size_type i = 0;
  const std::string::size_type n = command_line.size();
  while (i < n) {
    while (i < n && separates(command_line[i])) ++i;
    if (i >= n) break;
    std::string word;
    bool quoted = false;
    while (i < n && (quoted || !separates(command_line[i]))) {
      std::string::size_type backslashes = 0;
      while (i < n && command_line[i] == '\\') ++backslashes, ++i;
      if (i < n && command_line[i] == '"') {
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word.push_back('"');
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        word.append(backslashes, '\\');
        if (i < n && (quoted || !separates(command_line[i]))) word.push_back(command_line[i++]);
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Each word as it stands in the encoder's command line, and back.
TEST(QuoteArgument, QuotesAsTheCRuntimeCutsAndItsCutUndoesIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b", "\"a b\""},
      {"", "\"\""},
      {"C:\\rips\\", "\"C:\\rips\\\\\""},
      {"a\\\\b\\", "\"a\\\\b\\\\\""},
      {"\\\\server\\share\\", "\"\\\\server\\share\\\\\""},
      {"\\", "\"\\\\\""},
      {"a\\b", "\"a\\b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"end\\\\\"", "\"end\\\\\\\\\\\"\""},
  };
  for (const auto& [word, quoted] : cases) EXPECT_EQ(QuoteArgument(word), quoted) << word;

  const std::vector<std::string> words{"mppenc.exe", "--stderr", "log dir/l.txt", "\"", "\"\"", "a\"b",
                                       " lead", "tab\there", "new\r\nline", "", "end\"", "C:\\rips\\",
                                       "\\\\server\\share\\", "a\\\\b\\", "\\\"", "\\\\\\", "x\\ y"};
  // The program's name as it stands, "--stderr" too where it is the
  // program's own.
  std::string line = words[0], encoder_line = words[0] + " " + words[1];
  for (std::size_t i = 1; i < words.size(); ++i) {
    line += ' ' + QuoteArgument(words[i]);
    if (i > 1) encoder_line += ' ' + QuoteArgument(words[i]);
  }
  EXPECT_EQ(CommandLineOf(words, 1), line);
  EXPECT_EQ(CommandLineOf(words, 2), encoder_line);
  EXPECT_EQ(CommandLineOf({}, 1), "");
  EXPECT_EQ(CRuntimeWords(line), words);
  EXPECT_EQ(CRuntimeWords(encoder_line), words);
  EXPECT_EQ(CRuntimeWords("  mppenc.exe   \"x\"  "), std::vector<std::string>({"mppenc.exe", "x"}));
  const std::string escapes = "mppenc.exe a\\b\\ \\\"c";
  EXPECT_EQ(CRuntimeWords(escapes), std::vector<std::string>({"mppenc.exe", "a\\b\\", "\"c"}));
  EXPECT_EQ(CRuntimeWords(""), std::vector<std::string>());
#ifdef _WIN32
  // The system's own cut, which the C runtimes follow, gives the same words
  // after the program's name (which it reads by rules of its own).
  const auto wide = [](const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); };
  for (const std::string& each : {line, encoder_line, escapes}) {
    int count = 0;
    const std::wstring wide_line = wide(each);
    LPWSTR* cut = ::CommandLineToArgvW(wide_line.c_str(), &count);
    ASSERT_NE(cut, nullptr);
    const std::vector<std::string> expected = CRuntimeWords(each);
    ASSERT_EQ(static_cast<std::size_t>(count), expected.size()) << each;
    for (int i = 1; i < count; ++i) EXPECT_EQ(cut[i], wide(expected[i])) << expected[i];
    ::LocalFree(cut);
  }
#endif
}

// With the platform's own delimiters.
TEST(LogFileName, BareNameGoesBesideTheOutput) {
  EXPECT_EQ(LogFileName("log.txt", "out.mpc"), "log.txt");
  EXPECT_EQ(LogFileName("log.txt", "-"), "log.txt");
#ifdef _WIN32
  EXPECT_EQ(LogFileName("log.txt", "C:\\music\\out.mpc"), "C:\\music\\log.txt");
  EXPECT_EQ(LogFileName("log.txt", "D:out.mpc"), "D:log.txt");
  EXPECT_EQ(LogFileName("logs\\x.txt", "music\\out.mpc"), "logs\\x.txt");
  EXPECT_EQ(LogFileName("C:\\logs\\x.txt", "C:\\music\\out.mpc"), "C:\\logs\\x.txt");
  // The forward slash ends no folder.
  EXPECT_EQ(LogFileName("log.txt", "music/out.mpc"), "log.txt");
  EXPECT_EQ(LogFileName("logs/x.txt", "C:\\music\\out.mpc"), "C:\\music\\logs/x.txt");
#else
  EXPECT_EQ(LogFileName("log.txt", "music/out.mpc"), "music/log.txt");
  EXPECT_EQ(LogFileName("logs/x.txt", "music/out.mpc"), "logs/x.txt");
  EXPECT_EQ(LogFileName("/var/log/x.txt", "music/out.mpc"), "/var/log/x.txt");
  EXPECT_EQ(LogFileName("log.txt", "C:\\music\\out.mpc"), "log.txt");
#endif
}

TEST(ReportItemLine, KeysArePaddedToTwelve) {
  EXPECT_EQ(ReportItemLine("Artist", "A"), "Artist       = A");
  EXPECT_EQ(ReportItemLine("", "x"), "             = x");
  EXPECT_EQ(ReportItemLine("ABCDEFGHIJKL", "x"), "ABCDEFGHIJKL = x");
  EXPECT_EQ(ReportItemLine("ABCDEFGHIJKLMN", ""), "ABCDEFGHIJKLMN = ");
}

// In the C locale of the tests' environment (under Wine: English, United
// States).
// A failure about a file names it after the message, and then what is wrong
// with the file's tag when the failure says so.
// Covers that together would make the tag too large for its size field go,
// from the last one back, each told; the tag keeps the rest.
TEST(CoverFiles, TheLastOnesGoWhereTheTagWouldBeTooLarge) {
  constexpr std::int64_t kMiB = 1 << 20;
  TRunState state;
  state.TagMode = 2;
  state.CommandLineTag = std::make_unique<TApeTag>();
  TApeTag& command_line = *state.CommandLineTag;
  command_line.SetValue("Artist", TTagValue::AnsiText("A"));
  for (const char* key : {"Cover Art (Front)", "Cover Art (Back)", "Cover Art (Media)"}) {
    TFileRange picture;  // no bytes are read to size the tag
    picture.name = std::string(key + 11, 4) + ".jpg";
    picture.length = 1000 * kMiB;
    command_line.SetValue(key, TTagValue::ByteArray(picture.name + '\0', picture));
    state.CoverFiles[MatchForm(key)] = picture.name;
  }
  command_line.SetValue("Title", TTagValue::AnsiText("T"));
  state.Tag = MergedTag(state, nullptr, *Env::Default());
  FitCoversIntoTheTag(state, *Env::Default());
  ASSERT_EQ(state.LeftOutCovers.size(), 1u);
  EXPECT_EQ(state.LeftOutCovers[0],
            "Left out of the tag: key \"Cover Art (Media)\", file \"Medi.jpg\": with it the tag would be larger "
            "than an APE tag can be (3145728167 bytes; at most 2147483647).");
  std::vector<std::string> keys;
  for (const TApeTagItem& item : state.Tag->Items) keys.push_back(item.Key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Artist", "Cover Art (Front)", "Cover Art (Back)", "Title"}));
  EXPECT_LE(state.Tag->WrittenSize(2.0f) - 32, static_cast<std::uint64_t>(INT32_MAX));
}

// A picture that the system fails to read is left out with the system's
// message and its reason in words.
TEST(CoverFiles, AFileTheSystemCannotReadIsToldWithItsReason) {
  test::TempDir dir;
  const std::string picture = dir.File("cover.jpg");
  test::WriteAll(picture, "picture bytes");
  TRunState state;
  state.TagMode = 2;
  state.Tag = std::make_unique<TApeTag>();
  state.Tag->SetValue("Cover Art (Front)", TTagValue::AnsiText("@" + picture));
  state.CoverFiles[MatchForm("Cover Art (Front)")] = picture;
  FaultEnv env;
  env.FailAt(1, Status::Platform(5, "the device reported an error"));
  TakeCoversFromFiles(state, env);
  ASSERT_EQ(state.LeftOutCovers.size(), 1u);
  EXPECT_EQ(state.LeftOutCovers[0], "Left out of the tag: key \"Cover Art (Front)\", file \"" + picture +
                                        "\": it cannot be read: I/O error 5 (the device reported an error).");
  EXPECT_TRUE(state.Tag->Items.empty()) << "the item is left out";
}

TEST(FailureAboutAFile, NamesTheFileAndThenTheDamage) {
  const auto message_of = [](const EFailure& failure) {
    try {
      ThrowAbout(failure, "SRC.ape");
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.ErrorCode(), kReadBeyondEnd);
      return std::string(error.what());
    } catch (const EFailure& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  EXPECT_EQ(message_of(EInOutError(kReadBeyondEnd)), "Read beyond end of file: SRC.ape");
  EXPECT_EQ(message_of(EInOutError(kReadBeyondEnd, "Read beyond end of file",
                                   "its APE tag is damaged: item 18 runs past the tag")),
            "Read beyond end of file: SRC.ape (its APE tag is damaged: item 18 runs past the tag)");
  EXPECT_EQ(message_of(EFailure("Out of memory", "its old content is in SRC.ape.old")),
            "Out of memory: SRC.ape (its old content is in SRC.ape.old)");
}

TEST(TextToDouble, WholeTextMustBeOneNumber) {
  Env* env = Env::Default();
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case both[] = {
      {"2002", true, 2002},  {" 2002\t", true, 2002}, {"-5", true, -5},  {"+7", true, 7},
      {"0000", true, 0},     {"0.5", true, 0.5},      {"-1e3", true, -1000},
      {"", false, 0},        {"  ", false, 0},        {"abc", false, 0}, {"12abc", false, 0},
      {"1 2", false, 0},     {"inf", false, 0},       {"nan", false, 0}, {"0x10", false, 0},
      {"1e999", false, 0}};
#ifdef _WIN32
  // The system's conversion takes any white space around the number and
  // the locale's thousands separator.
  const Case own[] = {{"\n5", true, 5}, {"0,5", true, 5}, {"1,000.5", true, 1000.5}};
#else
  const Case own[] = {{"\n5", false, 0}, {"0,5", false, 0}, {"1,000.5", false, 0}};
#endif
  std::vector<Case> all(std::begin(both), std::end(both));
  all.insert(all.end(), std::begin(own), std::end(own));
  for (const Case& c : all) {
    double value = -42;
    EXPECT_EQ(env->TextToDouble(c.text, &value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// A failure's text: the message, the name it is about, then the system's
// reason, when the system's number has words; the program's own messages
// need none.
TEST(FailureText, TheReasonFollowsTheNameAndOnlyThePlatformsNumbersHaveOne) {
  const struct {
    Status status;
    std::string text;
  } cases[] = {
      {Status::Platform(9, "not open"), "I/O error 9: standard error (not open)"},
      {Status::Platform(9999), "I/O error 9999: standard error"},
      {Status::Error(kAccessDenied), "File access denied: standard error"},
      {Status::Platform(5, "the device reported an error"), "I/O error 5: standard error (the device reported an error)"},
  };
  for (const auto& c : cases) {
    try {
      CheckAbout(c.status, "standard error");
      ADD_FAILURE() << c.text;
    } catch (const EInOutError& failure) {
      EXPECT_EQ(std::string(failure.what()), c.text);
      EXPECT_EQ(failure.ErrorCode(), c.status.code());
      // Named again, the reason stays last.
      try {
        ThrowAbout(failure, "x");
      } catch (const EFailure& again) {
        EXPECT_EQ(std::string(again.what()).find(" (") == std::string::npos, c.status.Reason().empty()) << again.what();
      }
    }
  }
}

TEST(Arguments, EmptyArgumentsKeepTheirPlaceOnPosix) {
  const char* argv[] = {"zorbant", "", "a", "", "b c", nullptr};
  const std::vector<std::string> arguments = Env::Default()->Arguments(5, const_cast<char**>(argv));
#ifdef _WIN32
  // Windows hands out the command line, which the program cuts itself.
  EXPECT_EQ(arguments, ArgumentsOfCommandLine(::GetCommandLineA()));
#else
  EXPECT_EQ(arguments, std::vector<std::string>({"", "a", "", "b c"}));
#endif
}

#ifdef _WIN32
// Names are UTF-8 inside, whatever the system's code page: no byte of a
// character is a folder's end.  A ctest entry runs this under a Japanese
// locale, code page 932, where "表" is 0x95 0x5C.
TEST(SystemCodePage, FileNamesGoByItsCharacters) {
  const std::string hyou = "\xE8\xA1\xA8";  // 表
  for (int b = 0; b < 256; ++b) EXPECT_FALSE(SystemLeadByte(static_cast<char>(b))) << b;
  EXPECT_EQ(GetFileDirectory("C:\\" + hyou + "\\x" + hyou), "C:\\" + hyou + "\\");
  EXPECT_EQ(LogFileName("log.txt", "C:\\" + hyou + "\\" + hyou + ".mpc"), "C:\\" + hyou + "\\log.txt");
  EXPECT_EQ(LogFileName("log.txt", "\x95\x5C.mpc"), "\x95\x5Clog.txt");
}
#endif

}  // namespace
}  // namespace zorbant
