// Where a render's frames and sound go: a video file, numbered PNGs with a
// WAV beside them, or a WAV alone. Every writer is used from one thread (the
// render's worker) and reports its first failure as one line naming the file.
// Every file goes through the player's one file writer (platform/outputFile.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "music/music.h"

enum class RenderKind { Video, Pictures, Sound };

struct RenderFormat {
  RenderKind kind = RenderKind::Video;
  std::string path;       // video or WAV file; for pictures the %d pattern
  std::string soundPath;  // pictures: the WAV beside them
  int width = 0;          // frames, RGBA rows bottom-up as GL reads them
  int height = 0;
  int fps = defaultFramesPerSecond;
  int quality = -1;       // video: constant quality (CRF); -1 the default
  bool withSound = true;  // video: false for a segment, whose sound the join makes
  std::string comment;    // video: stored in the container's comment (a segment's tag)
  // Video: the fixed name it is written under until complete (a segment's,
  // which a join recognises); empty for a unique one.
  std::string unfinishedPath;
};

// Sound is always 16-bit stereo at 44,100 Hz, interleaved.
constexpr int renderSoundChannels = 2;

class RenderOutput {
 public:
  virtual ~RenderOutput() = default;
  // Frame `index` of the range; null pixels for the sound-only kind.
  virtual bool writeFrame(const uint8_t* rgba, long index) = 0;
  virtual bool writeSound(const int16_t* samples, uint32_t frames) = 0;
  // Flushes and closes everything; the files are complete and playable after
  // it, still under their unfinished names (platform/outputFile.h).
  virtual bool finish() = 0;
  // Puts the finished files in their targets' places. A segment stopped
  // early is not put there: its unfinished file stays as what it is.
  virtual bool publish() = 0;
  // Removes the unfinished files of a failed render; the targets stay as
  // they were (numbered pictures written before stay complete).
  virtual void discard() = 0;
  // The first failure, as "cannot write 'FILE': reason".
  const std::string& error() const { return failure; }

 protected:
  bool fail(const std::string& file, const std::string& reason) {
    if (failure.empty()) failure = "cannot write '" + file + "': " + reason;
    return false;
  }

 private:
  std::string failure;
};

// Opens the files of the format; null with a one-line reason when it cannot.
std::unique_ptr<RenderOutput> openRenderOutput(const RenderFormat& format, std::string& error);

// The file name of frame `index` in a %d-style pattern (already checked).
std::string pictureFileName(const std::string& pattern, long index);
