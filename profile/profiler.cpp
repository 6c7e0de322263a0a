/*
 * Records, while profiling is on, every frame's span and every node run's main-thread time and,
 * for drawing nodes, GPU time, into the one ProfileState that profileState() hands out.
 * startProfiling resets that state, names the nodes, picks the GPU timing method from the renderer
 * and installs the evaluation observer and the refill callback. After that, evaluation calls
 * profileFrameBegin, then profiledEvaluate for each node, then profileFrameEnd. In timer-query
 * mode, the queries a frame issues are read back at its end. Start-up phases are timed apart, from
 * a static process-start time, whether or not profiling is on.
 */
#include "profile/profiler.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "graph/graph.h"
#include "music/playback.h"
#include "profile/profileState.h"

bool profiling = false;

namespace {

ProfileState state;

// Static initialisation runs before main: the nearest portable stand-in for
// the process's start.
const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

struct StartupPhase {
  const char* name;
  std::chrono::steady_clock::time_point end;
  std::chrono::steady_clock::duration pauses;  // deliberate waits within the phase
};
// A fixed table: markStartupPhase ignores marks past the sixteenth. Pauses added between two marks
// are charged to the later phase.
constexpr int maxStartupPhases = 16;
StartupPhase startupPhases[maxStartupPhases];
int startupPhaseCount = 0;
std::chrono::steady_clock::duration pendingPauses{};

// Puts a time taken on the music thread on the same microsecond scale as profileNow.
uint64_t microsecondsSinceStart(std::chrono::steady_clock::time_point t) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(t - state.origin).count());
}

// How the profiler sees every frame and node run of the evaluation.
class ProfileObserver final : public EvaluationObserver {
 public:
  void frameBegin(int32_t frame) override { profileFrameBegin(frame); }
  void frameEnd() override { profileFrameEnd(); }
  void evaluate(int32_t index, Node& node) override { profiledEvaluate(index, node); }
};
ProfileObserver observer;

double milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// "5 PassNode (program 44)": the index, the class and, for drawing nodes, the program.
std::string nodeName(int32_t index, Node& node) {
  int status = 0;
  // When demangling fails (status not 0), the raw typeid name is used instead, and freeing the
  // null result does nothing.
  char* demangled = abi::__cxa_demangle(typeid(node).name(), nullptr, nullptr, &status);
  std::string name = std::to_string(index) + " " + (status == 0 ? demangled : typeid(node).name());
  std::free(demangled);
  if (auto* drawing = dynamic_cast<ProgramNode*>(&node))
    name += " (program " + std::to_string(drawing->programIndex()) + ")";
  return name;
}

// Query objects are reused from frame to frame: the k-th queried draw of a frame takes queries[k].
// A new object is made only when a frame queries more draws than any frame before it. For example,
// a frame with 3 draws and then one with 5 leave 5 objects.
uint32_t nextQuery() {
  const size_t used = state.queriedRuns.size();
  if (used == state.queries.size()) {
    uint32_t query = 0;
    glGenQueries(1, &query);
    state.queries.push_back(query);
  }
  return state.queries[used];
}

// Timer queries measure only the GPU's share, so the GPU track lays the
// spans out in submission order, none before its node was issued.
void readTimerQueries() {
  for (size_t k = 0; k < state.queriedRuns.size(); ++k) {
    GLuint64 nanoseconds = 0;
    // GL_QUERY_RESULT waits until the GPU has the result, so this stalls at the end of the frame.
    glGetQueryObjectui64v(state.queries[k], GL_QUERY_RESULT, &nanoseconds);
    NodeRun& run = state.runs[state.queriedRuns[k]];
    run.gpuUs = nanoseconds / 1000;
    // Worked example: a run issued at 100 µs while the cursor is at 150, with 30000 ns measured,
    // gets a start of 150 and a length of 30, and moves the cursor to 180.
    run.gpuStartUs = std::max(run.startUs, state.gpuCursor);
    state.gpuCursor = run.gpuStartUs + run.gpuUs;
  }
  state.queriedRuns.clear();
}

}  // namespace

ProfileState& profileState() { return state; }

