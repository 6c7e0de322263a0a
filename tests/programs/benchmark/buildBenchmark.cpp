// Start-up cost of the program library on the machine's GL. Run by hand; set
// MESA_SHADER_CACHE_DISABLE=true for cold compiles:
//   ./tests/programs_benchmark
#include <benchmark/benchmark.h>

#include "app/loadingScreen.h"
#include "programs/programTable.h"
#include "tests/support/headlessGl.h"

namespace {

// What the player does at start-up, loading-screen pictures and their pauses included.
void buildAllProgramsWithLoadingScreen(benchmark::State& state) {
  if (!useHeadlessGl(480, 202)) return state.SkipWithError("no GL");
  for (auto _ : state) {
    buildAllPrograms(showLoadingProgress);
    glFinish();
  }
}
BENCHMARK(buildAllProgramsWithLoadingScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

// Compiling and linking alone, every program in table order.
void compileAndLinkEveryProgram(benchmark::State& state) {
  if (!useHeadlessGl(480, 202)) return state.SkipWithError("no GL");
  for (auto _ : state) {
    uint32_t cursor = 0;
    for (int32_t p = 0; p < programCount; ++p) {
      buildProgram(p, cursor);
      refreshUniformLocations(p);
    }
    glFinish();
  }
}
BENCHMARK(compileAndLinkEveryProgram)->Iterations(3)->Unit(benchmark::kMillisecond);

// Reading the active uniforms of every program again: what each rebuild of
// the graph (a live reload, every storyboard tile) paid while the graph held
// the locations, and pays no more.
void refreshEveryProgramsLocations(benchmark::State& state) {
  if (!useHeadlessGl(480, 202)) return state.SkipWithError("no GL");
  buildAllPrograms();
  for (auto _ : state)
    for (int32_t p = 0; p < programCount; ++p) refreshUniformLocations(p);
}
BENCHMARK(refreshEveryProgramsLocations)->Unit(benchmark::kMillisecond);

// The programs that dominate: the two scene programs, the scopes and a small post pass.
void compileAndLinkOneProgram(benchmark::State& state) {
  if (!useHeadlessGl(480, 202)) return state.SkipWithError("no GL");
  const auto program = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    uint32_t cursor = firstStage(program);
    buildProgram(program, cursor);
    glFinish();
  }
}
BENCHMARK(compileAndLinkOneProgram)->Arg(0)->Arg(35)->Arg(44)->Arg(46)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
