/*
 * Checks the command line for an offline run and carries the run out: a --storyboard goes to
 * renderStoryboard, a --render to frame-by-frame output files. prepareOfflineRun must succeed
 * before runOffline; it checks option combinations, fills the beat range and default mode size,
 * sets headless and tests that the outputs can be written. renderToFiles then derives the
 * RenderFormat again from the same path, opens the output, starts the clock at --from and hands
 * each frame's picture and sound to a FrameWriter. The loop stops when the range ends, a write
 * fails or SIGINT, SIGTERM or SIGHUP sets the file-wide stop flag.
 */
#include "app/render.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/frameWriter.h"
#include "app/outputCheck.h"
#include "app/renderProgress.h"
#include "app/storyboard.h"
#include "gl/displayMode.h"
#include "graph/evaluation.h"
#include "music/music.h"
#include "platform/platform.h"
#include "show/shippedProject.h"

namespace {

constexpr int defaultRenderWidth = 1920;
constexpr int defaultRenderHeight = 1080;

// Written only by the signal handler and polled by the frame loop, hence volatile sig_atomic_t;
// cleared before each render.
volatile std::sig_atomic_t stopSignal = 0;
extern "C" void requestStop(int signal) { stopSignal = signal; }

// Lowers only ASCII A to Z, so '.PNG' and '.Mp4' match; a path without an extension gives an empty
// string.
std::string lowerExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

// A picture pattern holds exactly one %d conversion (with an optional 0 flag
// and a width below 100) and no other '%': it is never handed to printf.
bool isPicturePattern(const std::string& path) {
  // A second '%' anywhere refuses the path; for shot-%05d.png the scan steps over '0' and '5' and
  // finds 'd', so it is accepted.
  const size_t percent = path.find('%');
  if (percent == std::string::npos || path.find('%', percent + 1) != std::string::npos) return false;
  size_t end = percent + 1;
  while (end < path.size() && end - percent <= 3 && path[end] >= '0' && path[end] <= '9') ++end;
  return end < path.size() && path[end] == 'd';
}

// The WAV beside numbered pictures: the pattern's name without its number.
std::string soundBesidePictures(const std::string& pattern) {
  // shot-%05d.png gives the stem shot-%05d, the conversion is cut out through its 'd', the
  // trailing '-' is dropped, so the sound is shot.wav in the same folder; a bare %06d.png gives
  // sound.wav.
  const std::filesystem::path path(pattern);
  std::string stem = path.stem().string();
  const size_t percent = stem.find('%');
  if (percent != std::string::npos) stem = stem.substr(0, percent) + stem.substr(stem.find('d', percent) + 1);
  while (!stem.empty() && (stem.back() == '-' || stem.back() == '_' || stem.back() == '.')) stem.pop_back();
  return (path.parent_path() / ((stem.empty() ? "sound" : stem) + ".wav")).string();
}

// Sorts the --render argument by form: a trailing '/' names a folder of pictures, a '%' a picture
// pattern, otherwise the extension picks video or sound. The path must not be empty, since its
// last character is read first; on failure error is set and false returned.
bool describeRenderPath(const std::string& path, RenderFormat& format, std::string& error) {
  format.path = path;
  if (path.back() == '/') {
    if (path.find('%') != std::string::npos)
      return error = "--render: a folder for pictures cannot have '%' in its name: '" + path + "'", false;
    format.kind = RenderKind::Pictures;
    format.path = path + "%06d.png";
  } else if (path.find('%') != std::string::npos) {
    if (!isPicturePattern(path) || lowerExtension(path) != ".png")
      return error = "--render: a picture pattern holds one %d (such as shot-%05d.png) and ends in .png, not '" +
                     path + "'", false;
    format.kind = RenderKind::Pictures;
  } else if (const std::string extension = lowerExtension(path); extension == ".mp4" || extension == ".mkv") {
    format.kind = RenderKind::Video;
  } else if (extension == ".wav") {
    format.kind = RenderKind::Sound;
  } else {
    return error = "--render: unknown kind of output '" + path +
                   "' (use .mp4, .mkv, .wav, a %d pattern ending in .png, or a folder ending in /)", false;
  }
  // Taken from the final pattern, so a folder 'out/' puts sound.wav inside out/.
  if (format.kind == RenderKind::Pictures) format.soundPath = soundBesidePictures(format.path);
  return true;
}

// Reports only the first on-screen option found, in the order --headless, --windowed, --frames,
// --start, --screenshot; error is set only when one is found.
bool conflicts(const CommandLine& o, const char* output, std::string& error) {
  const char* other = o.headless ? "--headless" : o.windowed ? "--windowed" : o.frames > 0 ? "--frames"
                      : o.startBeat != 0 ? "--start" : !o.screenshotPath.empty() ? "--screenshot" : nullptr;
  if (other) error = std::string(output) + " draws offscreen from --from to --to; it does not go with " + other;
  return other != nullptr;
}

// Runs for every run, offline or not, so a stray --from, --quiet or --every without an output is
// reported; an --every other than 8 counts as given.
bool checkCombinations(const CommandLine& o, std::string& error) {
  const bool render = !o.renderPath.empty(), storyboard = !o.storyboardPath.empty();
  if (render && storyboard) return error = "--render and --storyboard are separate runs; give one of them", false;
  if (render && conflicts(o, "--render", error)) return false;
  if (storyboard && conflicts(o, "--storyboard", error)) return false;
  // A negative toBeat means --to was not given.
  if (!render && !storyboard && (o.fromBeat != 0 || o.toBeat >= 0 || o.quiet))
    return error = "--from, --to and --quiet go with --render or --storyboard", false;
  if (o.quality >= 0 && !render) return error = "--quality goes with a video --render", false;
  if (o.everyBeats != 8 && !storyboard) return error = "--every goes with --storyboard", false;
  if (storyboard && lowerExtension(o.storyboardPath) != ".png")
    return error = "--storyboard writes a PNG; give a name ending in .png, not '" + o.storyboardPath + "'", false;
  return true;
}

// A missing --to becomes the first float stream of the shipped project. --from 10 --to 10 fails,
// as does a --render range in which renderFrameCount finds no frame.
bool checkRange(CommandLine& o, std::string& error) {
  const float end = shippedProjectStreams().f[0];
  if (o.toBeat < 0) o.toBeat = end;
  char text[160];
  if (o.fromBeat >= o.toBeat || (!o.renderPath.empty() && renderFrameCount(o.fromBeat, o.toBeat, o.fps) < 1)) {
    std::snprintf(text, sizeof text, "the range %g to %g is empty", o.fromBeat, o.toBeat);
    return error = text, false;
  }
  return true;
}

// A bare file name needs no folder. is_directory is checked too, so a file already holding the
// folder's name is reported even without an error code.
bool makeFolderFor(const std::string& file, std::string& error) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (folder.empty()) return true;
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code || !std::filesystem::is_directory(folder))
    return error = "cannot create the folder '" + folder.string() + "': " +
                   (code ? code.message() : "a file of that name is in the way"), false;
  return true;
}

