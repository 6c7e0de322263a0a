// Wave-out without a sound card: buffers are "played" only when the caller
// advances the device.
#include <vector>

#include "platform/audio.h"
#include "platform/waveQueue.h"

namespace platform {
namespace {

// How long an advance waits for the owner to refill a dry queue.
constexpr int refillWaitMilliseconds = 5000;

class OfflineDevice final : public OfflineWaveOut {
 public:
  OfflineDevice(const WaveFormat& format, MessageQueue& notices) : queue(format, notices), notices(notices) {}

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
  std::vector<char> scratch;
};

}  // namespace

std::unique_ptr<OfflineWaveOut> openOfflineWaveOut(const WaveFormat& format, MessageQueue& notices, std::string&) {
  auto device = std::make_unique<OfflineDevice>(format, notices);
  notices.post({waveOutOpenMessage, nullptr});
  return device;
}

}  // namespace platform
