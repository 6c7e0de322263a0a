// The --profile recorder: for every frame, which nodes ran, how long each
// took on the main thread and, for the nodes that draw (pass, screen pass,
// pyramid, feedback and scopes), how long their drawing took on the GPU; and
// when the music thread refilled its buffers. At the end it writes a Chrome
// trace-event file (Perfetto, chrome://tracing) and prints a table by cost.
//
// Nothing here runs unless `profiling` is set: callers test the flag and
// make no other call, so a run without --profile makes no query object and
// reads no clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Node;

// Set by startProfiling, before the music thread starts; never cleared.
extern bool profiling;

// How the GPU time of a drawing node is measured.
enum class GpuTiming {
  TimerQueries,   // GL_TIME_ELAPSED queries around the node's calls
  FinishBrackets  // glFinish before and after the node: for renderers whose timers miss their threads
};

// Chooses the GPU timing method for the current context from its renderer
// string: Mesa's CPU renderers (llvmpipe, softpipe) get glFinish brackets.
GpuTiming gpuTimingFor(const char* renderer);

// Starts recording, afresh, for the graph that is loaded now; needs a current context.
void startProfiling();

// Bracket one frame of the graph; runFrame calls them.
void profileFrameBegin(int32_t frame);
void profileFrameEnd();

// Runs the node's own work, timed.
void profiledEvaluate(int32_t index, Node& node);

// One refill of the playback ring; safe to call from the music thread.
uint64_t profileNow();  // microseconds since startProfiling
void profileRefill(uint64_t startUs, uint64_t endUs);

// The recorded nodes of a frame, for tests: true when node index ran in frame.
bool profileNodeRan(int32_t frame, int32_t index);
// Frames recorded so far.
int32_t profiledFrameCount();

// Start-up, timed from the process's start whether or not --profile is
// given (a handful of clock reads, none per frame): each phase is marked as
// it ends, and the pauses that the loading screen and the music start make
// on purpose are added up apart, so the report can tell work from waiting.
void markStartupPhase(const char* name);
void addStartupPause(std::chrono::steady_clock::duration pause);
// The phases and their durations, on one line each.
void printStartupPhases(std::FILE* out);

// What one node cost over the recorded frames, for comparisons.
struct NodeCost {
  std::string name;
  double runsPerFrame;
  double cpuMs;  // mean per run
  double gpuMs;  // mean per run; 0 for nodes that do not draw
  bool draws;
};
// Every node that ran, most expensive first, and the mean frame in ms.
std::vector<NodeCost> profileNodeCosts();
double profileMeanFrameMs();

// Writes the trace file; false with a one-line reason.
bool writeProfile(const std::string& path, std::string& error);
// The table: per node, runs per frame, mean and worst CPU and GPU time and
// share of the frame, most expensive first.
void printProfileTable(std::FILE* out);
