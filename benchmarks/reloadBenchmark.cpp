// Live reload latency, measured as a person sees it: from the moment an
// edited file is closed to the end of the first frame drawn with the change
// (the frame finished on the GPU), in the player's own frame loop order
// (take file changes, draw, finish). Three kinds of edit: the show file, one
// fragment stage, and a lib/ file that several programs include.
//   ./build/benchmarks/brantivo_reload_benchmark [WxH] [edits] [SHOW]   (default 640x360, 10, the shipped show)
// A small SHOW (a copy is edited) separates the reload's own latency from the
// time llvmpipe takes to draw a frame of the shipped show.
// Then a 10 MB save of the show file: the longest frame while the worker
// reads it, against the frame that read it on the frame's thread before
// (replaceShow, the one-call reload, as the frame loop once called it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "show/liveAuthoring.h"
#include "app/shell.h"
#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "music/music.h"
#include "shaders/shaderSources.h"
#include "show/loadedShow.h"
#include "tools/toolMessages.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void frame() {
  runFrame();
  glFinish();
  musicFrameDrawn();
}

struct EditTimes {
  std::vector<double> total, reload, firstFrame;
};

// Appends a comment to `path` (closing it), then runs the frame loop's order
// until a reload has happened; records the time from the close to the end of
// the first frame drawn after it, the reload alone and that frame alone.
void timeEdit(const fs::path& path, const char* comment, EditTimes& times) {
  const int before = reloadCounts().reloads;
  std::ofstream(path, std::ios::app) << comment;
  const auto closed = Clock::now();
  for (int k = 0; k < 100000; ++k) {
    const auto start = Clock::now();
    applyFileChanges();
    const auto reloaded = Clock::now();
    frame();
    if (reloadCounts().reloads != before) {
      const auto end = Clock::now();
      times.total.push_back(milliseconds(end - closed));
      times.reload.push_back(milliseconds(reloaded - start));
      times.firstFrame.push_back(milliseconds(end - reloaded));
      return;
    }
  }
}

// About 10 MB: a small show and 250,000 value nodes, far more than a show
// may hold, so it is refused once it has been read whole.
void writeLargeShow(const std::string& path) {
  std::string text = R"({"brantivoShow": 1, "music": "none.ogg", "endTime": 100, "nodes": [)";
  for (int k = 0; k < 250000; ++k) text += std::string(k ? ",\n" : "") + R"({"type": "ValueNode", "inputs": [0.5]})";
  std::ofstream(path, std::ios::binary) << text << "]}";
}

struct LargeSave {
  double longestFrame = 0;  // ms, file changes taken and a frame drawn
  double untilSaid = 0;     // ms from the save to its fault
  int frames = 0;
};

LargeSave timeLargeSave(const std::string& showFile) {
  const int before = reloadCounts().faults;
  writeLargeShow(showFile);
  const auto saved = Clock::now();
  LargeSave result;
  while (reloadCounts().faults == before) {
    const auto start = Clock::now();
    applyFileChanges();
    frame();
    result.longestFrame = std::max(result.longestFrame, milliseconds(Clock::now() - start));
    ++result.frames;
  }
  result.untilSaid = milliseconds(Clock::now() - saved);
  return result;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void report(const char* what, const EditTimes& t, int programs) {
  std::printf("%-34s %8.1f %8.1f %8.1f %8.1f  %d\n", what, median(t.total),
              *std::min_element(t.total.begin(), t.total.end()), median(t.reload), median(t.firstFrame), programs);
}

}  // namespace

int main(int argc, char** argv) {
  int width = 640, height = 360, edits = 10;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) return 2;
  if (argc > 2) edits = std::max(1, std::atoi(argv[2]));
  fs::current_path(BRANTIVO_SHOW_ROOT);
  const fs::path folder = fs::temp_directory_path() / "brantivo-reload-benchmark";
  fs::remove_all(folder);
  std::string error;
  const std::string showFile = "reload-benchmark.json";  // beside the show's pictures
  if (argc > 3) {
    std::error_code code;
    fs::copy_file(argv[3], showFile, fs::copy_options::overwrite_existing, code);
    if (code) return toolSay("reload benchmark", "cannot copy %s", argv[3]), 1;
  }
  if ((argc <= 3 && !exportShow(showFile, error)) || !exportShaders((folder / "shaders").string(), error) ||
      !chooseShowFile(showFile, error) || !useShaderFolder((folder / "shaders").string(), error)) {
    toolSay("reload benchmark", "%s", error.c_str());
    return 1;
  }
  RunPlan plan;
  plan.headless = true;
  plan.audioNone = true;
  plan.modeWidth = width;
  plan.modeHeight = height;
  plan.watch = true;
  plan.showPath = showFile;
  startPlayer(plan);
  startSteppedMusic(10, 60, false);

  std::vector<double> frames;
  for (int k = 0; k < 32; ++k) {
    const auto start = Clock::now();
    frame();
    if (k >= 22) frames.push_back(milliseconds(Clock::now() - start));
  }
  EditTimes show, stage, library;
  int stagePrograms = 0, libraryPrograms = 0;
  for (int k = 0; k < edits; ++k) {
    timeEdit(showFile, "\n", show);
    timeEdit(folder / "shaders" / "36_ColorGrade.frag.glsl", "// edit\n", stage);
    stagePrograms = reloadCounts().programsRebuilt;
    timeEdit(folder / "shaders" / "lib" / "sky.glsl", "// edit\n", library);
    libraryPrograms = reloadCounts().programsRebuilt;
  }
  std::printf("reload latency at %dx%d, %d edits each, %s, ms (40 ms of it waiting for the file to be quiet)\n", width,
              height, edits, argc > 3 ? argv[3] : "the shipped show");
  std::printf("%-34s %8s %8s %8s %8s  %s\n", "", "median", "min", "reload", "frame", "programs rebuilt");
  std::printf("%-34s %8.1f\n", "a frame without a reload", median(frames));
  report("show file edit -> frame drawn", show, 0);
  const int targetsReused = reloadCounts().targetsReused;
  report("36_ColorGrade.frag.glsl -> frame", stage, stagePrograms);
  report("lib/sky.glsl -> frame", library, libraryPrograms);
  std::printf("render targets the new graph took over from the old one: %d\n", targetsReused);

  const std::string kept = showFile + ".kept";
  fs::copy_file(showFile, kept, fs::copy_options::overwrite_existing);
  const LargeSave large = timeLargeSave(showFile);
  const auto start = Clock::now();
  std::string refused;
  const bool read = replaceShow(showFile, refused);
  const double onTheFrame = milliseconds(Clock::now() - start);
  std::printf("a 10 MB save (refused once read): %d frames drawn in the %.0f ms until its fault\n", large.frames,
              large.untilSaid);
  std::printf("%-34s %8.1f\n", "longest frame, read on the worker", large.longestFrame);
  std::printf("%-34s %8.1f%s\n", "the frame that read it itself", onTheFrame, read ? " (read as good!)" : "");
  fs::rename(kept, showFile);
  fs::remove(showFile);
  fs::remove_all(folder);
  return 0;
}
