// CPU cost of driving the shipped graph: the evaluation and each node's own
// CPU work, without a GL context (node types that draw find no programs).
#include <benchmark/benchmark.h>

#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/loader.h"
#include "show/shippedProject.h"

namespace {

void runFrameOnShippedGraph(benchmark::State& state) {
  createGraph();
  loadProjectFrom(shippedProjectStreams(), nullptr);
  runFrame();
  for (auto _ : state) runFrame();
  destroyGraph();
}
BENCHMARK(runFrameOnShippedGraph);

void loadShippedProject(benchmark::State& state) {
  for (auto _ : state) {
    createGraph();
    loadProjectFrom(shippedProjectStreams(), nullptr);
    destroyGraph();
  }
}
BENCHMARK(loadShippedProject);

}  // namespace
