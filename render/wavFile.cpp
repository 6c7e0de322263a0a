/*
 * Writes 16-bit stereo PCM as a WAV file, in a fixed order. open writes a 44-byte header whose
 * sizes count zero frames. append turns each batch into little-endian bytes and adds to the frame
 * count. close seeks back to the start and rewrites the header with the final count, and only
 * after that can replaceTarget move the file into place.
 */
#include "render/wavFile.h"

#include <vector>

#include "music/music.h"

namespace {

constexpr uint32_t sampleRate = musicSampleRate;
constexpr uint16_t channels = 2;
constexpr uint16_t blockAlign = channels * 2;

// Lowest byte first: the value 16 over four bytes gives 10 00 00 00.
void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

bool WavFile::open(const std::string& path, std::string& reason) {
  if (!file.open(path)) return reason = file.reason(), false;
  return writeHeader(reason);
}

// Sizes past 4 GiB do not fit the format; they are clamped, the samples kept.
bool WavFile::writeHeader(std::string& reason) {
  // The RIFF size field holds 36 + dataBytes, so dataBytes is capped at 0xFFFFFFFF - 36 to keep
  // that sum in 32 bits. For example, 1000 frames give 4000 data bytes and a RIFF size of 4036.
  const uint64_t bytes64 = frames * blockAlign;
  const uint32_t dataBytes = bytes64 > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(bytes64);
  std::vector<uint8_t> header;
  for (char c : std::string("RIFF")) header.push_back(static_cast<uint8_t>(c));
  putLittleEndian(header, 36 + dataBytes, 4);
  for (char c : std::string("WAVEfmt ")) header.push_back(static_cast<uint8_t>(c));
  putLittleEndian(header, 16, 4);
  putLittleEndian(header, 1, 2);  // PCM
  putLittleEndian(header, channels, 2);
  putLittleEndian(header, sampleRate, 4);
  putLittleEndian(header, sampleRate * blockAlign, 4);
  putLittleEndian(header, blockAlign, 2);
  putLittleEndian(header, 16, 2);
  for (char c : std::string("data")) header.push_back(static_cast<uint8_t>(c));
  putLittleEndian(header, dataBytes, 4);
  if (!file.write(header.data(), header.size())) return reason = file.reason(), false;
  return true;
}

bool WavFile::append(const int16_t* samples, uint32_t count, std::string& reason) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(count) * blockAlign);
  // The cast to uint16_t keeps a negative sample's two's-complement bits, so -1 is written as FF
  // FF.
  for (uint32_t i = 0; i < count * channels; ++i) putLittleEndian(bytes, static_cast<uint16_t>(samples[i]), 2);
  if (!file.write(bytes.data(), bytes.size())) return reason = file.reason(), false;
  frames += count;
  return true;
}

bool WavFile::close(std::string& reason) {
  if (!file.seek(0) || !writeHeader(reason) || !file.close()) return reason = file.reason(), false;
  return true;
}

bool WavFile::replaceTarget(std::string& reason) {
  if (!file.replaceTarget()) return reason = file.reason(), false;
  return true;
}
