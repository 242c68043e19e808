// What one run of the program knows, from the start to the exit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apetag/ApeTag.h"

namespace zorbant {

// The program name that the encoder's command begins with.
inline constexpr std::string_view kEncoderProgram = "mppenc.exe";

struct TRunState {
  // The arguments handed on to the encoder, as given and in order
  // (EncoderCommandOf adds the program and the log).
  std::vector<std::string> EncoderArguments;
  std::int32_t TagMode = 0;       // 0: no tag option; 1: --tags; 2: --tags2
  bool Verbose = false;           // the report is wanted
  bool ConsoleOk = false;         // standard output is usable
  std::int32_t LogArgIndex = -1;  // argument after --stderr, counted from 1
  std::string InputFile;
  std::string OutputFile;         // "-" for standard output
  // When OutputFile was inferred from the last encoder argument: that
  // argument, which an encoder may take as its output's name all the same.
  std::string GivenOutputFile;
  // Then also the encoder argument before it, empty when there is none: the
  // input, for an encoder that takes the given name as its output.
  std::string GivenInputFile;
  std::string LogFileName;        // once the log file is opened
  std::string EncoderFile;        // the encoder's file, once looked up for the report
  std::unique_ptr<TApeTag> Tag;   // the tag that is written at the end
  // Its sources, once it is made of them: an ".ape" input's tag (none for
  // another input) and the command line's items.
  std::unique_ptr<TApeTag> SourceTag;
  std::unique_ptr<TApeTag> CommandLineTag;
  // The command line's covers from files: the file name after "@", by the
  // one form of the item's key (MatchForm).
  std::map<std::string, std::string> CoverFiles;
  // One line for each cover that is left out of the tag.
  std::vector<std::string> LeftOutCovers;
  // After a failure: what became of the output, one line each.
  std::vector<std::string> FailureOutcome;
  // The tag items without "=", in order: words of a value cut at blanks.
  std::vector<std::string> LooseWords;
  // The values of the tag items given with an empty key ("=x"), in order;
  // none empty.  Only the last would stay in the tag's item.
  std::vector<std::string> KeylessValues;
};

}  // namespace zorbant
