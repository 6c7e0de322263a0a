#include "app/runPlan.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/outputCheck.h"
#include "platform/fileWatch.h"
#include "platform/platform.h"
#include "render/segment.h"
#include "shaders/shaderSources.h"
#include "show/loadedShow.h"

namespace {

constexpr int defaultRenderWidth = 1920;
constexpr int defaultRenderHeight = 1080;

struct Refusal {
  bool given;
  const char* option;
};

// The first option in `options` that was given, or null.
const char* firstGiven(std::initializer_list<Refusal> options) {
  for (const Refusal& r : options)
    if (r.given) return r.option;
  return nullptr;
}

// The first option given that is not in `allowed`, or null. Every option is
// named here once, so that a run taking only a few of them refuses the rest,
// including options added later.
const char* firstOptionOtherThan(const CommandLine& o, std::initializer_list<std::string_view> allowed) {
  const Refusal every[] = {{o.mode.has_value(), "--mode"},
                           {o.windowed, "--windowed"},
                           {o.headless, "--headless"},
                           {o.frames.has_value(), "--frames"},
                           {o.startBeat.has_value(), "--start"},
                           {o.audioNone, "--audio"},
                           {o.screenshotPath.has_value(), "--screenshot"},
                           {o.renderPath.has_value(), "--render"},
                           {o.storyboardPath.has_value(), "--storyboard"},
                           {o.fps.has_value(), "--fps"},
                           {o.fromBeat.has_value(), "--from"},
                           {o.toBeat.has_value(), "--to"},
                           {o.quality.has_value(), "--quality"},
                           {o.everyBeats.has_value(), "--every"},
                           {o.quiet, "--quiet"},
                           {o.scale.has_value(), "--scale"},
                           {o.profilePath.has_value(), "--profile"},
                           {o.segmentCount.has_value(), "--segment"},
                           {o.prerollFrames.has_value(), "--preroll"},
                           {!o.joinPaths.empty(), "--join"},
                           {o.showPath.has_value(), "--show"},
                           {o.exportShowPath.has_value(), "--export-show"},
                           {o.shaderFolder.has_value(), "--shaders"},
                           {o.exportShadersFolder.has_value(), "--export-shaders"},
                           {o.watch, "--watch"},
                           {o.controls, "--controls"},
                           {o.loopTo.has_value(), "--loop"}};
  for (const Refusal& r : every)
    if (r.given && std::find(allowed.begin(), allowed.end(), r.option) == allowed.end()) return r.option;
  return nullptr;
}

bool refuse(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

// Options that only a live run uses, and options that only offline output uses.
bool checkCombinations(const CommandLine& o, std::string& error) {
  if (!o.joinPaths.empty()) return true;  // a join takes nothing but --show and --quiet (planJoin)
  const bool render = o.renderPath.has_value(), storyboard = o.storyboardPath.has_value();
  if (render && storyboard) return refuse(error, "--render and --storyboard are separate runs; give one of them");
  if (render || storyboard) {
    const char* output = render ? "--render" : "--storyboard";
    if (const char* other = firstGiven({{o.headless, "--headless"},
                                        {o.watch, "--watch"},
                                        {o.controls, "--controls"},
                                        {o.loopTo.has_value(), "--loop"},
                                        {o.windowed, "--windowed"},
                                        {o.frames.has_value(), "--frames"},
                                        {o.startBeat.has_value(), "--start"},
                                        {o.screenshotPath.has_value(), "--screenshot"}}))
      return refuse(error, std::string(output) + " draws offscreen from --from to --to; it does not go with " + other);
  } else if (const char* other = firstGiven({{o.fromBeat.has_value(), "--from"},
                                             {o.toBeat.has_value(), "--to"},
                                             {o.quiet, "--quiet"},
                                             {o.fps.has_value(), "--fps"}})) {
    return refuse(error, std::string(other) + " goes with --render or --storyboard");
  }
  if (o.quality && !render) return refuse(error, "--quality goes with a video --render");
  if (o.segmentCount && !render) return refuse(error, "--segment goes with a video --render");
  if (o.prerollFrames && !o.segmentCount) return refuse(error, "--preroll goes with --segment");
  if (o.everyBeats && !storyboard) return refuse(error, "--every goes with --storyboard");
  if (o.windowed && o.headless)
    return refuse(error, "--windowed and --headless do not go together: a headless run has no window");
  if (o.controls && o.headless) return refuse(error, "--controls needs a window: a headless run takes no keys");
  if ((o.headless || render || storyboard) && !platform::offersBackend(platform::Backend::Headless))
    return refuse(error, std::string(o.headless ? "--headless" : "rendering to files") +
                             " is not available in this build; it needs a desktop");
  return true;
}

// Every output named on the command line is checked before the start-up,
// so that no run draws for minutes only to find that it cannot keep the result.
bool writable(const char* option, const std::string& path, std::string& error) {
  if (std::optional<std::string> problem = checkOutputWritable(path))
    return refuse(error, std::string(option) + ": " + *problem);
  return true;
}

bool checkRange(double from, double to, std::string& error) {
  const float end = chosenShow().endTime;
  char text[160];
  if (from > end || to > end) {
    std::snprintf(text, sizeof text, "the range %g to %g lies outside the show's beats 0 to %g", from, to, end);
    return refuse(error, text);
  }
  if (from >= to) {
    std::snprintf(text, sizeof text, "the range %g to %g is empty", from, to);
    return refuse(error, text);
  }
  return true;
}

bool planStoryboard(const CommandLine& o, RunPlan& plan, std::string& error) {
  StoryboardJob& job = plan.storyboard;
  job.path = *o.storyboardPath;
  if (lowerExtension(job.path) != ".png")
    return refuse(error, "--storyboard writes a PNG; give a name ending in .png, not '" + job.path + "'");
  plan.kind = RunKind::Storyboard;
  job.fromBeat = o.fromBeat.value_or(0);
  job.toBeat = o.toBeat.value_or(chosenShow().endTime);
  job.everyBeats = o.everyBeats.value_or(8);
  job.fps = o.fps.value_or(60);
  job.quiet = o.quiet;
  if (!o.mode) {
    plan.modeWidth = storyboardTileWidth;
    plan.modeHeight = storyboardTileWidth * 810 / 1920;
  }
  plan.headless = true;
  return checkRange(job.fromBeat, job.toBeat, error) && makeFolderFor(job.path, error) &&
         writable("--storyboard", job.path, error);
}

// The segment's file is named after the output; the whole render's range
// must have a frame for every segment.
bool planSegment(const CommandLine& o, RunPlan& plan, std::string& error) {
  RenderJob& job = plan.render;
  if (job.format.kind != RenderKind::Video) return refuse(error, "--segment goes with a video --render (.mp4 or .mkv)");
  const long total = renderFrameCount(job.fromBeat, job.toBeat, job.format.fps);
  if (*o.segmentCount > total)
    return refuse(error, "--segment " + std::to_string(*o.segmentIndex) + "/" + std::to_string(*o.segmentCount) +
                             ": the range has only " + std::to_string(total) + " frames");
  job.segmentIndex = *o.segmentIndex;
  job.segmentCount = *o.segmentCount;
  job.prerollFrames = o.prerollFrames.value_or(defaultPrerollFrames);
  job.showFingerprint = showFingerprint();
  job.format.path = segmentFileName(job.format.path, job.segmentIndex, job.segmentCount);
  return true;
}

bool planRender(const CommandLine& o, RunPlan& plan, std::string& error) {
  RenderJob& job = plan.render;
  RenderFormat& format = job.format;
  if (!describeRenderPath(*o.renderPath, format, error)) return false;
  const bool sound = format.kind == RenderKind::Sound;
  plan.kind = sound ? RunKind::SoundOnly : RunKind::Render;
  if (sound)
    if (const char* other = firstGiven({{o.mode.has_value(), "--mode"},
                                        {o.scale.has_value(), "--scale"},
                                        {o.profilePath.has_value(), "--profile"},
                                        {o.shaderFolder.has_value(), "--shaders"}}))
      return refuse(error, std::string("a .wav --render draws nothing; it does not go with ") + other);
  if (o.quality && format.kind != RenderKind::Video) return refuse(error, "--quality goes with a video --render");
  job.fromBeat = o.fromBeat.value_or(0);
  job.toBeat = o.toBeat.value_or(chosenShow().endTime);
  job.audioNone = o.audioNone;
  job.quiet = o.quiet;
  format.fps = o.fps.value_or(60);
  format.quality = o.quality.value_or(-1);
  if (!o.mode) {
    plan.modeWidth = defaultRenderWidth;
    plan.modeHeight = defaultRenderHeight;
  }
  format.width = plan.modeWidth;
  format.height = plan.modeHeight;
  if (format.kind == RenderKind::Video && (format.width % 2 || format.height % 2))
    return refuse(error, "--render: H.264 video needs an even width and height, not --mode " +
                             std::to_string(format.width) + "x" + std::to_string(format.height));
  plan.headless = true;
  if (!checkRange(job.fromBeat, job.toBeat, error)) return false;
  if (renderFrameCount(job.fromBeat, job.toBeat, format.fps) < 1) {
    char text[160];
    std::snprintf(text, sizeof text, "the range %g to %g is empty", job.fromBeat, job.toBeat);
    return refuse(error, text);
  }
  if (o.segmentCount && !planSegment(o, plan, error)) return false;
  if (!makeFolderFor(format.path, error)) return false;
  if (format.kind == RenderKind::Pictures)
    return writable("--render", pictureFileName(format.path, 0), error) &&
           writable("--render", format.soundPath, error);
  return writable("--render", format.path, error) &&
         (!o.segmentCount || writable("--render", unfinishedSegmentName(format.path), error));
}

// --join OUT SEGMENT...: only --show (the show the segments drew, whose
// music the sound is made from) and --quiet go with it.
bool planJoin(const CommandLine& o, RunPlan& plan, std::string& error) {
  if (firstOptionOtherThan(o, {"--join", "--show", "--quiet"}))
    return refuse(error, "--join joins segments into a video; only --show and --quiet go with it");
  JoinJob& job = plan.join;
  job.outputPath = o.joinPaths[0];
  job.segmentPaths.assign(o.joinPaths.begin() + 1, o.joinPaths.end());
  job.quiet = o.quiet;
  plan.kind = RunKind::Join;
  RenderFormat format;
  if (!describeRenderPath(job.outputPath, format, error)) return refuse(error, "--join" + error.substr(8));
  if (format.kind != RenderKind::Video)
    return refuse(error, "--join writes a video; give a name ending in .mp4 or .mkv, not '" + job.outputPath + "'");
  std::error_code ignored;
  for (const std::string& segment : job.segmentPaths)
    if (segment == job.outputPath || std::filesystem::equivalent(segment, job.outputPath, ignored))
      return refuse(error, "--join: the output '" + job.outputPath + "' is one of the segments");
  if (job.segmentPaths.size() > maximumSegmentCount)
    return refuse(error, "--join takes at most " + std::to_string(maximumSegmentCount) + " segments");
  job.showFingerprint = showFingerprint();
  return makeFolderFor(job.outputPath, error) && writable("--join", job.outputPath, error);
}

}  // namespace

namespace {

bool planRun(const CommandLine& o, RunPlan& plan, std::string& error) {
  if (o.mode) {
    plan.modeWidth = o.mode->width;
    plan.modeHeight = o.mode->height;
  }
  plan.windowed = o.windowed;
  plan.headless = o.headless;
  plan.scale = o.scale.value_or(1);
  plan.audioNone = o.audioNone;
  plan.profilePath = o.profilePath.value_or("");
  if (o.exportShowPath) {
    plan.kind = RunKind::ExportShow;
    plan.exportShowPath = *o.exportShowPath;
    return true;
  }
  if (o.exportShadersFolder) {
    plan.kind = RunKind::ExportShaders;
    plan.exportShadersFolder = *o.exportShadersFolder;
    return true;
  }
  if (!plan.profilePath.empty() && !writable("--profile", plan.profilePath, error)) return false;
  if (!o.joinPaths.empty()) return planJoin(o, plan, error);
  if (o.storyboardPath) return planStoryboard(o, plan, error);
  if (o.renderPath) return planRender(o, plan, error);
  plan.kind = RunKind::Live;
  plan.watch = o.watch;
  plan.showPath = o.showPath.value_or("");
  if (o.watch && !o.showPath && !o.shaderFolder)
    return refuse(error, "--watch watches a --show file or a --shaders folder; give one of them");
  if (o.watch && !platform::offersFileWatching()) return refuse(error, "--watch is not available in this build");
  plan.controls = o.controls || o.watch;
  plan.frameLimit = o.frames.value_or(-1);
  plan.startBeat = o.startBeat.value_or(o.loopFrom.value_or(0));
  if (o.loopTo) {
    plan.loopFrom = *o.loopFrom;
    plan.loopTo = *o.loopTo;
    if (o.startBeat && (*o.startBeat < plan.loopFrom || *o.startBeat >= plan.loopTo))
      return refuse(error, "--start " + o.startText + " lies outside --loop " + o.loopText);
  }
  plan.screenshotPath = o.screenshotPath.value_or("");
  return plan.screenshotPath.empty() || writable("--screenshot", plan.screenshotPath, error);
}

// A beat given on the command line lies within the chosen show, 0 to its end.
bool checkBeatsInShow(const CommandLine& o, std::string& error) {
  const float end = chosenShow().endTime;
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(end));
  const struct {
    const char* option;
    const std::optional<double>& beat;
    const std::string& typed;
  } beats[] = {{"--start", o.startBeat, o.startText}, {"--from", o.fromBeat, o.fromText}, {"--to", o.toBeat, o.toText}};
  for (const auto& b : beats)
    if (b.beat && *b.beat > end)
      return refuse(error, std::string(b.option) + " " + b.typed + " lies outside the show's beats 0 to " + text);
  if (o.loopTo && *o.loopTo > end)
    return refuse(error, "--loop " + o.loopText + " lies outside the show's beats 0 to " + text);
  return true;
}

// --export-show writes the show and nothing else: only --show may go with it.
bool checkExport(const CommandLine& o, std::string& error) {
  if (!o.exportShowPath) return true;
  if (firstOptionOtherThan(o, {"--export-show", "--show"}))
    return refuse(error, "--export-show writes the show and exits; only --show goes with it");
  return true;
}

// --export-shaders writes the built-in shader files and nothing else.
bool checkShaderExport(const CommandLine& o, std::string& error) {
  if (!o.exportShadersFolder) return true;
  if (firstOptionOtherThan(o, {"--export-shaders"}))
    return refuse(error, "--export-shaders writes the built-in shader files and exits; nothing goes with it");
  return true;
}

}  // namespace

int makeRunPlan(const CommandLine& o, RunPlan& plan, std::string& error) {
  plan = RunPlan{};
  if (o.help) return plan.kind = RunKind::Help, 0;
  if (o.version) return plan.kind = RunKind::Version, 0;
  if (!checkShaderExport(o, error) || !checkExport(o, error) || !checkCombinations(o, error)) return 2;
  if (o.shaderFolder && !useShaderFolder(*o.shaderFolder, error)) return 2;
  // The show is read and checked whole before the range is checked against
  // its end, and before anything is drawn or a display mode changes.
  if (o.showPath && !chooseShowFile(*o.showPath, error)) return 1;
  return checkBeatsInShow(o, error) && planRun(o, plan, error) ? 0 : 2;
}

bool planDraws(const RunPlan& plan) {
  return plan.kind == RunKind::Live || plan.kind == RunKind::Render || plan.kind == RunKind::Storyboard;
}
