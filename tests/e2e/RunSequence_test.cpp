// The program as a ripper runs it: arguments in, encoder run, tag written.
#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::testing {
namespace {

using Args = std::vector<std::string>;

// The first line by itself is also the answer to --version. Lines end in CR LF on every platform,
// and the comparisons are exact.
const std::string kUsage =
    "ZORBANT v0.32    Musepack encoding with APE tags\r\n"
    "Encode Musepack files and add Ape Tags when the encoding finish.\r\n"
    "Useful in EAC, CDex, Audiograbber etc.\r\n"
#ifdef _WIN32
    "Example: zorbant.exe <normal mppenc parameters> --tags \"Key=Value\" \"Apa=bepa\"\r\n";
#else
    "Example: zorbant <normal mpcenc parameters> --tags2 \"Key=Value\" \"Apa=bepa\"\r\n";
#endif

class RunSequence : public E2eTest {};

TEST_F(RunSequence, WithoutArgumentsWritesTheUsageAndRunsNothing) {
  // Empty arguments are no arguments.
  for (const Args& args : {Args{}, Args{"", ""}}) {
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, kUsage);
    EXPECT_EQ(r.out, "");
  }
  // The usage goes to standard error, yet a closed standard output silences it, as it does the
  // banner. The exit code stays 0.
  ProcessOptions no_stdout;
  no_stdout.close_stdout = true;
  const ProcessResult r = Run({}, no_stdout);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(EncoderArgs());
}

