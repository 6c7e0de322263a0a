#include "graph/graph.h"

#include <cstdlib>
#include <new>

NodeGraph* graph = nullptr;

void createGraph() {
  void* block = std::calloc(1, sizeof(NodeGraph));
  graph = block ? new (block) NodeGraph() : nullptr;
}

void destroyGraph() {
  if (!graph) return;
  for (int32_t i = 0; i < graph->nodes.size(); ++i) delete graph->nodes[i];
  for (int32_t i = 0; i < graph->uniformLocations.size(); ++i) {
    UniformLocationList* list = graph->uniformLocations[i];
    if (list) {
      list->~UniformLocationList();
      std::free(list);
    }
  }
  graph->~NodeGraph();
  std::free(graph);
  graph = nullptr;
}
