// The embedded show, serialized by the build from show/shippedShow.cpp.
#pragma once

#include <cstddef>

#include "graph/loader.h"

struct ShippedProjectSizes {
  std::size_t f, s, i, b, stringBytes;  // elements of each array; b excludes the strings
};

ProjectStreams shippedProjectStreams();
extern const ShippedProjectSizes shippedProjectSizes;
