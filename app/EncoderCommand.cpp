#include "app/EncoderCommand.h"

#include "platform/CommandLine.h"

namespace zorbant {

std::vector<std::string> TEncoderCommand::Words() const {
  std::vector<std::string> words;
  words.reserve(Arguments.size() + 3);
  words.push_back(Program);
  if (!Log.empty()) {
    words.emplace_back("--stderr");
    words.push_back(Log);
  }
  words.insert(words.end(), Arguments.begin(), Arguments.end());
  return words;
}

std::string TEncoderCommand::Line() const { return CommandLineOf(Words(), PlainWords()); }

TEncoderCommand EncoderCommandOf(const TRunState& state) {
  TEncoderCommand command;
  command.Log = state.LogFileName;
  command.Arguments = state.EncoderArguments;
  return command;
}

}  // namespace zorbant