// Alone, --version and --help are asked of zorbant, not of the encoder:
// no encoder runs, no file is made.  Beside other arguments they are the
// encoder's.
TEST_F(RunSequence, VersionAndHelpAloneAreAnswered) {
  ProcessResult r = Run({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  // These answers go to standard output with no banner, unlike the usage for a call without
  // arguments, which goes to standard error.
  EXPECT_EQ(r.out, "ZORBANT v0.32    Musepack encoding with APE tags\r\n");
  EXPECT_EQ(r.err, "");
  r = Run({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kUsage);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(EncoderArgs());
  // The name that would come out if the option were taken for an input file and given the
  // extension .mpc.
  EXPECT_FALSE(FileExists(Work("--version.mpc")));
  EXPECT_FALSE(FileExists(Work("--help.mpc")));

  r = Run({"--help", "in.wav", "out.mpc"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(EncoderArgs(), Args({"--help", "in.wav", "out.mpc"}));
}

TEST_F(RunSequence, TypicalRipperCall) {
  const ProcessResult r = Run({"track01.wav", "track01.mpc", "--tags2", "Artist=X", "Title=Y", "Year=0"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kBanner);
  // The tag option and all that follows it are kept from the encoder. Year=0 is missing from the
  // tag below, since a year of zero is emptied and an empty value is not written.
  EXPECT_EQ(EncoderArgs(), Args({"track01.wav", "track01.mpc"}));
  EXPECT_EQ(ReadWork("track01.mpc"), kStream + ApeTagBytes(2, {{"Artist", "X"}, {"Title", "Y"}}));
}

// One command line and all that must come of it. The test compares each field exactly, so a case
// that expects no warning also fails if one appears.
struct RunCase {
  const char* name;
  Args args;
  Args encoder_args;
  std::string output;    // the file the tag is expected in
  std::string expected;  // its bytes
  std::string warnings = "";  // what follows the banner on standard error
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class RunCases : public E2eTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunCases, EncoderGetsItsArgumentsAndTheOutputItsTag) {
  const RunCase& c = GetParam();
  // One case writes its output to kMusicOut, and its folder has to be there before the encoder
  // runs.
  MakeDirectory(Work("music"));
  const ProcessResult r = Run(c.args);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kBanner + c.warnings);
  EXPECT_EQ(EncoderArgs(), c.encoder_args);
  EXPECT_EQ(ReadWork(c.output), c.expected);
}

const std::string kLongOption(10000, 'x');
// The string constructor repeats only a single char. The long comment is built from a character of
// two bytes, so 5000 repeats give 10000 bytes.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kMusicOut = "music" + kSep + "out.mpc";

// The line for the items without "=".
std::string LeftOutWords(const std::string& quoted_words) {
  // The words share a single line. The caller passes them already quoted and joined with commas,
  // in the order they were given.
  return "Left out of the tag: words without a key: " + quoted_words + ". Put every \"Key=Value\" in double quotes.\r\n";
}

std::vector<RunCase> ArgumentCases() {
  std::vector<RunCase> cases{
        RunCase{"InputOnlyGivesItsMpc", {"in.wav", "--tags", "Artist=A"}, {"in.wav"}, "in.mpc",
                kStream + ApeTagBytes(1, {{"Artist", "A"}})},
        RunCase{"MpcInAnyCaseIsTheOutput", {"in.wav", "out.MPC", "--tags2"}, {"in.wav", "out.MPC"}, "out.MPC",
                kStream + ApeTagBytes(2, {})},
        RunCase{"FoldersEndAtTheSeparator", {"in.wav", kMusicOut, "--tags2", "Title=T"}, {"in.wav", kMusicOut},
                kMusicOut, kStream + ApeTagBytes(2, {{"Title", "T"}})},
        RunCase{"OptionsAfterTheTagOptionAreItems",
                {"in.wav", "out.mpc", "--tags", "--verbose", "--stderr", "x", "--tags2", "Foo"},
                {"in.wav", "out.mpc"}, "out.mpc", kStream + ApeTagBytes(1, {}),
                "Left out of the tag: words without a key: \"--verbose\", \"--stderr\", \"x\", \"--tags2\", \"Foo\". "
                "Put the encoder's options and the file names before --tags.\r\n"},
        RunCase{"ItemsSplitAtTheFirstEqualsAndMeetByKey",
                {"in.wav", "out.mpc", "--tags2", "ab=b=c", "k=", "=x", "Foo", "Artist=A", "ARTIST=B"},
                {"in.wav", "out.mpc"}, "out.mpc", kStream + ApeTagBytes(2, {{"ab", "b=c"}, {"Artist", "B"}}),
                LeftOutWords("\"Foo\"") + "Left out of the tag: key \"\" is empty, value \"x\". Give the field a name.\r\n"},
        // Keys that come out alike once written (a byte outside 0x20-0x7E as
        // "_"), in any letter case, are one item: the last value, at the
        // place of the first.
        RunCase{"KeysAlikeOnceWrittenAreOneItem",
                {"in.wav", "out.mpc", "--tags2", "T\xC3\xAFtle=A", "Album=X", "T\xC3\xA4tle=B", "t__TLE=C"},
                {"in.wav", "out.mpc"}, "out.mpc", kStream + ApeTagBytes(2, {{"T__tle", "C"}, {"Album", "X"}})},
        RunCase{"KeysAreWrittenAsGiven",
                {"in.wav", "out.mpc", "--tags2", "Album Artist=A", "Track 12=B", "Disc/Set=1/2", "Cover Art (Front)=C"},
                {"in.wav", "out.mpc"}, "out.mpc",
                kStream + ApeTagBytes(2, {{"Album Artist", "A"}, {"Track 12", "B"}, {"Disc/Set", "1/2"},
                                          {"Cover Art (Front)", "C"}})},
        RunCase{"TextIsUtf8InVersion2", {"in.wav", "out.mpc", "--tags2", "Artist=Björk"}, {"in.wav", "out.mpc"},
                "out.mpc", kStream + ApeTagBytes(2, {{"Artist", "Bj\xC3\xB6rk"}})},
        RunCase{"TextIsTheSystemCodePageInVersion1", {"in.wav", "out.mpc", "--tags", "Artist=Björk"},
                {"in.wav", "out.mpc"}, "out.mpc", kStream + ApeTagBytes(1, {{"Artist", "Bj\xC3\xB6rk"}})},
        RunCase{"StderrAndItsNameAreNoFileNames", {"--stderr", "log.txt", "in.wav", "--tags", "Tt=1"},
                {"--stderr", "log.txt", "in.wav"}, "in.mpc", kStream + ApeTagBytes(1, {{"Tt", "1"}})},
        RunCase{"ASecondStderrReplacesTheFirst", {"--stderr", "a.txt", "--stderr", "b.txt", "in.wav", "out.mpc"},
                {"--stderr", "b.txt", "in.wav", "out.mpc"}, "out.mpc", kStream},
        RunCase{"OptionsAreCaseSensitive", {"in.wav", "out.mpc", "--TAGS", "Title=T"},
                {"in.wav", "out.mpc", "--TAGS", "Title=T"}, "Title=T.mpc", kStream},
        RunCase{"VerboseAndSilentReachTheEncoder", {"--verbose", "--silent", "in.wav", "out.mpc", "--tags", "Tt=1"},
                {"--verbose", "--silent", "in.wav", "out.mpc"}, "out.mpc", kStream + ApeTagBytes(1, {{"Tt", "1"}})},
        RunCase{"LongArgumentsAreTakenWhole",
                {"--comment", kLongOption, "in.wav", "out.mpc", "--tags2", "Comment=" + Repeat("\xC3\xA9", 5000)},
                {"--comment", kLongOption, "in.wav", "out.mpc"}, "out.mpc",
                kStream + ApeTagBytes(2, {{"Comment", Repeat("\xC3\xA9", 5000)}})}};
#ifndef _WIN32
  // An empty argument holds its place among the encoder's; after the tag
  // option it is no item.
  cases.push_back(RunCase{"EmptyArgumentsReachTheEncoder", {"--comment", "", "in.wav", "out.mpc", "--tags2", "", "Title=T"},
                          {"--comment", "", "in.wav", "out.mpc"}, "out.mpc",
                          kStream + ApeTagBytes(2, {{"Title", "T"}})});
#endif
#ifdef _WIN32
  // A Windows command line cannot carry a double quote inside an argument.
  cases.push_back(RunCase{"ArgumentsPassByteForByte",
                          {"--quality", "5", "say hi\t.wav", "my  out.mpc", "--tags2", "Title= T\t"},
                          {"--quality", "5", "say hi\t.wav", "my  out.mpc"}, "my  out.mpc",
                          kStream + ApeTagBytes(2, {{"Title", " T\t"}})});
#else
  cases.push_back(RunCase{"ArgumentsPassByteForByte",
                          {"--quality", "5", "say \"hi\"\t.wav", "my \"out\".mpc", "--tags2", "Title=\"T\""},
                          {"--quality", "5", "say \"hi\"\t.wav", "my \"out\".mpc"}, "my \"out\".mpc",
                          kStream + ApeTagBytes(2, {{"Title", "\"T\""}})});
#endif
  return cases;
}

// GoogleTest makes test names of the cases' names, so each must be unique in the suite and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, RunCases, ::testing::ValuesIn(ArgumentCases()),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// The matching run case checks only the arguments. This one checks that the replaced name is never
// created as a file, and that the encoder's line reaches the second.
TEST_F(RunSequence, ASecondStderrLeavesTheFirstNameAlone) {
  Run({"--stderr", "a.txt", "--stderr", "b.txt", "in.wav", "out.mpc"});
  EXPECT_FALSE(FileExists(Work("a.txt")));
  EXPECT_EQ(ReadWork("b.txt"), "stand-in encoder ran\r\n");
}

struct YearCase {
  const char* name;
  std::string item;
  // An empty list means that the item is dropped from the file.
  std::vector<ExpectedItem> items;  // what the file gets
  friend void PrintTo(const YearCase& c, std::ostream* os) { *os << c.name; }
};

class YearRule : public E2eTest, public ::testing::WithParamInterface<YearCase> {};

// A year loses its value only if the whole of it reads as a number that is zero or less. An
// emptied item is not written, while Title before it shows that the rest of the tag is kept.
TEST_P(YearRule, YearThatIsNoPositiveNumberIsEmptied) {
  const YearCase& c = GetParam();
  Run({"in.wav", "out.mpc", "--tags2", "Title=T", c.item});
  std::vector<ExpectedItem> items{{"Title", "T"}};
  items.insert(items.end(), c.items.begin(), c.items.end());
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, items));
}

// -0.5 and -1e3 are whole negative numbers and go; 0.5 is above zero and stays. -1x, -inf and
// -0x10 do not count as numbers, so they stay as text, as does a lone blank. What stays is written
// unchanged, with its blanks: " 2002 " is not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Values, YearRule,
    ::testing::Values(YearCase{"Zero", "Year=0", {}}, YearCase{"Zeros", "Year=0000", {}},
                      YearCase{"NegativeAnyCase", "year=-5", {}}, YearCase{"NegativeFraction", "YEAR=-0.5", {}},
                      YearCase{"NegativeExponent", "Year=-1e3", {}},
                      YearCase{"Positive", "Year=2002", {{"Year", "2002"}}},
                      YearCase{"BlanksAround", "Year= 2002 ", {{"Year", " 2002 "}}},
                      YearCase{"PositiveFraction", "Year=0.5", {{"Year", "0.5"}}},
                      YearCase{"NotANumber", "Year=abc", {{"Year", "abc"}}},
                      YearCase{"NotWhollyANumber", "Year=-1x", {{"Year", "-1x"}}},
                      YearCase{"NoInfinity", "Year=-inf", {{"Year", "-inf"}}},
                      YearCase{"NoHexadecimal", "Year=-0x10", {{"Year", "-0x10"}}},
                      YearCase{"BlankOnly", "Year= ", {{"Year", " "}}}),
    [](const ::testing::TestParamInfo<YearCase>& info) { return info.param.name; });

// The number is read by the user's own conventions: a German decimal comma.
TEST_F(RunSequence, YearIsReadInTheUsersLocale) {
  struct Case {
    std::string item;
    std::vector<ExpectedItem> items;
  };
#ifdef _WIN32
  // Wine takes the user's locale from the Unix one; a ctest entry runs this
  // under German.
  char separator[8] = {};
  ::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator);
  if (std::string(separator) != ",") GTEST_SKIP() << "the user's decimal separator is \"" << separator << '"';
  // The point groups thousands in German: -0.5 reads as -5.
  const Case own[] = {{"Year=-0,5", {}}, {"Year=0,5", {{"Year", "0,5"}}}, {"Year=-0.5", {}},
                      {"Year=2002.5", {{"Year", "2002.5"}}}, {"Year= 0 ", {}}};
#else
  // The locale is built in the test's own folder, so the test does not depend on which locales the
  // system has installed. If localedef cannot make it the test is skipped, not failed.
  const std::string locales = root_ + "/locales";
  MakeDirectory(locales);
  const std::string make = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 (package locales)";
  // LOCPATH makes glibc look for locales in that folder, and LC_ALL overrides the other locale
  // variables.
  env_ = {"LOCPATH=" + locales, "LC_ALL=de_DE.UTF-8"};
  // With a decimal comma "-0,5" is a negative number and is dropped. "-0.5" is then no number at
  // all, so it is kept as text, the opposite of the result under the default locale in YearRule.
  const Case own[] = {{"Year=-0,5", {}}, {"Year=0,5", {{"Year", "0,5"}}}, {"Year=-0.5", {{"Year", "-0.5"}}},
                      {"Year=2002.5", {{"Year", "2002.5"}}}, {"Year= 0 ", {}}};
#endif
  // Plain digits are decided without the locale, the way it decides them.
  const std::string fullwidth_zero = "\xEF\xBC\x90", arabic_two = "\xD9\xA2";
  // The long values test the size of the number: 400 zeros are still zero, while 1 with 400 zeros
  // is more than a double can hold and must still count as positive. Zeros in front do not matter,
  // so 0001 stays. Digits of other scripts are kept as text, even the fullwidth zero.
  const Case both[] = {{"Year=2002", {{"Year", "2002"}}},
                       {"Year=0", {}},
                       {"Year=0000", {}},
                       {"Year=" + std::string(400, '0'), {}},
                       {"Year=1" + std::string(400, '0'), {{"Year", "1" + std::string(400, '0')}}},
                       {"Year=0001", {{"Year", "0001"}}},
                       {"Year=2002,5", {{"Year", "2002,5"}}},
                       {"Year=-1", {}},
                       {"Year=-0", {}},
                       {"Year=   ", {{"Year", "   "}}},
                       {"Year= 2002", {{"Year", " 2002"}}},
                       {"Year=" + fullwidth_zero, {{"Year", fullwidth_zero}}},
                       {"Year=" + arabic_two, {{"Year", arabic_two}}}};
  std::vector<Case> cases(std::begin(own), std::end(own));
  cases.insert(cases.end(), std::begin(both), std::end(both));
  // The cases run one after another in the same folder and write the same out.mpc, so the item is
  // added to the message to tell which one failed.
  for (const auto& c : cases) {
    Run({"in.wav", "out.mpc", "--tags2", c.item});
    EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(2, c.items)) << c.item;
  }
}

