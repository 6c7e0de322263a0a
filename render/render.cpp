#include "render/render.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "render/frameWriter.h"
#include "render/segment.h"
#include "render/renderProgress.h"
#include "render/storyboard.h"
#include "gl/displayMode.h"
#include "graph/evaluation.h"
#include "show/step.h"
#include "music/music.h"
#include "platform/messages.h"
#include "platform/platform.h"

namespace {

volatile std::sig_atomic_t stopSignal = 0;
extern "C" void requestStop(int signal) { stopSignal = signal; }

}  // namespace

std::string lowerExtension(const std::string& name) {
  const std::filesystem::path path(name);
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

namespace {

// A picture pattern holds exactly one %d conversion (with an optional 0 flag
// and a width below 100) and no other '%': it is never handed to printf.
bool isPicturePattern(const std::string& path) {
  const size_t percent = path.find('%');
  if (percent == std::string::npos || path.find('%', percent + 1) != std::string::npos) return false;
  size_t end = percent + 1;
  while (end < path.size() && end - percent <= 3 && path[end] >= '0' && path[end] <= '9') ++end;
  return end < path.size() && path[end] == 'd';
}

// The WAV beside numbered pictures: the pattern's name without its number.
std::string soundBesidePictures(const std::string& pattern) {
  const std::filesystem::path path(pattern);
  std::string stem = path.stem().string();
  const size_t percent = stem.find('%');
  if (percent != std::string::npos) stem = stem.substr(0, percent) + stem.substr(stem.find('d', percent) + 1);
  while (!stem.empty() && (stem.back() == '-' || stem.back() == '_' || stem.back() == '.')) stem.pop_back();
  return (path.parent_path() / ((stem.empty() ? "sound" : stem) + ".wav")).string();
}

}  // namespace

bool describeRenderPath(const std::string& path, RenderFormat& format, std::string& error) {
  format.path = path;
  if (path.back() == '/') {
    if (path.find('%') != std::string::npos)
      return error = "a folder for pictures cannot have '%' in its name: '" + path + "'", false;
    format.kind = RenderKind::Pictures;
    format.path = path + "%06d.png";
  } else if (path.find('%') != std::string::npos) {
    if (!isPicturePattern(path) || lowerExtension(path) != ".png")
      return error = "a picture pattern holds one %d (such as shot-%05d.png) and ends in .png, not '" + path + "'",
             false;
    format.kind = RenderKind::Pictures;
  } else if (const std::string extension = lowerExtension(path); extension == ".mp4" || extension == ".mkv") {
    format.kind = RenderKind::Video;
  } else if (extension == ".wav") {
    format.kind = RenderKind::Sound;
  } else {
    return error = "unknown kind of output '" + path +
                   "' (use .mp4, .mkv, .wav, a %d pattern ending in .png, or a folder ending in /)",
           false;
  }
  if (format.kind == RenderKind::Pictures) format.soundPath = soundBesidePictures(format.path);
  return true;
}

bool makeFolderFor(const std::string& file, std::string& error) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (folder.empty()) return true;
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code || !std::filesystem::is_directory(folder))
    return error = "cannot create the folder '" + folder.string() +
                   "': " + (code ? code.message() : "a file of that name is in the way"),
           false;
  return true;
}

long renderFrameCount(double from, double to, int fps) {
  const uint32_t first = musicFrameAtBeat(from);
  long count = 0;
  while (!musicHasReachedEnd(static_cast<float>(to),
                             first + static_cast<uint32_t>(steppedFrameStart(static_cast<uint64_t>(count), fps))))
    ++count;
  return count;
}

namespace {

uintmax_t bytesOnDisk(const RenderFormat& format, long frames) {
  std::error_code ignored;
  auto size = [&](const std::string& path) {
    const uintmax_t bytes = std::filesystem::file_size(path, ignored);
    return ignored ? 0 : bytes;
  };
  if (format.kind != RenderKind::Pictures) return size(format.path);
  uintmax_t total = size(format.soundPath);
  for (long k = 0; k < frames; ++k) total += size(pictureFileName(format.path, k));
  return total;
}

std::string describeOutput(const RenderFormat& format) {
  if (format.kind == RenderKind::Pictures) return format.path + " and " + format.soundPath;
  return format.path;
}

// The frames a run draws, [drawFrom, end), of which it keeps [keepFrom, end):
// the whole range, or a segment after its pre-roll.
struct FrameSpan {
  long drawFrom = 0;
  long keepFrom = 0;
  long end = 0;
};

// Draws (unless sound only) and hands over frame after frame until the span
// is done, a write fails or a stop signal arrives; returns the frames kept.
// `origin` is the clock's position at frame 0 of the whole range.
long renderRange(const RenderJob& job, FrameWriter& writer, const FrameSpan& span, uint64_t origin, bool draws) {
  const int fps = job.format.fps;
  RenderProgress progress(span.end - span.drawFrom);
  std::vector<int16_t> sound;
  long k = span.drawFrom;
  for (; k < span.end && !stopSignal && !writer.failed(); ++k) {
    if (draws) {
      // The range ends before the show does, so every step draws.
      stepFrame();
      platform::swapBuffers();
    }
    if (k >= span.keepFrom) {
      const SampleSpan heard = steppedFrameSound(static_cast<uint64_t>(k), fps);
      sound.resize(job.format.withSound ? static_cast<size_t>(heard.count) * renderSoundChannels : 0);
      if (!sound.empty()) musicSamples(origin + heard.first, heard.count, sound.data());
      writer.capture(sound);
    }
    musicFrameDrawn();
    progress.update(k + 1 - span.drawFrom);
  }
  progress.end();
  return k > span.keepFrom ? k - span.keepFrom : 0;
}

// A segment starts its clock and its frame count where the whole render
// has them at its first pre-roll frame; the frames before are skipped.
FrameSpan startFrames(const RenderJob& job, long total) {
  FrameSpan span{0, 0, total};
  if (job.segmentCount > 0) {
    const SegmentFrames part = segmentFrames(total, job.segmentIndex, job.segmentCount);
    span = {std::max(0L, part.first - job.prerollFrames), part.first, part.end};
  }
  for (long k = 0; k < span.drawFrom; ++k) musicFrameDrawn();
  frameCounter = static_cast<int32_t>(span.drawFrom);
  return span;
}

// Puts the finished files in their places. A segment stopped early is not
// published: it stays under its unfinished name, so that a join never takes
// an interrupted one for a finished one.
bool publishOutput(const RenderJob& job, RenderOutput& output) {
  if (stopSignal && job.segmentCount > 0) return true;
  if (output.publish()) return true;
  platform::say(platform::MessageLevel::Error, "%s", output.error().c_str());
  return false;
}

}  // namespace

