/*
 * Builds the graph from the embedded show's arrays, making the text font through createTextFont.
 */
#include "show/shippedProject.h"

#include "nodes/text.h"

void loadProject() { loadProjectFrom(shippedProjectStreams(), createTextFont); }
