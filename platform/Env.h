// The platform seam: every service the program takes from the operating
// system goes through Env.  One interface, one thin implementation per
// platform (posix/env_posix.cpp, windows/env_windows.cpp).  Errors come back
// as Status values, mapped to the program's codes inside the
// implementation; nothing here throws.  Tests substitute their own Env to
// inject faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Status.h"

namespace zorbant {

// An open file: a plain sequence of bytes with a current position.
class File {
 public:
  virtual ~File() = default;

  virtual Status Size(std::int64_t* size) = 0;
  virtual Status Position(std::int64_t* position) = 0;
  // Absolute position; a negative one is the platform's error.
  virtual Status Seek(std::int64_t position) = 0;
  // Reads up to |n| bytes; fewer only at the end of the file.
  virtual Status Read(void* buffer, std::size_t n, std::size_t* bytes_read) = 0;
  // Writes all |n| bytes or fails; a short write is kDiskFull.
  virtual Status Write(const void* data, std::size_t n) = 0;
  // Cuts the file at the current position.
  virtual Status Truncate() = 0;
  // Puts what was written on stable storage before it returns, so that a
  // power cut after it loses none of it.
  virtual Status Sync() = 0;
  // Closing twice is harmless; the destructor closes a file left open.
  virtual Status Close() = 0;
};

enum class FileAccess { kReadWrite, kReadOnly };

// The --stderr log file: one that exists, opened for reading and writing, or
// a new one, opened for writing (one of that name that appeared meanwhile is
// kept and appended to).
enum class LogFileOpen { kExisting, kCreate };

// How to start a program: its words, which POSIX hands on as its argument
// vector and Windows writes into its command line (CommandLineOf).
struct ProcessLaunch {
  std::vector<std::string> arguments;   // [0] is the program
  // How many of |arguments|, from [0], a command line holds as they stand
  // (the program's name, options of this program's own); each of the
  // others goes in double quotes.
  std::size_t plain_arguments = 1;
  std::vector<std::string> program_names;  // POSIX: looked up on PATH in this order
  std::string program_file;             // found already (FindProgram): no search
  std::uint16_t show_window = 0;        // how a window of the child is shown
};

// What became of a program that RunAndWait was asked to start.
struct ProcessOutcome {
  bool started = false;         // it ran and has ended
  std::uint32_t exit_code = 0;  // its exit code, when it ran
  // POSIX: the signal that ended it instead of an exit, or 0.
  int end_signal = 0;
  // A request to end this process that came while it ran and was passed on
  // to it (POSIX: the signal), or 0.  The caller ends by it (EndByRequest)
  // once it has put its files in order.
  int end_request = 0;
  // The file that was run, or found and could not be run; empty when none
  // was found.
  std::string program_file;
  // A file was found but could not be started, or its end could not be
  // waited for: why, as the platform says it.  Either way the run failed.
  Status start_failure;
  Status wait_failure;
  // Windows: the command line was longer than the system takes, and nothing
  // was started: its length and the most it may be, in UTF-16 characters
  // without its end.  0 otherwise.
  std::size_t command_line_length = 0;
  std::size_t command_line_limit = 0;
  // When none could be found: the names it was looked for by, and where, in
  // words for the user ("the folders of PATH"), and where to get one, or
  // empty ("the Debian package musepack-tools").
  std::vector<std::string> looked_for;
  std::string searched;
  std::string where_to_get;
};

// What a search for a program found.
struct ProgramSearch {
  std::string file;  // the file that would be started; empty when none
  // A file of a name looked for that is there but may not be run (POSIX:
  // no execute permission), met before |file| or with none found, and why.
  std::string unusable_file;
  Status unusable;
};

// RunAndWait puts this variable into the environment of the program it
// starts.  An instance of this program that finds it there was started as
// its own encoder.
inline constexpr char kEncoderParentMark[] = "ZORBANT_ENCODER_PARENT";

// The characters that end a folder in a file name.
#ifdef _WIN32
inline constexpr std::string_view kPathDelimiters = "\\:";
#else
inline constexpr std::string_view kPathDelimiters = "/";
#endif

class Env {
 public:
  virtual ~Env() = default;