TEST_F(RunSequence, StandardOutputGetsTheStreamAndThenTheTag) {
  const std::string long_value(3000, 'v');
  for (int version : {1, 2}) {
    const ProcessResult r = Run({"in.wav", "-", version == 1 ? "--tags" : "--tags2", "Title=T", "Long=" + long_value});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, kBanner);
    // The exact comparison also shows that the banner and other messages stay out of the stream.
    EXPECT_EQ(r.out, kStream + ApeTagBytes(version, {{"Title", "T"}, {"Long", long_value}}));
  }
  // The same into a file that standard output was opened on.
  ProcessOptions to_file;
  to_file.stdout_file = In(root_, "captured");
  Run({"in.wav", "-", "--tags", "Title=T"}, to_file);
  EXPECT_EQ(ReadFileBytes(In(root_, "captured")), kStream + ApeTagBytes(1, {{"Title", "T"}}));
}

TEST_F(RunSequence, StandardOutputPathMakesNoFile) {
  // A file under a name that a temporary tag file could well have. It must be neither overwritten
  // nor removed.
  WriteWork("tag.tmp", "the user's own file");
  EXPECT_EQ(Run({"in.wav", "-"}).out, kStream);  // no tag option: nothing appended
  EXPECT_EQ(Run({"in.wav", "-", "--tags2", "Title=T"}).out, kStream + ApeTagBytes(2, {{"Title", "T"}}));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work_)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, Args{"tag.tmp"});
  EXPECT_EQ(ReadWork("tag.tmp"), "the user's own file");
}

