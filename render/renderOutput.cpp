// Numbered PNGs with their WAV, and the WAV alone; the video file lives in videoFile.cpp.
#include "render/renderOutput.h"

#include <cstring>
#include <vector>

#include "render/pngFile.h"
#include "render/videoFile.h"
#include "render/wavFile.h"

namespace {

// Writes the WAV for the sound-only kind and serves as the base of PictureFiles, so both share one
// WAV writer; every step reports through fail, so error() keeps the first failure, naming the WAV.
class SoundFile : public RenderOutput {
 public:
  explicit SoundFile(std::string path) : soundPath(std::move(path)) {}

  // Not part of RenderOutput: openRenderOutput calls it once, on the SoundFile pointer, before
  // handing the output on, so the WAV is open before any sound arrives.
  bool open() {
    std::string reason;
    return wav.open(soundPath, reason) || fail(soundPath, reason);
  }
  // Pixels are ignored, so the render loop can pass null frames to the sound-only kind like any
  // other.
  bool writeFrame(const uint8_t*, long) override { return true; }
  bool writeSound(const int16_t* samples, uint32_t frames) override {
    std::string reason;
    return wav.append(samples, frames, reason) || fail(soundPath, reason);
  }
  bool finish() override {
    std::string reason;
    return wav.close(reason) || fail(soundPath, reason);
  }
  bool publish() override {
    std::string reason;
    return wav.replaceTarget(reason) || fail(soundPath, reason);
  }
  void discard() override { wav.abandon(); }

 private:
  std::string soundPath;
  WavFile wav;
};

// Frames as RGB PNGs, top row first, each put in its place as soon as it is
// complete; a failed one leaves its target as it was.
class PictureFiles final : public SoundFile {
 public:
  // The pictures' sound goes to format.soundPath, the WAV beside them, while format.path stays the
  // numbered pattern.
  explicit PictureFiles(const RenderFormat& format) : SoundFile(format.soundPath), format(format) {}

  // GL hands rows bottom-up as RGBA; output row y takes input row height-1-y and keeps its first
  // three bytes, so with height 4, output row 0 comes from input row 3.
  bool writeFrame(const uint8_t* rgba, long index) override {
    const int width = format.width, height = format.height;
    // The buffer is kept between frames, so after the first frame this resize allocates nothing.
    rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      const uint8_t* in = rgba + static_cast<size_t>(height - 1 - y) * width * 4;
      uint8_t* out = rgb.data() + static_cast<size_t>(y) * width * 3;
      for (int x = 0; x < width; ++x, in += 4, out += 3) std::memcpy(out, in, 3);
    }
    const std::string name = pictureFileName(format.path, index);
    std::string reason;
    return writePngFile(name, width, height, rgb.data(), reason) || fail(name, reason);
  }

 private:
  RenderFormat format;
  std::vector<uint8_t> rgb;
};

}  // namespace

// Replaces the '%', its optional width digits and the one character after them with the index:
// "f%04d.png" and 7 give percent 1, zeros true, width 4, number "0007", and end on 'd', so the
// result is "f0007.png"; "%3d" pads with spaces instead, giving "  7".
std::string pictureFileName(const std::string& pattern, long index) {
  const size_t percent = pattern.find('%');
  size_t end = percent + 1;
  const bool zeros = end < pattern.size() && pattern[end] == '0';
  int width = 0;
  while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9')
    width = width * 10 + (pattern[end++] - '0');
  std::string number = std::to_string(index);
  if (static_cast<int>(number.size()) < width) number.insert(0, width - number.size(), zeros ? '0' : ' ');
  return pattern.substr(0, percent) + number + pattern.substr(end + 1);
}

// Video goes to its own writer; for the other kinds a failed open moves the recorded reason into
// error and drops the output.
std::unique_ptr<RenderOutput> openRenderOutput(const RenderFormat& format, std::string& error) {
  if (format.kind == RenderKind::Video) return openVideoFile(format, error);
  std::unique_ptr<SoundFile> output = format.kind == RenderKind::Pictures ? std::make_unique<PictureFiles>(format)
                                                                          : std::make_unique<SoundFile>(format.path);
  if (!output->open()) {
    error = output->error();
    return nullptr;
  }
  return output;
}
