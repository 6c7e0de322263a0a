// The one node graph of the process: the node list. The programs' uniform
// locations belong to the programs (programs/), so a graph built again (a
// reload, a storyboard tile) needs nothing from them.
#pragma once

#include <cstdint>

#include "graph/dynArray.h"
#include "graph/node.h"

struct NodeGraph {
  DynArray<Node*> nodes;
};

extern NodeGraph* graph;

// Creates the empty graph and stores it in graph.
void createGraph();

// Releases the graph and its nodes: a live reload and every storyboard tile
// replace the graph this way, and tools and tests that load several graphs do.
void destroyGraph();
