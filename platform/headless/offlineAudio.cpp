// Wave-out without a sound card: buffers are "played" only when the caller
// advances the device, and what is played can be kept as a WAV file.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio.h"
#include "platform/waveQueue.h"

namespace platform {
namespace {

// How long an advance waits for the owner to refill a dry queue.
constexpr int refillWaitMilliseconds = 5000;

void putLittleEndian(std::FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

class WavWriter {
 public:
  ~WavWriter() {
    if (file) std::fclose(file);
  }

  bool open(const std::string& path, const WaveFormat& format, std::string& error) {
    file = std::fopen(path.c_str(), "wb");
    if (!file) {
      error = "cannot write the WAV file '" + path + "'";
      return false;
    }
    std::fputs("RIFF", file);
    putLittleEndian(file, 36, 4);
    std::fputs("WAVEfmt ", file);
    putLittleEndian(file, 16, 4);
    putLittleEndian(file, format.formatTag, 2);
    putLittleEndian(file, format.channels, 2);
    putLittleEndian(file, format.samplesPerSecond, 4);
    putLittleEndian(file, format.averageBytesPerSecond, 4);
    putLittleEndian(file, format.blockAlign, 2);
    putLittleEndian(file, format.bitsPerSample, 2);
    std::fputs("data", file);
    putLittleEndian(file, 0, 4);
    std::fflush(file);
    return true;
  }

  // Appends little-endian samples and rewrites the sizes, so the file is
  // complete whenever the process stops.
  void append(const char* data, size_t bytes) {
    if (!file || bytes == 0) return;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      int16_t sample;
      std::memcpy(&sample, data + i, 2);
      putLittleEndian(file, static_cast<uint16_t>(sample), 2);
    }
    dataBytes += static_cast<uint32_t>(bytes);
    std::fseek(file, 4, SEEK_SET);
    putLittleEndian(file, 36 + dataBytes, 4);
    std::fseek(file, 40, SEEK_SET);
    putLittleEndian(file, dataBytes, 4);
    std::fseek(file, 0, SEEK_END);
    std::fflush(file);
  }

 private:
  std::FILE* file = nullptr;
  uint32_t dataBytes = 0;
};

class OfflineDevice final : public OfflineWaveOut {
 public:
  OfflineDevice(const WaveFormat& format, MessageQueue& notices)
      : queue(format, notices), notices(notices) {}

  bool keepAsWav(const std::string& path, const WaveFormat& format, std::string& error) {
    return wav.open(path, format, error);
  }

  void reset() override { queue.reset(); }
  void prepareHeader(WaveHeader& header) override { queue.prepare(header); }
  void write(WaveHeader& header) override { queue.write(header); }
  void pause() override { queue.pause(); }
  void restart() override { queue.restart(); }
  void close() override { queue.close(); }
  uint32_t position() override { return queue.position(); }
  uint32_t underruns() override { return queue.underruns(); }

  void advance(uint32_t frames) override {
    scratch.resize(static_cast<size_t>(frames) * queue.blockAlign());
    uint32_t done = 0;
    bool waited = false;
    while (done < frames) {
      const uint32_t played = queue.play(scratch.data(), frames - done);
      wav.append(scratch.data(), static_cast<size_t>(played) * queue.blockAlign());
      done += played;
      if (played > 0) {
        waited = false;
        continue;
      }
      // Dry: let the owner answer the done notices just posted, once.
      if (waited || !notices.waitUntilHandled(refillWaitMilliseconds)) {
        queue.ranDry();
        break;
      }
      waited = true;
    }
  }

 private:
  WaveQueue queue;
  MessageQueue& notices;
  WavWriter wav;
  std::vector<char> scratch;
};

}  // namespace

std::unique_ptr<OfflineWaveOut> openOfflineWaveOut(const WaveFormat& format, MessageQueue& notices,
                                                   const std::string& wavPath, std::string& error) {
  auto device = std::make_unique<OfflineDevice>(format, notices);
  if (!wavPath.empty() && !device->keepAsWav(wavPath, format, error)) return nullptr;
  notices.post({waveOutOpenMessage, nullptr});
  return device;
}

}  // namespace platform
