// A show's node graph as a Graphviz DOT file: a box for each node, labelled
// with its id, its type and the program it runs, and an arrow for each link
// from the node read to the node that reads it, labelled with the output and
// the input it joins. `dot -Tpng` draws it. In the file a node is "n" and its
// index: an id escaped for DOT could meet another (two malformed bytes both
// become U+FFFD), and two nodes under one name would be drawn as one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "show/showFile.h"

namespace show {

// The name an edge gives input `input` of node `node`.
std::string inputLabel(const ShowDocument& show, int32_t node, int32_t input);

// Text from outside as it may stand inside a DOT string: quotes and
// backslashes escaped, control characters as \xHH, a character above ASCII
// as an HTML character entity (those past U+FFFF excepted, which stay as
// their own UTF-8) and a byte that starts no well-formed UTF-8 sequence as
// U+FFFD, so that Graphviz reads back every name as it was and no byte of a
// name can make the file malformed.
std::string dotEscaped(std::string_view text);

// The DOT text of the show's graph. Links below -1 (the window's
// framebuffer, fed through a link to no node) are not arrows.
std::string writeGraphText(const ShowDocument& show);

}  // namespace show
