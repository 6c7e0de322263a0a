// Fixtures shared by the music tests: test signals, Ogg files written into a
// scratch directory that becomes the current directory, and their decoding.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "tools/vorbisWriter.h"

namespace musictest {

// Noise over a tone: loud enough to survive encoding, and unlike itself at
// any shift, so a recording can be lined up with it.
inline std::vector<int16_t> testSignal(int channels, long frames, uint32_t seed = 1) {
  std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int32_t>(seed) >> 18;  // about +-8192
      pcm[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(noise + ((i / 50 + c) % 2 ? 3000 : -3000));
    }
  return pcm;
}

// A fresh directory that is the current directory while the object lives.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& name)
      : previous(std::filesystem::current_path()),
        path(std::filesystem::temp_directory_path() / ("brantivo-music-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(path);
  }
  std::filesystem::path file(const std::string& name) const { return path / name; }

 private:
  std::filesystem::path previous;
  std::filesystem::path path;
};

inline void writeBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes "music.ogg" into the current directory; returns its bytes.
inline std::vector<unsigned char> writeMusicFile(const std::vector<int16_t>& pcm, int channels,
                                                 int sampleRate = 44100) {
  const long frames = static_cast<long>(pcm.size() / channels);
  std::vector<unsigned char> ogg = encodeVorbis(pcm.data(), channels, frames, sampleRate, 0.4f);
  writeBytes("music.ogg", ogg);
  return ogg;
}

struct Decoded {
  int channels = 0;
  int frames = -1;
  std::vector<int16_t> pcm;
};

inline Decoded decode(const std::vector<unsigned char>& ogg) {
  Decoded d;
  int rate = 0;
  short* out = nullptr;
  d.frames = stb_vorbis_decode_memory(ogg.data(), static_cast<int>(ogg.size()), &d.channels, &rate, &out);
  if (d.frames > 0) d.pcm.assign(out, out + static_cast<size_t>(d.frames) * d.channels);
  std::free(out);
  return d;
}

}  // namespace musictest
