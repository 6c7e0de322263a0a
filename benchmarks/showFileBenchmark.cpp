// Reading and checking show files: the shipped show as exported, and a
// generated show of 10,000 nodes (the most a file may hold), each read from
// its file; and building the graph of the large one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "graph/graph.h"
#include "graph/loader.h"
#include "show/showFile.h"

namespace {

std::string writeTemporary(const std::string& name, const std::string& text) {
  const std::string path =
      (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".json")).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Value nodes in a binary tree of links (node k reads node (k - 1) / 2), each
// with three constants and four outputs, so that links are checked at every
// node and the link depth stays near 14.
std::string generatedShow(int nodes) {
  std::string text = R"({"brantivoShow": 1, "music": "music.ogg", "endTime": 8, "output": "n0", "nodes": [)";
  for (int k = 0; k < nodes; ++k) {
    text += k ? ",\n" : "\n";
    text += "{\"id\": \"n" + std::to_string(k) + "\", \"type\": \"ValueNode\", \"inputs\": [";
    if (k) text += "{\"link\": {\"node\": \"n" + std::to_string((k - 1) / 2) + "\", \"output\": 1}}, ";
    text += "0.25, 1.5, -3], \"outputs\": [\"float\", \"float\", \"float\", \"float\"]}";
  }
  return text + "]}\n";
}

void readAndCheck(benchmark::State& state, const std::string& path) {
  show::ShowDocument show;
  std::string error;
  for (auto _ : state) {
    if (!show::readShowFile(path, show, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(show.project.nodes.data());
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.counters["nodes"] = static_cast<double>(show.project.nodes.size());
}

void BM_ReadShippedShowFile(benchmark::State& state) {
  static const std::string path = writeTemporary("shipped-show", show::writeShowText(show::shippedShowDocument()));
  readAndCheck(state, path);
}
BENCHMARK(BM_ReadShippedShowFile)->Unit(benchmark::kMillisecond);

void BM_ReadGeneratedShowOf10000Nodes(benchmark::State& state) {
  static const std::string path = writeTemporary("generated-show", generatedShow(show::maxShowNodes));
  readAndCheck(state, path);
}
BENCHMARK(BM_ReadGeneratedShowOf10000Nodes)->Unit(benchmark::kMillisecond);

void BM_BuildGraphOf10000Nodes(benchmark::State& state) {
  show::ShowDocument show;
  std::string error;
  if (!show::parseShowText(generatedShow(show::maxShowNodes), "generated.json", show, error))
    return state.SkipWithError(error.c_str());
  const show::SerializedProject arrays = show::serialize(show.project);
  for (auto _ : state) {
    createGraph();
    loadProjectFrom({arrays.f.data(), arrays.s.data(), arrays.i.data(), arrays.b.data()}, nullptr);
    destroyGraph();
  }
}
BENCHMARK(BM_BuildGraphOf10000Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
