/*
 * Creates the single graph in a zero-filled heap block with placement new, and destroys its nodes,
 * then the graph, by hand.
 */
#include "graph/graph.h"

#include <cstdlib>
#include <new>

#include "graph/heap.h"

NodeGraph* graph = nullptr;

void createGraph() { graph = new (allocateZeroed(1, sizeof(NodeGraph), "the node graph")) NodeGraph(); }

void destroyGraph() {
  if (!graph) return;
  for (int32_t i = 0; i < graph->nodes.size(); ++i) delete graph->nodes[i];
  graph->~NodeGraph();
  std::free(graph);
  graph = nullptr;
}
