// The cost of a frame of the shipped show on the machine's GL driver (Mesa's
// llvmpipe on the build machines), and of loading the project.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "benchmarks/glCallCounter.h"
#include "benchmarks/showContext.h"
#include "graph/graph.h"
#include "graph/loader.h"
#include "show/shippedProject.h"
#include "tools/toolMessages.h"

namespace {

// Frames before timing: the driver compiles its shader variants at first use.
constexpr int warmUpFrames = 3;
// A frame takes seconds on a software rasterizer, so a fixed few are timed.
constexpr int timedFrames = 3;

void warmUp() {
  for (int i = 0; i < warmUpFrames; ++i) runShowFrame();
  glFinish();
}

// The graph's work on the CPU: evaluation, the nodes' own work and issuing
// the GL calls. The driver finishes the drawing outside the timed region; the
// CPU time is the benchmark thread's, so the driver's rasterizer threads are
// not in it, but what the driver does on the calling thread is.
void runFrameOnShippedGraph(benchmark::State& state) {
  if (!useShowContext()) return state.SkipWithError("no GL context");
  startShowAt(static_cast<double>(state.range(0)));
  warmUp();
  const GlCallCounts before = glCallCounts();
  for (auto _ : state) {
    runShowFrame();
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  const GlCallCounts after = glCallCounts();
  const double frames = static_cast<double>(state.iterations());
  state.counters["glTableCallsPerFrame"] = static_cast<double>(after.tableCalls - before.tableCalls) / frames;
  state.counters["glDirectCallsPerFrame"] = static_cast<double>(after.directCalls - before.directCalls) / frames;
}
BENCHMARK(runFrameOnShippedGraph)->Arg(10)->Arg(60)->Arg(120)->Iterations(timedFrames)->Unit(benchmark::kMillisecond);

// Whole frames as the player shows them, drawing finished: the wall time is
// what a 1920x810 frame costs.
void showFrameAt1920x810(benchmark::State& state) {
  if (!useShowContext()) return state.SkipWithError("no GL context");
  startShowAt(static_cast<double>(state.range(0)));
  warmUp();
  for (auto _ : state) {
    runShowFrame();
    glFinish();
  }
}
BENCHMARK(showFrameAt1920x810)
    ->Arg(10)
    ->Arg(60)
    ->Arg(120)
    ->Iterations(timedFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Which GL functions one frame calls, written once to stderr.
void glCallsOfOneFrame(benchmark::State& state) {
  if (!useShowContext()) return state.SkipWithError("no GL context");
  startShowAt(60);
  warmUp();
  for (auto _ : state) {
    resetGlCallCounts();
    runShowFrame();
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  const GlCallCounts counts = glCallCounts();
  state.counters["glTableCalls"] = static_cast<double>(counts.tableCalls);
  state.counters["glDirectCalls"] = static_cast<double>(counts.directCalls);
  toolSay(nullptr, "GL calls of the last frame at beat 60 and after:");
  printGlCallBreakdown();
}
BENCHMARK(glCallsOfOneFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void loadShippedProject(benchmark::State& state) {
  // The show's graph, if one is open, stays untouched.
  NodeGraph* show = graph;
  for (auto _ : state) {
    createGraph();
    loadProjectFrom(shippedProjectStreams(), nullptr);
    destroyGraph();
  }
  graph = show;
}
BENCHMARK(loadShippedProject);

}  // namespace
