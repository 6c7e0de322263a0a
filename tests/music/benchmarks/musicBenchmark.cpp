// Costs of the music: decoding the show's track, the memory its PCM holds,
// how soon the playback thread answers a finished buffer, and how soon a
// seek or a pause reaches the sound.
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

#include "music/music.h"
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

// A seek, from the call to the playback thread having queued the new sample
// (queuedMs), and on the sound device (argument 1: SDL, to whatever sound
// server PULSE_SERVER names) to the clock, which counts what is heard, moving
// on from it (heardMs). Then a pause: from the call until the clock stands
// still (pausedMs). Argument 0 is the offline device, which plays only as
// frames are drawn.
void TransportLatency(benchmark::State& state) {
  const bool device = state.range(0) == 1;
  setMusicFile(BRANTIVO_BUILD_DIR "/show-root/music.ogg");
  MusicOptions options;
  options.clock = device ? MusicClockKind::Device : MusicClockKind::OfflineDevice;
  configureMusic(options);
  if (!startMusic() || !waitUntilPrimed(5000)) {
    state.SkipWithError("the music does not play here");
    return;
  }
  restartMusic();
  double queued = 0, heard = 0, paused = 0, worstHeard = 0;
  uint32_t target = 441000;
  for (auto _ : state) {
    target = target == 441000 ? 882000 : 441000;
    const Clock::time_point start = Clock::now();
    seekMusic(target);
    waitUntilApplied(playbackState().requestSerial, 2000);
    const Clock::time_point applied = Clock::now();
    if (device)
      while (musicPosition() <= target && Clock::now() - start < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    else
      musicFrameDrawn();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    queued += std::chrono::duration<double, std::milli>(applied - start).count();
    heard += ms;
    worstHeard = std::max(worstHeard, ms);
    if (device) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Clock::time_point pauseStart = Clock::now();
    pauseMusic(true);
    // When the clock last moved, once it has stood for 100 ms.
    Clock::time_point lastMove = pauseStart;
    for (uint32_t last = musicPosition(); Clock::now() - lastMove < std::chrono::milliseconds(100);) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      const uint32_t now = musicPosition();
      if (now != last) lastMove = Clock::now(), last = now;
    }
    paused += std::chrono::duration<double, std::milli>(lastMove - pauseStart).count();
    pauseMusic(false);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["queuedMs"] = queued / n;
  state.counters["heardMs"] = heard / n;
  state.counters["worstHeardMs"] = worstHeard;
  state.counters["pausedMs"] = paused / n;
  stopMusic();
}
BENCHMARK(TransportLatency)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