  // The platform's own implementation; never deleted.
  static Env* Default();

  // Opens a file that exists; never creates one.  Other handles may read and
  // write the file meanwhile.
  virtual Status OpenExisting(const std::string& name, FileAccess access,
                              std::unique_ptr<File>* file) = 0;
  // Creates a file for reading and writing, emptying one of that name.
  virtual Status Create(const std::string& name, std::unique_ptr<File>* file) = 0;
  // Never replaces an existing |to|: that fails with Status::AlreadyExists.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status Delete(const std::string& name) = 0;
  virtual bool Exists(const std::string& name) = 0;
  // Gives the file |to| what of |from|'s protection a copy must keep: the
  // permission bits on POSIX, the attributes on Windows.
  virtual Status CopyAttributes(const std::string& from, const std::string& to) = 0;
  // Create, with |model|'s protection (as CopyAttributes gives it) before
  // anything is written.  POSIX makes the file with the permission bits at
  // once, so that it is never readable by more people than |model|; an Env
  // that does not provide this gets Create, then CopyAttributes.
  virtual Status CreateLike(const std::string& name, const std::string& model, std::unique_ptr<File>* file);
  // Appends the |length| bytes of |from| at |offset| at the current position
  // of |to|; fewer bytes in |from| are kReadBeyondEnd.  The kernel copies
  // where CopyInKernel does; else a buffer of kCopyBufferSize bytes and the
  // files' Read and Write.
  virtual Status CopyRange(File& from, std::int64_t offset, std::int64_t length, File& to);
  static constexpr std::size_t kCopyBufferSize = 256 * 1024;
  // CopyRange's copy in the kernel, where that is the faster way for these
  // files and offsets.  Nothing, having copied nothing, where it is not, or
  // where the system or the file system does not copy between them: the
  // buffer copies then.  An Env that does not provide this has no such copy.
  virtual std::optional<Status> CopyInKernel(File& from, std::int64_t offset, std::int64_t length, File& to);

  // The program's 8-bit code page and UTF-16.  It is UTF-8 on POSIX and on
  // Windows alike (the Windows side converts at the seam); bytes it cannot
  // decode, and a lone surrogate, become U+FFFD.
  virtual std::u16string CodePageToWide(std::string_view text) = 0;
  virtual std::string WideToCodePage(std::u16string_view text) = 0;

  // The services of the program's front end.  An Env that does not provide
  // them (a test's Env for the library) uses Default()'s.

