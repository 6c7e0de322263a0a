// Reading and checking show files: the shipped show as exported, and a
// generated show of 10,000 nodes (the most a file may hold), each read from
// its file; and building the graph of the large one. Then files of 1, 4 and
// 16 MiB (the most a show file may have), a long node list and a list of
// empty objects, read until the reader refuses them: the time must grow with
// the size, not with its square.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "graph/graph.h"
#include "graph/loader.h"
#include "graph/nodeTraits.h"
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

// In a folder of its own, beside files of its pictures' names, so that no
// picture is missing.
void BM_ReadShippedShowFile(benchmark::State& state) {
  namespace fs = std::filesystem;
  const show::ShowDocument shipped = show::shippedShowDocument();
  const fs::path folder = fs::temp_directory_path() / ("shipped-show-" + std::to_string(getpid()));
  fs::create_directories(folder / "data");
  for (const show::NodeSpec& node : shipped.project.nodes)
    if (nodeTraitsTable[node.typeCode].data == NodeData::file) std::ofstream(folder / node.text);
  const std::string path = (folder / "show.json").string();
  std::ofstream(path, std::ios::binary) << show::writeShowText(shipped);
  readAndCheck(state, path);
  fs::remove_all(folder);
}
BENCHMARK(BM_ReadShippedShowFile)->Unit(benchmark::kMillisecond);

void BM_ReadGeneratedShowOf10000Nodes(benchmark::State& state) {
  static const std::string path = writeTemporary("generated-show", generatedShow(show::maxShowNodes));
  readAndCheck(state, path);
}
BENCHMARK(BM_ReadGeneratedShowOf10000Nodes)->Unit(benchmark::kMillisecond);

// The generated show's nodes (more than a show may hold) up to `bytes`.
std::string longNodeList(std::size_t bytes) {
  std::string text = R"({"brantivoShow": 1, "music": "music.ogg", "endTime": 8, "output": null, "nodes": [)";
  for (int k = 0;; ++k) {
    std::string node = k ? ",\n" : "\n";
    node += "{\"id\": \"n" + std::to_string(k) + "\", \"type\": \"ValueNode\", \"inputs\": [";
    if (k) node += "{\"link\": {\"node\": \"n" + std::to_string((k - 1) / 2) + "\", \"output\": 1}}, ";
    node += "0.25, 1.5, -3], \"outputs\": [\"float\", \"float\", \"float\", \"float\"]}";
    if (text.size() + node.size() + 3 > bytes) break;
    text += node;
  }
  return text + "]}\n";
}

// A node list of nothing but "{}", up to `bytes`.
std::string emptyObjects(std::size_t bytes) {
  std::string text = R"({"brantivoShow": 1, "music": "music.ogg", "endTime": 8, "output": null, "nodes": [{})";
  while (text.size() + 3 + 3 <= bytes) text += ",{}";
  return text + "]}\n";
}

// Reads a file to the end: the 1 MiB node list reads, the others are refused.
void readToTheEnd(benchmark::State& state, const char* name, std::string (*make)(std::size_t)) {
  static std::map<std::string, std::string> paths;
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  const std::string key = name + std::to_string(bytes);
  if (!paths.count(key)) paths[key] = writeTemporary(key, make(bytes));
  const std::string& path = paths[key];
  for (auto _ : state) {
    show::ShowDocument show;
    std::string error;
    benchmark::DoNotOptimize(show::readShowFile(path, show, error));
  }
  const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_ReadLongNodeList(benchmark::State& state) { readToTheEnd(state, "node-list", longNodeList); }
BENCHMARK(BM_ReadLongNodeList)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_ReadListOfEmptyObjects(benchmark::State& state) { readToTheEnd(state, "empty-objects", emptyObjects); }
BENCHMARK(BM_ReadListOfEmptyObjects)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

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
