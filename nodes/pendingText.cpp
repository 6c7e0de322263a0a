// Text is not drawn yet: no font is made and text nodes draw nothing.
#include "nodes/nodeTypes.h"
#include "nodes/text.h"

void TextNode::evaluate() {}

void createTextFont() {}
