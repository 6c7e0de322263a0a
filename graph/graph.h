// The one node graph of the process: the per-program uniform location lists
// and the node list.
#pragma once

#include <cstdint>

#include "graph/dynArray.h"
#include "graph/node.h"

// Locations of one program's active uniforms, each above 0, in GL's order.
using UniformLocationList = DynArray<int32_t>;

struct NodeGraph {
  DynArray<UniformLocationList*> uniformLocations;  // indexed by program index
  DynArray<Node*> nodes;
};

extern NodeGraph* graph;

// Creates the empty graph and stores it in graph.
void createGraph();

// Releases the graph and its nodes. The player never does (everything lives
// until the process ends); tools and tests that load several graphs do.
void destroyGraph();
