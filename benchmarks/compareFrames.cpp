// Side-by-side comparison of the shipped show's frame with a baseline of
// figures kept in benchmarks/frameBaseline.txt: per drawing node (its GPU
// time) and for the whole frame, the mean over the check beats at 1920x810,
// the baseline's figure and the ratio.
//
//   ./build/benchmarks/brantivo_compare                 compare with the committed baseline
//   ./build/benchmarks/brantivo_compare --write FILE    measure and write a new baseline
//
// A frame is timed with glFinish around every drawing node (the profiler's
// method on Mesa's CPU renderer), so the per-node figures add up to the frame.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "benchmarks/showContext.h"
#include "profile/profiler.h"
#include "tools/toolMessages.h"

namespace {

constexpr double checkBeats[] = {10, 35, 60, 100, 120};
constexpr int warmUpFrames = 1;  // the driver compiles its shader variants at first use
constexpr int timedFrames = 2;

using Figures = std::map<std::string, double>;  // name -> milliseconds
const char* const frameName = "whole frame";

// Warms up at every beat unrecorded (so every shader variant is compiled),
// then records the timed frames of every beat.
Figures measure() {
  for (double beat : checkBeats) {
    startShowAt(beat);
    for (int i = 0; i < warmUpFrames; ++i) runShowFrame();
  }
  startProfiling();
  for (double beat : checkBeats) {
    startShowAt(beat);
    for (int i = 0; i < timedFrames; ++i) runShowFrame();
  }
  Figures figures;
  figures[frameName] = profileMeanFrameMs();
  for (const NodeCost& cost : profileNodeCosts())
    if (cost.draws) figures[cost.name] = cost.gpuMs * cost.runsPerFrame;
  return figures;
}

// Lines "milliseconds name"; '#' starts a comment line.
bool readBaseline(const char* path, Figures& figures) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double ms = 0;
    std::string name;
    if (fields >> ms && std::getline(fields >> std::ws, name)) figures[name] = ms;
  }
  return true;
}

bool writeBaseline(const char* path, const Figures& figures) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) return false;
  std::fprintf(f,
               "# Shipped show at 1920x810: mean ms per frame over beats 10, 35, 60, 100, 120\n"
               "# (the frame, and the GPU time of each drawing node, timed with glFinish brackets).\n"
               "# Machine: describe it here when updating the file deliberately.\n");
  for (const auto& [name, ms] : figures) std::fprintf(f, "%.1f %s\n", ms, name.c_str());
  return std::fclose(f) == 0;
}

void printComparison(const Figures& now, const Figures& baseline) {
  std::printf("%-34s %12s %12s %8s\n", "pass", "now ms", "baseline ms", "ratio");
  for (const auto& [name, ms] : now) {
    const auto old = baseline.find(name);
    if (old == baseline.end() || old->second <= 0)
      std::printf("%-34s %12.1f %12s %8s\n", name.c_str(), ms, "-", "-");
    else
      std::printf("%-34s %12.1f %12.1f %8.3f\n", name.c_str(), ms, old->second, ms / old->second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* writePath = argc == 3 && std::strcmp(argv[1], "--write") == 0 ? argv[2] : nullptr;
  if (argc != 1 && !writePath) {
    toolSay("usage", "brantivo_compare [--write FILE]");
    return 2;
  }
  if (!useShowContext()) return 1;
  const Figures now = measure();
  if (writePath) {
    if (!writeBaseline(writePath, now)) {
      toolSay("brantivo_compare", "cannot write '%s'", writePath);
      return 1;
    }
    return 0;
  }
  Figures baseline;
  if (!readBaseline(BRANTIVO_FRAME_BASELINE, baseline))
    toolSay("brantivo_compare", "no baseline at '%s'; showing today's figures only", BRANTIVO_FRAME_BASELINE);
  printComparison(now, baseline);
  return 0;
}
