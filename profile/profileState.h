// What the recorder keeps, shared by the recording and the report.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "profile/profiler.h"

struct NodeRun {
  int32_t frame;
  int32_t node;
  uint64_t startUs;
  uint64_t cpuUs;
  uint64_t gpuStartUs;  // on the GPU track
  uint64_t gpuUs;       // 0 for nodes that do not draw
};

struct FrameSpan {
  int32_t frame;
  uint64_t startUs;
  uint64_t durationUs;
};

struct Refill {
  uint64_t startUs;
  uint64_t durationUs;
};

struct ProfileState {
  std::chrono::steady_clock::time_point origin;
  GpuTiming method = GpuTiming::FinishBrackets;
  std::string renderer;
  std::vector<std::string> names;  // per node index; empty for a missing node
  std::vector<bool> draws;         // per node index: its GPU time is measured
  std::vector<NodeRun> runs;
  std::vector<FrameSpan> frames;
  std::mutex refillLock;  // the music thread appends refills
  std::vector<Refill> refills;
  // Timer-query mode: queries of the current frame, read at its end.
  std::vector<uint32_t> queries;
  std::vector<size_t> queriedRuns;
  uint64_t gpuCursor = 0;  // where the next GPU span may start on its track
};

ProfileState& profileState();
