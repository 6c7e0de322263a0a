#include "show/shippedProject.h"

#include "nodes/text.h"

namespace {
ProjectStreams chosenStreams{};
}  // namespace

void useProject(const ProjectStreams& streams) { chosenStreams = streams; }

ProjectStreams chosenProjectStreams() { return chosenStreams.f ? chosenStreams : shippedProjectStreams(); }

void loadProject() { loadProjectFrom(chosenProjectStreams(), createTextFont); }
