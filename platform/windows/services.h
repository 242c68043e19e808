// Win32 services of the front end, each ready to sit behind one Env method:
// the argument list, the encoder launch, the standard handles, the log file
// and the conversion of text to a number.  Errors are mapped to Status in
// errors.cpp, like those of every other Win32 operation.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Env.h"
#include "platform/Status.h"

namespace zorbant::win32 {

// The process's arguments, cut from GetCommandLineW (see CommandLine.h),
// without the program's name, in WTF-8 (see text.h).
std::vector<std::string> Arguments();

// Starts |program| (a name with a folder as it stands; a bare name is looked
// for in the program's own folder, the system folders and the folders of
// PATH, never in the current directory, passing over this program's own
// file) with |command_line| as a child that inherits the standard handles,
// the environment with the mark added and the current directory, in a job
// that ends it when this program ends, and waits for it without a time
// limit.  Tells whether it ran and with which exit code.  The child goes
// into the job through |assign|.
using JobAssignment = BOOL(WINAPI*)(HANDLE job, HANDLE process);
ProcessOutcome RunAndWait(const std::string& program, const std::string& command_line, std::uint16_t show_window,
                          JobAssignment assign = ::AssignProcessToJobObject);

// The file RunAndWait would start for |program|; empty when none.
std::string FindProgram(const std::string& program);

// Whether the two names are one file (volume and file index alike).
bool SameFile(const std::string& a, const std::string& b);

// The file this program runs from, whatever its length; empty when the
// system cannot tell.
std::wstring ProgramFileName();

// A file by its identity, the same under every name it has: hard links and
// symbolic links included.  Unknown ids are never equal.
struct FileId {
  unsigned long volume = 0, index_high = 0, index_low = 0;
  bool known = false;
  bool operator==(const FileId& other) const;
};

enum class StandardStream { kOutput, kError };

// What a standard handle refers to; kUnusable for a missing or invalid
// handle, or one whose type the system cannot tell.
enum class HandleKind { kUnusable, kDiskFile, kCharacterDevice, kPipe };
HandleKind ProbeStandardHandle(StandardStream stream);

// Writes all |n| bytes to the standard handle, unchanged; to a console, as
// the characters of that UTF-8 text.
Status WriteStandard(StandardStream stream, const void* data, std::size_t n);

// Reads standard input up to a carriage return (and the line feed right
// after it), the end of the input, a byte 26 or a read error, whichever
// comes first.  Gives the bytes before the one that ended the line.
std::string ReadStandardInputLine();

// Whether standard input is a console whose window a person can see.
bool StandardInputIsVisibleConsole();
// Whether this program alone is attached to its console: one made for it,
// which closes when it ends.
bool ConsoleHoldsThisProgramAlone();
// Both: see Env::ConsoleClosesWithProgram.
bool ConsoleClosesWithProgram();

// The log file (see LogFileOpen), shared with readers only.
Status OpenLogFile(const std::string& name, LogFileOpen how, std::unique_ptr<File>* file);

// Text in the system's code page to a number, by the user's default locale
// (VariantChangeTypeEx); false when the text is no number.
bool TextToDouble(const std::string& text, double* value);

}  // namespace zorbant::win32
