// Costs of the music: decoding the show's track, the memory its PCM holds,
// and how soon the playback thread answers a finished buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "music/playback.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<unsigned char> showTrack() {
  std::ifstream in(BRANTIVO_BUILD_DIR "/show-root/music.ogg", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void DecodeShowTrack(benchmark::State& state) {
  const std::vector<unsigned char> ogg = showTrack();
  int channels = 0, rate = 0, frames = 0;
  for (auto _ : state) {
    short* pcm = nullptr;
    frames = stb_vorbis_decode_memory(ogg.data(), static_cast<int>(ogg.size()), &channels, &rate, &pcm);
    benchmark::DoNotOptimize(pcm);
    std::free(pcm);
  }
  state.counters["fileBytes"] = static_cast<double>(ogg.size());
  state.counters["frames"] = frames;
  state.counters["pcmMegabytes"] = frames * channels * 2.0 / 1e6;
  state.counters["trackSeconds"] = frames / 44100.0;
}
BENCHMARK(DecodeShowTrack)->Unit(benchmark::kMillisecond)->Iterations(3);

// Finishes one chunk every 2,048 frames' worth of real time and measures the
// delay from each done notice to the refill it causes.
class PacedDevice final : public platform::WaveOut {
 public:
  explicit PacedDevice(platform::MessageQueue& notices) : notices(notices) {}
  void reset() override {}
  void prepareHeader(platform::WaveHeader&) override {}
  void write(platform::WaveHeader& header) override {
    std::lock_guard lock(mutex);
    if (posted != Clock::time_point{}) {
      worst = std::max(worst, Clock::now() - posted);
      total += Clock::now() - posted;
      ++refills;
      posted = {};
    }
    queued.push_back(&header);
  }
  void pause() override {}
  void restart() override {}
  void close() override { notices.post({platform::waveOutCloseMessage, nullptr}); }
  uint32_t position() override { return 0; }
  uint32_t underruns() override { return 0; }

  void finishOne() {
    std::lock_guard lock(mutex);
    posted = Clock::now();
    notices.post({platform::waveOutDoneMessage, queued.front()});
    queued.pop_front();
  }
  std::mutex mutex;
  Clock::duration worst{}, total{};
  int refills = 0;

 private:
  platform::MessageQueue& notices;
  std::deque<platform::WaveHeader*> queued;
  Clock::time_point posted;
};

void RefillLatency(benchmark::State& state) {
  std::vector<int16_t> pcm(44100 * 2 * 60);
  PacedDevice* device = nullptr;
  for (auto _ : state) {
    startPlayback(pcm.data(), 2, 44100 * 60, 0,
                  [&device](const platform::WaveFormat&, platform::MessageQueue& notices,
                            std::string&) -> std::unique_ptr<platform::WaveOut> {
                    auto made = std::make_unique<PacedDevice>(notices);
                    device = made.get();
                    return made;
                  });
    waitUntilPrimed(5000);
    for (int chunk = 0; chunk < static_cast<int>(state.range(0)); ++chunk) {
      std::this_thread::sleep_for(std::chrono::microseconds(46440));
      device->finishOne();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
      std::lock_guard lock(device->mutex);
      state.counters["worstMicroseconds"] = std::chrono::duration<double, std::micro>(device->worst).count();
      state.counters["meanMicroseconds"] =
          std::chrono::duration<double, std::micro>(device->total).count() / std::max(1, device->refills);
    }
    stopPlayback(10000);
  }
}
BENCHMARK(RefillLatency)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