std::string segmentTagOf(const RenderJob& job) {
  const long total = renderFrameCount(job.fromBeat, job.toBeat, job.format.fps);
  const SegmentFrames part = segmentFrames(total, job.segmentIndex, job.segmentCount);
  return formatSegmentTag({job.segmentIndex, job.segmentCount, total, part.first, part.end, job.fromBeat, job.toBeat,
                           job.format.fps, job.format.width, job.format.height, job.audioNone, job.showFingerprint});
}

int renderToFiles(const RenderJob& job) {
  RenderFormat format = job.format;
  const bool draws = format.kind != RenderKind::Sound;
  const long total = renderFrameCount(job.fromBeat, job.toBeat, format.fps);
  if (job.segmentCount > 0) {
    format.unfinishedPath = unfinishedSegmentName(job.format.path);
    format.withSound = false;
    format.comment = segmentTagOf(job);
  }
  std::string error;
  std::unique_ptr<RenderOutput> output = openRenderOutput(format, error);
  if (!output) {
    platform::say(platform::MessageLevel::Error, "%s", error.c_str());
    return 1;
  }
  // A segment plays the track too: the scopes draw it.
  startSteppedMusic(job.fromBeat, format.fps, !job.audioNone);
  const uint64_t origin = musicPosition();
  const FrameSpan span = startFrames(job, total);
  stopSignal = 0;
  auto previousInterrupt = std::signal(SIGINT, requestStop);
  auto previousTerminate = std::signal(SIGTERM, requestStop);
#ifdef SIGHUP
  // A closed terminal or a dropped ssh session ends the render as SIGTERM does.
  auto previousHangUp = std::signal(SIGHUP, requestStop);
#endif
  long drawn = 0;
  bool ok = false;
  {
    FrameWriter writer(*output, format.width, format.height, draws, span.keepFrom);
    drawn = renderRange(job, writer, span, origin, draws);
    ok = writer.finish();
  }
  std::signal(SIGINT, previousInterrupt);
  std::signal(SIGTERM, previousTerminate);
#ifdef SIGHUP
  std::signal(SIGHUP, previousHangUp);
#endif
  stopMusic();
  if (!ok) {
    output->discard();
    platform::say(platform::MessageLevel::Error, "%s; %s", output->error().c_str(),
                  format.kind == RenderKind::Pictures ? "the pictures before it are complete"
                                                      : "the unfinished file was removed");
    return 1;
  }
  if (!publishOutput(job, *output)) {
    output->discard();
    return 1;
  }
  if (stopSignal && job.segmentCount > 0) format.path = format.unfinishedPath;  // where the stopped segment stays
  const double seconds =
      static_cast<double>(steppedFrameStart(static_cast<uint64_t>(drawn), format.fps)) / musicSampleRate;
  const double megabytes = static_cast<double>(bytesOnDisk(format, drawn)) / 1e6;
  if (stopSignal) {
    const long kept = span.end - span.keepFrom;
    platform::say(platform::MessageLevel::Warning,
                  "stopped after frame %ld of %ld (beat %.2f); %s holds the first %.2f s, %.1f MB", drawn, kept,
                  job.fromBeat +
                      static_cast<double>(steppedFrameStart(static_cast<uint64_t>(span.keepFrom + drawn), format.fps)) /
                          samplesPerBeat,
                  describeOutput(format).c_str(), seconds, megabytes);
    return 130;
  }
  platform::say(platform::MessageLevel::Note, "wrote %s: %ld frames, %.2f s, %.1f MB",
                describeOutput(job.format).c_str(), drawn, seconds, megabytes);
  return 0;
}