  // The arguments after the program's own name, in order.  POSIX takes
  // |argv| as given, empty ones included; Windows splits the process's
  // UTF-16 command line, whole, which gives no empty one, and gives its
  // words in WTF-8 (file names come back to the system unchanged).
  virtual std::vector<std::string> Arguments(int argc, char** argv);
  // Readies standard output and error for the program's text and tells
  // whether standard output is usable: open on a disk file, a character
  // device, a pipe or a socket.
  virtual bool ProbeStdout();
  // All of |bytes| at once, unbuffered.
  virtual Status WriteStdout(std::string_view bytes);
  virtual Status WriteStderr(std::string_view bytes);
  // One line of standard input, without its line end.  The line ends at a
  // carriage return (the line feed right after it goes too when it is there
  // already: the call never waits for it), a byte 26, the end of the input
  // or an error; on POSIX also at a lone line feed.
  virtual std::string ReadStdinLine();
  // Whether a failure's message would vanish with this program unless it
  // waits for Enter, where a person can press it: on Windows a console on
  // standard input whose window is visible and that no other program uses
  // (one made for this program, which closes when it ends).  Never on
  // POSIX, where a terminal stays open when a program ends.
  virtual bool ConsoleClosesWithProgram();
  // Starts the program and waits for it to end, without a time limit.  The
  // child inherits standard input, output and error, the current directory
  // and the environment, with kEncoderParentMark added.  The lookup passes
  // over this program's own file under any name.  The child ends when this
  // process ends, however it ends; a request to end this process (POSIX:
  // SIGINT, SIGTERM, SIGHUP) is passed on to the child, unless the terminal
  // sent it to the child as well, and once the child has ended the outcome
  // tells it (end_request).  Tells whether the child ran and with which
  // exit code.
  virtual ProcessOutcome RunAndWait(const ProcessLaunch& launch);
  // From now until ReleaseEndRequests, a request to end this process
  // (POSIX: SIGINT, SIGTERM, SIGHUP, each unless it was ignored from the
  // start) does not end it: the first is kept for PendingEndRequest, and
  // passed on to a child that RunAndWait runs meanwhile, which then starts
  // none while one is kept.
  virtual void HoldEndRequests();
  // The request kept since HoldEndRequests, or 0.
  virtual int PendingEndRequest();
  // Requests end the process again as they did before HoldEndRequests; one
  // kept meanwhile is left to the caller (EndByRequest).
  virtual void ReleaseEndRequests();
  // Ends this process as |request| (ProcessOutcome::end_request) ends a
  // program that does not catch it; returns only where it cannot.
  virtual void EndByRequest(int request);
  // The file that RunAndWait would start for |launch|, and what it passed
  // over on the way.
  virtual ProgramSearch FindProgram(const ProcessLaunch& launch);
  // The name of a signal ("SIGSEGV"); empty where there is none.
  virtual std::string SignalName(int signal_number);
  // Whether kEncoderParentMark is in this process's environment.
  virtual bool StartedAsOwnEncoder();
  // The file this program runs from, as the system names it; empty when it
  // cannot tell.
  virtual std::string ProgramFile();
  // Text to a number by the user's numeric conventions, blanks around it
  // allowed; false unless the whole text is one number.
  virtual bool TextToDouble(const std::string& text, double* value);

  // Opens the log file (see LogFileOpen).  Windows lets other handles read
  // and write it meanwhile, and every write goes to its end, so that
  // parallel runs share one log; POSIX opens it for appending too and never
  // empties it; an Env that does not provide this gets a plain open or
  // create, through its own OpenExisting and Create.
  virtual Status OpenLogFile(const std::string& name, LogFileOpen how, std::unique_ptr<File>* file);
  // Whether the two names are one file, whatever names it has (links
  // included); false when either does not exist.
  virtual bool SameFile(const std::string& a, const std::string& b);
  // Whether the two names name one place, by their full names, whether or
  // not a file is there (Windows: in any letter case).
  virtual bool SameName(const std::string& a, const std::string& b);
  // Whether |name| is a file of bytes: one that exists and is no folder,
  // device or pipe (links followed).
  virtual bool IsPlainFile(const std::string& name);
  // Whether a program that takes its text in the system's ANSI code page
  // (one built on the ANSI main(), without this program's UTF-8 code page)
  // gets |name| intact on its command line: every character of it is one of
  // that code page.  Always where programs take their names as bytes (POSIX).
  virtual bool FitsAnsiCodePage(const std::string& name);
  // The short (8.3) form of the existing file or folder |name|, as the
  // system gives it: each part that has a short name, in it; a part without
  // one (on a volume that keeps none) as it stands.  Empty when the system
  // cannot tell (no such file).  |name| itself where there are no short
  // names (POSIX).
  virtual std::string ShortName(const std::string& name);
  // Whether |name| is a folder (links followed).
  virtual bool IsFolder(const std::string& name);
  // When |name| is a symbolic link to a file that exists: that file's name,
  // through every link, so that it can be renamed in its own folder.
  // Empty when |name| is no link, or leads nowhere.
  virtual std::string LinkTarget(const std::string& name);
  // Whether |byte| is the first of a double-byte character in the program's
  // code page, so that the byte after it is no character of its own.  Never
  // in UTF-8, where no byte of a multi-byte character is ASCII.
  virtual bool IsLeadByte(char byte);
};

// Reads exactly |n| bytes or fails with kReadBeyondEnd.
Status ReadFully(File& file, void* buffer, std::size_t n);

}  // namespace zorbant
