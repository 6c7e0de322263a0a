// The embedded show, serialized by the build from show/shippedShow.cpp.
#pragma once

#include <cstddef>

#include "graph/loader.h"

struct ShippedProjectSizes {
  std::size_t f, s, i, b, stringBytes;  // elements of each array; b excludes the strings
};

ProjectStreams shippedProjectStreams();

// Loads the show chosen (the embedded one unless useProject chose another)
// into the empty graph; creates the text font on the way.
void loadProject();
// Makes loadProject load these arrays (a show file's), which must outlive every load.
void useProject(const ProjectStreams& streams);
// The arrays loadProject loads.
ProjectStreams chosenProjectStreams();
extern const ShippedProjectSizes shippedProjectSizes;