TEST_F(RunSequence, EncoderSharesStandardInput) {
  ProcessOptions options;
  options.stdin_data = "RIFF audio from the ripper";
  const ProcessResult r = Run({"-", "-", "--tags", "Title=T"}, options);
  EXPECT_EQ(r.out, "RIFF audio from the ripper" + ApeTagBytes(1, {{"Title", "T"}}));
}

TEST_F(RunSequence, NoEncoderArgumentsFailsOnTheMissingOutput) {
  const ProcessResult r = Run({"--tags2", "Title=T"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, kBanner);
  EXPECT_EQ(r.out, FailureText("File not found: .mpc"));
  // An empty list is not the same as no list: the encoder did run, with no arguments. Only
  // afterwards is the output looked for, under an empty name with .mpc added.
  EXPECT_EQ(EncoderArgs(), Args{});
}

// A failure about one of the run's files names it.
TEST_F(RunSequence, FailureNamesTheFile) {
  const std::string missing = "missing" + kSep + "log.txt";
  struct Case {
    Args args;
    std::string message;
  } cases[] = {
      {{"x.ape", "out.mpc", "--tags", "Tt=1"}, "File not found: x.ape"},
      {{"in.wav", "out.mpc", "--stderr", missing}, "Invalid filename: " + missing + " (the folder does not exist)"},
      // An encoder that ends well without making the file.
      {{"in.wav", "out.mpc", "--tags", "Tt=1"}, "File not found: out.mpc"},
      {{"in.wav", "--verbose", "--tags", "Tt=1"}, "File not found: --verbose.mpc"},
      // An output the encoder could not make, in a folder that is not there.
      {{"in.wav", "nodir" + kSep + "out.mpc", "--tags", "Tt=1"},
       "Invalid filename: nodir" + kSep + "out.mpc (the folder does not exist)"},
#ifndef _WIN32
      // The system's number with its reason in words.
      {{"in.wav", "out.mpc", "--stderr", "folder"}, "I/O error 21: folder (it is a folder)"},
#endif
  };
  MakeDirectory(Work("folder"));
  env_ = {"STAND_IN_NO_STREAM=1"};
  for (const Case& c : cases) {
    const ProcessResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.message;
    EXPECT_EQ(r.out, FailureText(c.message));
  }
}

// The wait after a failure is for a person at a console.  Standard input
// that is a pipe kept open, a file or at its end gets the message and the
// prompt, and the program ends at once without reading it.
TEST_F(RunSequence, FailureWaitsForNoOneWhenNoOneCanType) {
  const std::string input = In(root_, "input");
  WriteFileBytes(input, "typed\r\nmore\r\n");
  ProcessOptions open_pipe, typed, file, at_end;
  open_pipe.keep_stdin_open = true;
  typed.keep_stdin_open = true;
  typed.stdin_data = "\r\n";
  file.stdin_file = input;
  for (ProcessOptions* options : {&open_pipe, &typed, &file, &at_end}) {
    options->timeout_ms = 10000;
    const ProcessResult r = Run({"x.ape", "out.mpc"}, *options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, FailureText("File not found: x.ape"));
  }
  EXPECT_EQ(Run({"x.ape", "out.mpc"}, file).stdin_offset, 0);
}

#ifndef _WIN32
// A ripper that runs its encoders in its own terminal (ripit): a track that
// fails ends at once, its message on the screen, which stays open; no one
// is asked to press Enter, and the ripper goes on to the next track.
TEST_F(RunSequence, FailureAtATerminalWaitsForNoOne) {
  ProcessOptions options;
  options.stdin_terminal = true;
  options.terminal_session = true;
  options.type_after = "Press Enter to exit";  // typed only if it were asked
  options.terminal_line = "\r";
  options.timeout_ms = 10000;
  env_ = {"STAND_IN_EXIT=1"};
  ProcessResult r = Run({"in.wav", "out.mpc", "--tags2", "Title=T"}, options);
  EXPECT_FALSE(r.timed_out);
  EXPECT_FALSE(r.waited_for_line);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("The encoder failed with exit code 1: " + encoder_file_));
  r = Run({"x.ape", "out.mpc"}, options);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, FailureText("File not found: x.ape"));
}