// Gives, for example, "--render: cannot write 'out.mp4': REASON".
bool writable(const char* option, const std::string& path, std::string& error) {
  if (std::optional<std::string> problem = checkOutputWritable(path)) return error = option + (": " + *problem), false;
  return true;
}

// prepareOfflineRun has already accepted the path, so the error is dropped here; the size is read
// from screenWidth and screenHeight, not from o.modeWidth.
RenderFormat formatFor(const CommandLine& o) {
  RenderFormat format;
  std::string ignored;
  describeRenderPath(o.renderPath, format, ignored);
  format.width = screenWidth;
  format.height = screenHeight;
  format.fps = o.fps;
  format.quality = o.quality;
  return format;
}

}  // namespace

bool isOfflineRun(const CommandLine& options) {
  return !options.renderPath.empty() || !options.storyboardPath.empty();
}

// Steps the frame-stepped clock from the music frame at `from` until the music reports reaching
// `to`; if that holds already at the first frame the count is 0. One step per frame.
long renderFrameCount(double from, double to, int fps) {
  const uint32_t first = musicFrameAtBeat(from);
  long count = 0;
  while (!musicHasReachedEnd(static_cast<float>(to),
                             first + static_cast<uint32_t>(steppedFrameStart(static_cast<uint64_t>(count), fps))))
    ++count;
  return count;
}