GpuTiming gpuTimingFor(const char* renderer) {
  // A null renderer string falls through to timer queries.
  if (renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe")))
    return GpuTiming::FinishBrackets;
  return GpuTiming::TimerQueries;
}

uint64_t profileNow() {
  const auto elapsed = std::chrono::steady_clock::now() - state.origin;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

void startProfiling() {
  state.origin = std::chrono::steady_clock::now();
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  state.renderer = renderer ? renderer : "unknown";
  state.method = gpuTimingFor(renderer);
  // names and draws are sized for the nodes present now. A node index at or past that size counts
  // as non-drawing (see profiledEvaluate).
  const int32_t count = graph->nodes.size();
  state.names.assign(count, std::string());
  state.draws.assign(count, false);
  state.runs.clear();
  state.frames.clear();
  state.queriedRuns.clear();
  state.gpuCursor = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (Node* node = graph->nodes[i]) {
      state.names[i] = nodeName(i, *node);
      state.draws[i] = dynamic_cast<ProgramNode*>(node) != nullptr;
    }
  }
  profiling = true;
  // The flag is set before the observer is installed, so the first observed frame already records.
  setEvaluationObserver(&observer);
  setRefillObserver([](std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
    profileRefill(microsecondsSinceStart(start), microsecondsSinceStart(end));
  });
}

// The duration stays 0 until profileFrameEnd fills it in.
void profileFrameBegin(int32_t frame) { state.frames.push_back({frame, profileNow(), 0}); }

void profileFrameEnd() {
  if (state.method == GpuTiming::TimerQueries) readTimerQueries();
  // Needs a matching profileFrameBegin first: frames must not be empty here.
  FrameSpan& span = state.frames.back();
  span.durationUs = profileNow() - span.startUs;
}

// With glFinish brackets the node starts on an idle GPU, so the time to the
// second glFinish is its drawing, issuing included.
void profiledEvaluate(int32_t index, Node& node) {
  const bool draws = index < static_cast<int32_t>(state.draws.size()) && state.draws[index];
  const bool finish = draws && state.method == GpuTiming::FinishBrackets;
  const bool query = draws && state.method == GpuTiming::TimerQueries;
  if (finish) glFinish();
  // A run made outside any frame is recorded under frame -1.
  NodeRun run{state.frames.empty() ? -1 : state.frames.back().frame, index, profileNow(), 0, 0, 0};
  if (query) glBeginQuery(GL_TIME_ELAPSED, nextQuery());
  node.evaluate();
  if (query) glEndQuery(GL_TIME_ELAPSED);
  run.cpuUs = profileNow() - run.startUs;
  if (finish) {
    glFinish();
    run.gpuStartUs = run.startUs;
    run.gpuUs = profileNow() - run.startUs;
  }
  // The run's index is taken before the push, so it names this run once it is appended.
  if (query) state.queriedRuns.push_back(state.runs.size());
  state.runs.push_back(run);
}

void profileRefill(uint64_t startUs, uint64_t endUs) {
  std::lock_guard<std::mutex> lock(state.refillLock);
  state.refills.push_back({startUs, endUs - startUs});
}

bool profileNodeRan(int32_t frame, int32_t index) {
  // A linear scan over every recorded run.
  return std::any_of(state.runs.begin(), state.runs.end(),
                     [&](const NodeRun& run) { return run.frame == frame && run.node == index; });
}

int32_t profiledFrameCount() { return static_cast<int32_t>(state.frames.size()); }

void markStartupPhase(const char* name) {
  if (startupPhaseCount == maxStartupPhases) return;
  startupPhases[startupPhaseCount++] = {name, std::chrono::steady_clock::now(), pendingPauses};
  pendingPauses = {};
}

void addStartupPause(std::chrono::steady_clock::duration pause) { pendingPauses += pause; }

void printStartupPhases(std::FILE* out) {
  if (startupPhaseCount == 0) return;
  std::chrono::steady_clock::duration pauses{};
  for (int k = 0; k < startupPhaseCount; ++k) pauses += startupPhases[k].pauses;
  // Each phase's time runs from the end of the one before it, and the first from process start.
  // For example, marks at 40 ms and 100 ms print 40.0 and 60.0, with a total of 100.
  const auto total = startupPhases[startupPhaseCount - 1].end - processStart;
  std::fprintf(out, "start-up: %.0f ms from process start to '%s', of which %.0f ms deliberate pauses\n",
               milliseconds(total), startupPhases[startupPhaseCount - 1].name, milliseconds(pauses));
  auto begin = processStart;
  for (int k = 0; k < startupPhaseCount; ++k) {
    const StartupPhase& phase = startupPhases[k];
    std::fprintf(out, "  %-28s %9.1f ms", phase.name, milliseconds(phase.end - begin));
    if (phase.pauses.count() > 0) std::fprintf(out, "  (pauses %.1f ms)", milliseconds(phase.pauses));
    std::fprintf(out, "\n");
    begin = phase.end;
  }
}