// A standard output that fails the message leaves it to standard error.
TEST_F(RunSequence, FailureThatStandardOutputCannotTakeGoesToStandardError) {
  ProcessOptions full;
  // On Linux every write to this device fails as if the disk were full.
  full.stdout_file = "/dev/full";
  ProcessResult r = Run({"x.ape", "out.mpc"}, full);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, FailureText("File not found: x.ape"));
  // An empty stream lets the encoder end well on the full device, so the first write to fail is
  // the program's own, of the tag. This failure comes after the banner, while the one for x.ape
  // comes before it.
  env_ = {"STAND_IN_CONTENT="};  // the encoder's empty stream fits
  r = Run({"in.wav", "-", "--tags", "Tt=1"}, full);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, kBanner + FailureText("Disk full: standard output"));
}
#endif

// Without a standard output the message goes to standard error, with no
// banner before it.
TEST_F(RunSequence, FailureWithoutStandardOutputGoesToStandardError) {
  ProcessOptions options;
  options.close_stdout = true;
  options.keep_stdin_open = true;
  options.timeout_ms = 10000;
  ProcessResult r = Run({"--verbose", "x.ape", "out.mpc", "--tags", "Tt=1"}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, FailureText("File not found: x.ape"));
  env_ = {"STAND_IN_CONTENT="};
  r = Run({"in.wav", "-", "--tags", "Tt=1"}, options);  // the tag cannot go out
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, FailureText("I/O error 103: standard output (not open)"));
}