// Returns true with nothing changed when no offline output is named.
bool prepareOfflineRun(CommandLine& o, std::string& error) {
  if (!checkCombinations(o, error)) return false;
  if (!isOfflineRun(o)) return true;
  if (!checkRange(o, error)) return false;
  if (!o.storyboardPath.empty()) {
    if (o.modeWidth == 0) {
      o.modeWidth = storyboardTileWidth;
      // The tile keeps a 1920:810 shape, rounded down: a tile 480 wide would be 202 high.
      o.modeHeight = storyboardTileWidth * 810 / 1920;
    }
    o.headless = true;
    return makeFolderFor(o.storyboardPath, error) && writable("--storyboard", o.storyboardPath, error);
  }
  RenderFormat format;
  if (!describeRenderPath(o.renderPath, format, error)) return false;
  // Only when --mode was not given, which leaves modeWidth 0.
  if (o.modeWidth == 0) {
    o.modeWidth = defaultRenderWidth;
    o.modeHeight = defaultRenderHeight;
  }
  // Checked on the final size, so the 1920x1080 default passes and --mode 1281x720 fails.
  if (format.kind == RenderKind::Video && (o.modeWidth % 2 || o.modeHeight % 2))
    return error = "--render: H.264 video needs an even width and height, not --mode " +
                   std::to_string(o.modeWidth) + "x" + std::to_string(o.modeHeight), false;
  // checkCombinations knew only that a --render was given; its kind is known here, so --quality
  // with a .wav or pictures fails.
  if (o.quality >= 0 && format.kind != RenderKind::Video) return error = "--quality goes with a video --render", false;
  o.headless = true;
  if (!makeFolderFor(format.path, error)) return false;
  // For pictures only the first numbered file and the sound file are tested.
  if (format.kind == RenderKind::Pictures)
    return writable("--render", pictureFileName(format.path, 0), error) &&
           writable("--render", format.soundPath, error);
  return writable("--render", format.path, error);
}

// A storyboard always draws; a --render draws unless it writes sound only.
bool offlineRunDraws(const CommandLine& options) {
  RenderFormat format;
  std::string ignored;
  return !options.storyboardPath.empty() ||
         (describeRenderPath(options.renderPath, format, ignored) && format.kind != RenderKind::Sound);
}

