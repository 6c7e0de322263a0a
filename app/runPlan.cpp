#include "app/runPlan.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/outputCheck.h"
#include "platform/fileWatch.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/sameFile.h"
#include "render/segment.h"
#include "shaders/shaderSources.h"
#include "show/loadedShow.h"

namespace {

constexpr int defaultRenderWidth = 1920;
constexpr int defaultRenderHeight = 1080;

std::string nameOf(Option option) { return optionRow(option).name; }

double defaultOf(Option option) { return optionRow(option).byDefault; }

bool refuse(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

// The option that chooses the run, in the order that settles which run it
// is when several are given; null for a live run.
const OptionRow* chooserOf(const CommandLine& o) {
  for (Option option : {Option::ListPrograms, Option::ListNodes, Option::Check, Option::ExportShaders,
                        Option::ExportShow, Option::ExportGraph, Option::Join, Option::Storyboard, Option::Render})
    if (o.given(option)) return &optionRow(option);
  return nullptr;
}

// The first option given, in the table's order, that no run of the kinds in
// `run` uses.
const OptionRow* firstUnused(const CommandLine& o, Runs run) {
  for (const OptionRow& row : optionTable)
    if (row.runs != 0 && o.given(row.option) && !(row.runs & run)) return &row;
  return nullptr;
}

// "only A and B go with it": the options that the chooser's run uses, those
// that most kinds of run take first.
std::string whatGoesWith(const OptionRow& chooser) {
  std::vector<const OptionRow*> rows;
  for (const OptionRow& row : optionTable)
    if (&row != &chooser && (row.runs & chooser.runs)) rows.push_back(&row);
  std::stable_sort(rows.begin(), rows.end(), [](const OptionRow* a, const OptionRow* b) {
    return std::bitset<32>(a->runs).count() > std::bitset<32>(b->runs).count();
  });
  if (rows.empty()) return "nothing goes with it";
  std::string list = "only ";
  for (size_t i = 0; i < rows.size(); ++i)
    list += (i == 0 ? "" : i + 1 == rows.size() ? " and " : ", ") + std::string(rows[i]->name);
  return list + (rows.size() == 1 ? " goes with it" : " go with it");
}

// Refuses the first option given that the run leaves out, where `chooser`
// (null for a live run) chose the run and `run` is its kind as far as it is
// known. A run that draws nothing and takes only a few options names those;
// otherwise the option refused is named, with where it goes.
bool refuseUnused(const CommandLine& o, const OptionRow* chooser, Runs run, std::string& error) {
  const OptionRow* unused = firstUnused(o, run);
  if (!unused) return true;
  const std::string name = unused->name;
  if (chooser && !(chooser->runs & runs::drawing))
    return refuse(error, std::string(chooser->name) + " " + chooser->does + "; " + whatGoesWith(*chooser));
  if (chooser && (unused->runs & runs::live)) {
    if (run == runs::sound)
      return refuse(error, "a .wav " + nameOf(Option::Render) + " draws nothing; it does not go with " + name);
    return refuse(error, std::string(chooser->name) + " " + chooser->does + "; it does not go with " + name);
  }
  return refuse(error, name + " goes with " + unused->goesWith);
}

// The options that the run leaves out, as far as it is known before the
// output's kind is, and options that make no sense together.
bool checkCombinations(const CommandLine& o, std::string& error) {
  const OptionRow* chooser = chooserOf(o);
  if (chooser && chooser->option == Option::Storyboard && o.given(Option::Render))
    return refuse(
        error, nameOf(Option::Render) + " and " + nameOf(Option::Storyboard) + " are separate runs; give one of them");
  const Runs run = chooser ? chooser->runs : runs::live;
  if (!refuseUnused(o, chooser, run, error)) return false;
  if (o.windowed && o.headless)
    return refuse(error, nameOf(Option::Windowed) + " and " + nameOf(Option::Headless) +
                             " do not go together: a headless run has no window");
  if (o.controls && o.headless)
    return refuse(error, nameOf(Option::Controls) + " needs a window: a headless run takes no keys");
  if ((o.headless || (run & (runs::renders | runs::storyboard))) &&
      !platform::offersBackend(platform::Backend::Headless))
    return refuse(error, (o.headless ? nameOf(Option::Headless) : std::string("rendering to files")) +
                             " is not available in this build; it needs a desktop");
  return true;
}

// Every output named on the command line is checked before the start-up,
// so that no run draws for minutes only to find that it cannot keep the result.
bool writable(Option option, const std::string& path, std::string& error) {
  if (std::optional<std::string> problem = checkOutputWritable(path))
    return refuse(error, nameOf(option) + ": " + *problem);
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
    return refuse(error,
                  nameOf(Option::Storyboard) + " writes a PNG; give a name ending in .png, not '" + job.path + "'");
  plan.kind = RunKind::Storyboard;
  job.fromBeat = o.fromBeat.value_or(defaultOf(Option::From));
  job.toBeat = o.toBeat.value_or(chosenShow().endTime);
  job.everyBeats = o.everyBeats.value_or(defaultOf(Option::Every));
  job.fps = o.fps.value_or(static_cast<int>(defaultOf(Option::Fps)));
  if (!o.mode) {
    plan.modeWidth = storyboardTileWidth;
    plan.modeHeight = storyboardTileWidth * 810 / 1920;
  }
  plan.headless = true;
  if (!checkRange(job.fromBeat, job.toBeat, error)) return false;
  // Counted before anything is made: a tiny --every would list billions.
  if (storyboardFrameCount(job.fromBeat, job.toBeat, job.everyBeats) > maxStoryboardFrames) {
    char text[200];
    std::snprintf(text, sizeof text, "%s %g: the range %g to %g makes more than the %ld frames a storyboard draws",
                  nameOf(Option::Every).c_str(), job.everyBeats, job.fromBeat, job.toBeat, maxStoryboardFrames);
    return refuse(error, text);
  }
  return makeFolderFor(job.path, error) && writable(Option::Storyboard, job.path, error);
}

// The segment's file is named after the output; the whole render's range
// must have a frame for every segment.
bool planSegment(const CommandLine& o, RunPlan& plan, std::string& error) {
  RenderJob& job = plan.render;
  const long total = renderFrameCount(job.fromBeat, job.toBeat, job.format.fps);
  if (*o.segmentCount > total)
    return refuse(error, nameOf(Option::Segment) + " " + std::to_string(*o.segmentIndex) + "/" +
                             std::to_string(*o.segmentCount) + ": the range has only " + std::to_string(total) +
                             " frames");
  job.segmentIndex = *o.segmentIndex;
  job.segmentCount = *o.segmentCount;
  job.prerollFrames = o.prerollFrames.value_or(static_cast<long>(defaultOf(Option::Preroll)));
  job.showFingerprint = showFingerprint();
  job.format.path = segmentFileName(job.format.path, job.segmentIndex, job.segmentCount);
  return true;
}

// The kind of run a render is, once its file's name has told the kind of output.
Runs renderRun(const CommandLine& o, RenderKind kind) {
  switch (kind) {
    case RenderKind::Video: return o.given(Option::Segment) ? runs::segment : runs::video;
    case RenderKind::Pictures: return runs::pictures;
    case RenderKind::Sound: return runs::sound;
  }
  return runs::video;
}

bool planRender(const CommandLine& o, RunPlan& plan, std::string& error) {
  RenderJob& job = plan.render;
  RenderFormat& format = job.format;
  if (!describeRenderPath(*o.renderPath, format, error)) return refuse(error, nameOf(Option::Render) + ": " + error);
  if (!refuseUnused(o, &optionRow(Option::Render), renderRun(o, format.kind), error)) return false;
  plan.kind = format.kind == RenderKind::Sound ? RunKind::SoundOnly : RunKind::Render;
  job.fromBeat = o.fromBeat.value_or(defaultOf(Option::From));
  job.toBeat = o.toBeat.value_or(chosenShow().endTime);
  job.audioNone = o.audioNone;
  format.fps = o.fps.value_or(static_cast<int>(defaultOf(Option::Fps)));
  format.quality = o.quality.value_or(-1);
  if (!o.mode) {
    plan.modeWidth = defaultRenderWidth;
    plan.modeHeight = defaultRenderHeight;
  }
  format.width = plan.modeWidth;
  format.height = plan.modeHeight;
  if (format.kind == RenderKind::Video && (format.width % 2 || format.height % 2))
    return refuse(error, nameOf(Option::Render) + ": H.264 video needs an even width and height, not " +
                             nameOf(Option::Mode) + " " + std::to_string(format.width) + "x" +
                             std::to_string(format.height));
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
    return writable(Option::Render, pictureFileName(format.path, 0), error) &&
           writable(Option::Render, format.soundPath, error);
  return writable(Option::Render, format.path, error) &&
         (!o.segmentCount || writable(Option::Render, unfinishedSegmentName(format.path), error));
}

bool planJoin(const CommandLine& o, RunPlan& plan, std::string& error) {
  JoinJob& job = plan.join;
  job.outputPath = o.joinPaths[0];
  job.segmentPaths.assign(o.joinPaths.begin() + 1, o.joinPaths.end());
  plan.kind = RunKind::Join;
  RenderFormat format;
  if (!describeRenderPath(job.outputPath, format, error) || format.kind != RenderKind::Video)
    return refuse(error, nameOf(Option::Join) + " writes a video; give a name ending in .mp4 or .mkv, not '" +
                             job.outputPath + "'");
  std::error_code ignored;
  for (const std::string& segment : job.segmentPaths)
    if (segment == job.outputPath || std::filesystem::equivalent(segment, job.outputPath, ignored))
      return refuse(error, nameOf(Option::Join) + ": the output '" + job.outputPath + "' is one of the segments");
  if (job.segmentPaths.size() > maximumSegmentCount)
    return refuse(error, nameOf(Option::Join) + " takes at most " + std::to_string(maximumSegmentCount) + " segments");
  job.showFingerprint = showFingerprint();
  return makeFolderFor(job.outputPath, error) && writable(Option::Join, job.outputPath, error);
}

bool planRun(const CommandLine& o, RunPlan& plan, std::string& error) {
  if (o.mode) {
    plan.modeWidth = o.mode->width;
    plan.modeHeight = o.mode->height;
  }
  plan.windowed = o.windowed;
  plan.headless = o.headless;
  plan.scale = o.scale.value_or(defaultOf(Option::Scale));
  plan.audioNone = o.audioNone;
  plan.profilePath = o.profilePath.value_or("");
  if (o.listPrograms || o.listNodes) {
    plan.kind = o.listPrograms ? RunKind::ListPrograms : RunKind::ListNodes;
    return true;
  }
  if (o.check) {
    plan.kind = RunKind::Check;
    plan.showPath = o.showPath.value_or("");
    return true;
  }
  if (o.exportShowPath) {
    plan.kind = RunKind::ExportShow;
    plan.exportShowPath = *o.exportShowPath;
    return true;
  }
  if (o.exportGraphPath) {
    plan.kind = RunKind::ExportGraph;
    plan.exportGraphPath = *o.exportGraphPath;
    return true;
  }
  if (o.exportShadersFolder) {
    plan.kind = RunKind::ExportShaders;
    plan.exportShadersFolder = *o.exportShadersFolder;
    return true;
  }
  if (!plan.profilePath.empty() && !writable(Option::Profile, plan.profilePath, error)) return false;
  if (!o.joinPaths.empty()) return planJoin(o, plan, error);
  if (o.storyboardPath) return planStoryboard(o, plan, error);
  if (o.renderPath) return planRender(o, plan, error);
  plan.kind = RunKind::Live;
  plan.watch = o.watch;
  plan.showPath = o.showPath.value_or("");
  if (o.watch && !o.showPath && !o.shaderFolder)
    return refuse(error, nameOf(Option::Watch) + " watches a " + nameOf(Option::Show) + " file or a " +
                             nameOf(Option::Shaders) + " folder; give one of them");
  if (o.watch && !platform::offersFileWatching())
    return refuse(error, nameOf(Option::Watch) + " is not available in this build");
  plan.controls = o.controls || o.watch;
  plan.frameLimit = o.frames.value_or(-1);
  plan.startBeat = o.startBeat.value_or(o.loopFrom.value_or(defaultOf(Option::Start)));
  if (o.loopTo) {
    plan.loopFrom = *o.loopFrom;
    plan.loopTo = *o.loopTo;
    if (o.startBeat && (*o.startBeat < plan.loopFrom || *o.startBeat >= plan.loopTo))
      return refuse(error, nameOf(Option::Start) + " " + o.startText + " lies outside " + nameOf(Option::Loop) + " " +
                               o.loopText);
  }
  plan.screenshotPath = o.screenshotPath.value_or("");
  return plan.screenshotPath.empty() || writable(Option::Screenshot, plan.screenshotPath, error);
}

// An export never takes the place of the show file it reads: the names are
// compared by the file they lead to, so another spelling of the path or a
// link to the file is the file too.
bool checkExportIsNotTheShow(const CommandLine& o, std::string& error) {
  if (!o.showPath) return true;
  for (const auto& [option, path] :
       {std::pair{Option::ExportShow, o.exportShowPath}, std::pair{Option::ExportGraph, o.exportGraphPath}})
    if (path && platform::sameFile(*path, *o.showPath))
      return refuse(error, nameOf(option) + ": '" + platform::printable(*path) + "' is the " + nameOf(Option::Show) +
                               " file '" + platform::printable(*o.showPath) + "'; it is left as it is");
  return true;
}

// A beat given on the command line lies within the chosen show, 0 to its end.
bool checkBeatsInShow(const CommandLine& o, std::string& error) {
  const float end = chosenShow().endTime;
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(end));
  const struct {
    Option option;
    const std::optional<double>& beat;
    const std::string& typed;
  } beats[] = {{Option::Start, o.startBeat, o.startText},
               {Option::From, o.fromBeat, o.fromText},
               {Option::To, o.toBeat, o.toText},
               {Option::Loop, o.loopTo, o.loopText}};
  for (const auto& b : beats)
    if (b.beat && *b.beat > end)
      return refuse(error, nameOf(b.option) + " " + b.typed + " lies outside the show's beats 0 to " + text);
  return true;
}

}  // namespace

int makeRunPlan(const CommandLine& o, RunPlan& plan, std::string& error) {
  plan = RunPlan{};
  if (o.help) return plan.kind = RunKind::Help, 0;
  if (o.version) return plan.kind = RunKind::Version, 0;
  if (!checkCombinations(o, error)) return 2;
  if (o.shaderFolder && !useShaderFolder(*o.shaderFolder, error)) return 2;
  if (!checkExportIsNotTheShow(o, error)) return 1;
  // The show is read and checked whole before the range is checked against
  // its end, and before anything is drawn or a display mode changes.
  // A check reads the show itself, to say every fault it has.
  if (o.showPath && !o.check && !chooseShowFile(*o.showPath, error)) return 1;
  if (!checkBeatsInShow(o, error) || !planRun(o, plan, error)) return 2;
  platform::setQuiet(o.quiet);
  return 0;
}

bool planDraws(const RunPlan& plan) {
  return plan.kind == RunKind::Live || plan.kind == RunKind::Render || plan.kind == RunKind::Storyboard;
}