// The banner and the report are no reason to lose a track: without a
// standard error they are dropped and the run goes on; a failure still
// shows on standard output.
TEST_F(RunSequence, StandardErrorThatCannotBeWrittenStopsNothing) {
  ProcessOptions options;
  options.close_stderr = true;
  // The key "A" is too short for an APE tag, so this run has a warning to lose as well as the
  // banner and the report. The item is left out of the file all the same.
  ProcessResult r = Run({"--verbose", "in.wav", "out.mpc", "--tags", "Tt=1", "A=left out"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadWork("out.mpc"), kStream + ApeTagBytes(1, {{"Tt", "1"}}));
  r = Run({"x.ape", "out.mpc"}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, FailureText("File not found: x.ape"));
}

// With the stream on standard output, nothing but the stream goes there.
TEST_F(RunSequence, FailureWithTheStreamOnStandardOutputGoesToStandardError) {
  const std::string missing = "missing" + kSep + "log.txt";
  ProcessResult r = Run({"in.wav", "-", "--stderr", missing, "--tags", "Tt=1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kBanner + FailureText("Invalid filename: " + missing + " (the folder does not exist)"));
  r = Run({"x.ape", "-", "--tags", "Tt=1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, FailureText("File not found: x.ape"));
}

}  // namespace
}  // namespace zorbant::testing