namespace {

// Starts the clock of a render at `from`: the music on the offline device,
// or the silent frame-stepped clock under --audio none.
void startRenderClock(const CommandLine& o) {
  MusicOptions music;
  music.clock = o.audioNone ? MusicClockKind::FrameStepped : MusicClockKind::OfflineDevice;
  music.startBeat = o.fromBeat;
  music.framesPerSecond = o.fps;
  configureMusic(music);
  startMusic();
  restartMusic();
}

// Measured after writing; a missing or unreadable file counts as 0, and for pictures only the
// first `frames` files are summed.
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

// Draws (unless sound only) and hands over frame after frame until the range
// is done, a write fails or a stop signal arrives; returns the frames drawn.
long renderRange(const CommandLine& o, FrameWriter& writer, long total, bool draws) {
  // Each frame's sound covers the clock from steppedFrameStart(k) to steppedFrameStart(k + 1),
  // offset from the position at the start, so consecutive pieces join without gap or overlap.
  RenderProgress progress(total, o.quiet);
  const uint64_t first = musicPosition();
  std::vector<int16_t> sound;
  long k = 0;
  // The stop flag and writer failure are checked before each frame, so a frame already begun is
  // handed over whole and k counts completed frames.
  for (; k < total && !stopSignal && !writer.failed(); ++k) {
    if (draws) {
      runFrame();
      platform::swapBuffers();
    }
    const uint64_t begin = steppedFrameStart(static_cast<uint64_t>(k), o.fps);
    const uint32_t frames = static_cast<uint32_t>(steppedFrameStart(static_cast<uint64_t>(k) + 1, o.fps) - begin);
    // Holds renderSoundChannels samples for each clock frame the picture covers.
    sound.resize(static_cast<size_t>(frames) * renderSoundChannels);
    musicSamples(first + begin, frames, sound.data());
    writer.capture(sound);
    musicFrameDrawn();
    progress.update(k + 1);
  }
  progress.end();
  return k;
}

int renderToFiles(const CommandLine& o) {
  const RenderFormat format = formatFor(o);
  const bool draws = format.kind != RenderKind::Sound;
  const long total = renderFrameCount(o.fromBeat, o.toBeat, o.fps);
  std::string error;
  // Opened before the clock starts, so a failure here leaves the music untouched.
  std::unique_ptr<RenderOutput> output = openRenderOutput(format, error);
  if (!output) {
    std::fprintf(stderr, "brantivo: cannot write %s\n", error.c_str());
    return 1;
  }
  startRenderClock(o);
  stopSignal = 0;
  // The handlers in place before are kept and put back after the render.
  auto previousInterrupt = std::signal(SIGINT, requestStop);
  auto previousTerminate = std::signal(SIGTERM, requestStop);
#ifdef SIGHUP
  // A closed terminal or a dropped ssh session ends the render as SIGTERM does.
  auto previousHangUp = std::signal(SIGHUP, requestStop);
#endif
  long drawn = 0;
  bool ok = false;
  {
    // The writer lives in its own block, so it is destroyed before the handlers are restored and
    // before the output is discarded or measured.
    FrameWriter writer(*output, format.width, format.height, draws);
    drawn = renderRange(o, writer, total, draws);
    ok = writer.finish();
  }
  std::signal(SIGINT, previousInterrupt);
  std::signal(SIGTERM, previousTerminate);
#ifdef SIGHUP
  std::signal(SIGHUP, previousHangUp);
#endif
  stopMusic();
  if (!ok) {
    // discard's result picks the message: pictures keep the finished files, other outputs are
    // removed or, when not a regular file, left alone.
    const bool removed = output->discard();
    std::fprintf(stderr, "brantivo: cannot write %s; %s\n", output->error().c_str(),
                 format.kind == RenderKind::Pictures ? "the pictures before it are complete"
                 : removed ? "the unfinished file was removed"
                           : "it is not a regular file, so it was left as it is");
    return 1;
  }
  // Taken from the clock frames the drawn frames cover, not from drawn divided by fps, so it
  // matches the sound written.
  const double seconds = static_cast<double>(steppedFrameStart(static_cast<uint64_t>(drawn), o.fps)) / musicSampleRate;
  const double megabytes = static_cast<double>(bytesOnDisk(format, drawn)) / 1e6;
  if (stopSignal) {
    // Clock frames divided by samplesPerBeat give the beats drawn, added to --from.
    std::fprintf(stderr, "brantivo: stopped after frame %ld of %ld (beat %.2f); %s holds the first %.2f s, %.1f MB\n",
                 drawn, total, o.fromBeat + seconds * musicSampleRate / samplesPerBeat,
                 describeOutput(format).c_str(), seconds, megabytes);
    // 128 plus SIGINT's number, the usual shell status for an interrupted program, used here for
    // every stop signal.
    return 130;
  }
  std::fprintf(stderr, "brantivo: wrote %s: %ld frames, %.2f s, %.1f MB\n", describeOutput(format).c_str(), drawn,
               seconds, megabytes);
  return 0;
}

}  // namespace

// Expects prepareOfflineRun to have succeeded on the same options.
int runOffline(const CommandLine& options) {
  if (!options.storyboardPath.empty()) return renderStoryboard(options);
  return renderToFiles(options);
}
