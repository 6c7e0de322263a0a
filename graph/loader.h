// Turns the serialized project into the nodes of graph. The format is nothing
// but the read order: four arrays, each read front to back by its own cursor.
#pragma once

#include <cstdint>

#include "graph/node.h"

extern float endTime;  // beats; the frame loop ends when the music reaches it

extern const NodeFactory nodeFactories[nodeTypeCount];

struct ProjectStreams {
  const float* f;    // end time, constants, timeline times and values
  const int16_t* s;  // counts, links, mirrors
  const int32_t* i;  // integer constants, source output indices
  const int8_t* b;   // type codes, slot types, timeline codes, then NUL-terminated strings
};

// Loads any project in the same format. textFontStep runs where the text font
// is made (after the image file names, before the texts); null skips it.
// factories creates the nodes by type code (tests substitute their own).
// Returns how far each cursor advanced.
struct ProjectReadCounts {
  int32_t f, s, i, b;  // b counts bytes up to the strings; strings are counted apart
  int32_t stringBytes;
};
ProjectReadCounts loadProjectFrom(const ProjectStreams& streams, void (*textFontStep)(),
                                  const NodeFactory* factories = nodeFactories);
