// The program's own fixed texts, written exactly so on every platform.
#pragma once

#include <string_view>

#include "app/Version.h"

namespace zorbant {

inline constexpr std::string_view kLineEnd = "\r\n";

inline constexpr std::string_view kBannerLine = "ZORBANT v" ZORBANT_VERSION "    Musepack encoding with APE tags";
// Followed by the file that was started in place of the encoder.
inline constexpr std::string_view kStartedAsOwnEncoder =
    "ZORBANT was started as its own encoder: the Musepack encoder belongs under the name ";

inline constexpr std::string_view kUsageLines[] = {
    "Encode Musepack files and add Ape Tags when the encoding finish.",
    "Useful in EAC, CDex, Audiograbber etc.",
#ifdef _WIN32
    "Example: zorbant.exe <normal mppenc parameters> --tags \"Key=Value\" \"Apa=bepa\"",
#else
    // The program's name there, and the tag version whose text is UTF-8.
    "Example: zorbant <normal mpcenc parameters> --tags2 \"Key=Value\" \"Apa=bepa\"",
#endif
};

// Each the only argument: the banner line or the usage text on standard
// output, and nothing run.
inline constexpr std::string_view kVersionOption = "--version";
inline constexpr std::string_view kHelpOption = "--help";

inline constexpr std::string_view kEncoderStringLabel = "mppenc string: ";
inline constexpr std::string_view kTagTypeLabel = "Tag type: APE Tag v";
inline constexpr std::string_view kTagTypeNone = "Tag type: None";
inline constexpr std::string_view kTagsSeparator =
    "--- Tags ----------------------------------------------------------------------";
inline constexpr std::string_view kEncoderOutputSeparator =
    "--- Mppenc output -------------------------------------------------------------";
static_assert(kTagsSeparator.size() == 79 && kEncoderOutputSeparator.size() == 79);

// Shown only where the program then waits for it.
inline constexpr std::string_view kPressEnter = "Press Enter to exit";
// After a failure, what became of the output: "out.mpc was encoded but not
// tagged", "the previous out.mpc was put back", "the previous out.mpc is
// kept as out.mpc.zorbant-old".
inline constexpr std::string_view kEncodedNotTagged = " was encoded but not tagged";
inline constexpr std::string_view kThePrevious = "the previous ";
inline constexpr std::string_view kWasPutBack = " was put back";
inline constexpr std::string_view kIsKeptAs = " is kept as ";
// "An earlier run left out.mpc.zorbant-old behind: the previous out.mpc,
// which the run keeps; rename it back by hand to use it."
inline constexpr std::string_view kEarlierRunLeft = "An earlier run left ";
inline constexpr std::string_view kEarlierRunsLeft = "Earlier runs left ";
inline constexpr std::string_view kLeftBehind = " behind: the previous ";
inline constexpr std::string_view kRenameBackByHand = ", which no run deletes; rename it back by hand to use it";
// "The encoder could not be started: looked for mppenc.exe, mppenc, mpcenc
// in the folders of PATH"
inline constexpr std::string_view kEncoderNotStarted = "The encoder could not be started: looked for ";
inline constexpr std::string_view kNameSeparator = ", ";
inline constexpr std::string_view kLookedIn = " in ";
// "The encoder failed with exit code 3: /usr/bin/mpcenc"
inline constexpr std::string_view kEncoderFailed = "The encoder failed with exit code ";
// "The encoder was ended by signal 11 (SIGSEGV): /usr/bin/mpcenc"
inline constexpr std::string_view kEncoderEndedBySignal = "The encoder was ended by signal ";
// "The encoder /usr/bin/mpcenc was found but cannot be started: I/O error 8
// (not a program this system can run)"
inline constexpr std::string_view kEncoderFound = "The encoder ";
inline constexpr std::string_view kCannotBeStarted = " was found but cannot be started: ";
// "The encoder /usr/bin/mpcenc ran, but its end could not be waited for: ..."
inline constexpr std::string_view kEndNotWaitedFor = " ran, but its end could not be waited for: ";
// "The encoder's command line is 32801 characters long, 35 more than Windows
// allows": nothing was started.
inline constexpr std::string_view kCommandLineIs = "The encoder's command line is ";
inline constexpr std::string_view kCharactersLong = " characters long, ";
inline constexpr std::string_view kMoreThanAllowed = " more than Windows allows";
// A name that an encoder built for the system's code page alone cannot
// open, said before it runs: this, then the name.
inline constexpr std::string_view kUntakableName =
    "This name holds characters outside the system's code page that the encoder may not take, and no short name "
    "can stand in for it: ";
// "The encoder /home/u/bin/mppenc was passed over: File access denied (it
// has no execute permission); /usr/bin/mpcenc runs instead"
inline constexpr std::string_view kPassedOver = " was passed over: ";
inline constexpr std::string_view kRunsInstead = " runs instead";
// The report's line after the command line: the file that is run.
inline constexpr std::string_view kEncoderFileLabel = "Encoder file: ";
// A failure about a file: its message, this, the file's name ("Invalid
// filename: D:\Rips\log.txt").
inline constexpr std::string_view kAboutFile = ": ";
inline constexpr std::string_view kStandardOutputName = "standard output";
// Why standard output cannot take the tag: it was closed when we started.
inline constexpr std::string_view kNotOpen = "not open";
inline constexpr std::string_view kMissingLogName = "Missing log file name after --stderr";

}  // namespace zorbant
