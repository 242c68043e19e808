// What the tests with real programs (Debian's mpcenc, abcde) share: the
// programs on PATH, and the WAV audio they are given.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

namespace zorbant::testing {

// The program's path on the tests' own PATH, or empty.
inline std::string ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::string::size_type start = 0;
  while (start <= dirs.size()) {
    std::string::size_type colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    const std::string candidate = dirs.substr(start, colon - start) + "/" + name;
    if (colon > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = colon + 1;
  }
  return std::string();
}

inline void AppendLE(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A WAV file of |frames| stereo frames, 44.1 kHz, 16 bits: |sample| gives
// each frame's left and right value, from -1 to 1.
inline std::string StereoWav(std::uint32_t frames, const std::function<std::pair<double, double>(std::uint32_t)>& sample) {
  constexpr std::uint32_t kRate = 44100;
  const std::uint32_t data = frames * 4;
  std::string wav = "RIFF";
  AppendLE(wav, 36 + data, 4);
  wav += "WAVEfmt ";
  AppendLE(wav, 16, 4);
  AppendLE(wav, 1, 2);  // PCM
  AppendLE(wav, 2, 2);
  AppendLE(wav, kRate, 4);
  AppendLE(wav, kRate * 4, 4);
  AppendLE(wav, 4, 2);
  AppendLE(wav, 16, 2);
  wav += "data";
  AppendLE(wav, data, 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const auto [left, right] = sample(i);
    AppendLE(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(32767 * left)), 2);
    AppendLE(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(32767 * right)), 2);
  }
  return wav;
}

}  // namespace zorbant::testing
