/*
 * Builds the benchmark's input files from generated data. A synthetic WAV goes through the encoder
 * by way of RunChild, and the resulting track is padded to size and, for reads, followed by a tag.
 * The noise and padding start from fixed seeds, so they repeat from run to run. File writers throw
 * on a failed stream, whereas HashOfPrefix reports a short file as 0.
 */
#include "bench/peers/SampleFiles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "bench/peers/ChildRun.h"
#include "tests/e2e/ExpectedTag.h"

namespace zorbant::bench {
namespace {

// Lowest byte first, as RIFF wants: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void PutLE(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// 16-bit stereo PCM at 44.1 kHz: a chord with a little noise, so that the
// encoder has something to encode.
std::string WaveFile(int seconds) {
  constexpr int kRate = 44100;
  const std::uint32_t frames = static_cast<std::uint32_t>(seconds * kRate);
  std::string wav = "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36. Five seconds are 220500 frames, so 882036.
  PutLE(wav, 36 + frames * 4, 4);
  wav += "WAVEfmt ";
  PutLE(wav, 16, 4);
  PutLE(wav, 1, 2);  // PCM
  PutLE(wav, 2, 2);  // channels
  PutLE(wav, kRate, 4);
  PutLE(wav, kRate * 4, 4);
  PutLE(wav, 4, 2);
  PutLE(wav, 16, 2);
  wav += "data";
  PutLE(wav, frames * 4, 4);
  std::uint32_t noise = 1;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    noise = noise * 1103515245u + 12345u;
    // The noise term spans -1024 to 1023, so the sum stays within about 11024 and fits 16 bits.
    const double s = 6000 * std::sin(2 * std::numbers::pi * 440 * t) +
                     4000 * std::sin(2 * std::numbers::pi * 554.37 * t) +
                     static_cast<double>(static_cast<int>(noise >> 21) - 1024);
    const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(s));
    PutLE(wav, sample, 2);
    PutLE(wav, sample, 2);
  }
  return wav;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Letters only: every tagger takes such keys as they are.
std::string ItemKey(int index) {
  // Base 26 with the last letter lowest: index 27 gives ItemAABB. Keys repeat from index 456976
  // (26 to the 4th) on.
  std::string letters(4, 'A');
  for (int i = 3; i >= 0; --i, index /= 26) letters[i] = static_cast<char>('A' + index % 26);
  return "Item" + letters;
}

}  // namespace

std::string MakeMusepackTrack(const std::string& mpcenc, const std::string& dir) {
  const std::string wav = dir + "/tone.wav", mpc = dir + "/tone.mpc";
  // The temporary stream closes at the end of this statement, so the WAV is complete before the
  // encoder opens it.
  std::ofstream(wav, std::ios::binary) << WaveFile(5);
  const ChildOutcome done = RunChild({mpcenc, "--silent", wav, mpc}, {"PATH=/usr/bin:/bin"}, dir + "/mpcenc.out");
  std::string track = ReadAll(mpc);
  if (done.exit_code != 0 || track.rfind("MPCK", 0) != 0) throw std::runtime_error("mpcenc made no Musepack file");
  return track;
}

void WritePaddedTrack(const std::string& path, const std::string& track, std::int64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << track;
  std::vector<std::uint64_t> chunk(1 << 17);
  // Xorshift never leaves a zero state, so the seed must not be zero.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  // A track already as long as |size| gets no padding and isn't cut.
  for (std::int64_t left = size - static_cast<std::int64_t>(track.size()); left > 0;) {
    for (std::uint64_t& word : chunk) {  // xorshift64
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      word = state;
    }
    const std::int64_t bytes = std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size() * 8));
    out.write(reinterpret_cast<const char*>(chunk.data()), bytes);
    left -= bytes;
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

void AppendToFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::uint64_t HashOfPrefix(const std::string& path, std::int64_t size) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::int64_t left = size; left > 0;) {
    const std::int64_t want = std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size()));
    if (!in.read(buffer.data(), want)) return 0;
    // Without the unsigned cast, bytes from 0x80 up could sign-extend and upset the high bits of
    // the hash.
    for (std::int64_t i = 0; i < want; ++i) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 0x100000001b3ull;
    left -= want;
  }
  return hash;
}

std::string TagOfTextItems(int count) {
  std::vector<testing::ExpectedItem> items;
  for (int i = 0; i < count; ++i) items.push_back({ItemKey(i), "Value of item " + std::to_string(i) + ", some text"});
  return testing::ApeTagBytes(2, items);
}

std::string TagOfOneBinaryItem(std::size_t size) {
  // As cover art is stored: a file name, a zero byte, the image's bytes.
  std::string value = "cover.jpg";
  value.push_back('\0');
  std::uint32_t noise = 7;
  // |size| covers the whole value, including the 10 bytes of name and zero.
  while (value.size() < size) {
    noise = noise * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    value.push_back(static_cast<char>(noise >> 24));
  }
  return testing::ApeTagBytes(2, {{"Cover Art (Front)", value, /*flags=binary*/ 2}});
}

}  // namespace zorbant::bench
