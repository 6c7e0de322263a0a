// The check of a show without playing it: the show file, its pictures, its
// music's header and its programs, each fault one line.
#pragma once

struct RunPlan;

// Reads the plan's show (the embedded one without --show), decodes its
// pictures, looks at its music and builds its programs of its own (and the
// built-in ones it uses, from a --shaders folder) in an offscreen context.
// Every fault found goes to stderr, one line each, up to maxCheckFaults; a
// line on stdout sums the show up. 0 when there is none, 1 otherwise.
int checkShowRun(const RunPlan& plan);

constexpr int maxCheckFaults = 50;
