// The profile's two readings: a trace-event file for a timeline viewer and a
// table on stderr.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/outputFile.h"
#include "profile/profileState.h"

namespace {

// These become the trace's tid values; writeMetadata names tids 1 to 3 in this order.
constexpr int mainTrack = 1, gpuTrack = 2, musicTrack = 3;

const char* methodText(GpuTiming method) {
  return method == GpuTiming::TimerQueries ? "GL timer queries" : "glFinish before and after each drawing node";
}

// Names come from class names and the driver's renderer string; quotes,
// backslashes and control characters are kept out of the JSON strings.
std::string jsonSafe(const std::string& text) {
  std::string safe;
  for (char c : text)
    if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) safe += c;
  return safe;
}

// printf into the trace being built: it is written in one piece at the end.
void append(std::string& out, const char* format, ...) BRANTIVO_PRINTF(2, 3);
// Formats first into a 512-byte stack buffer. vsnprintf returns the full length it needed, so a
// longer line is formatted a second time into a string of exactly that length plus one. For
// example, a 600-character line returns 600 and is redone in a 601-byte buffer.
void append(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char line[512];
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return;
  if (static_cast<size_t>(length) < sizeof line) {
    out.append(line, static_cast<size_t>(length));
    return;
  }
  std::string longer(static_cast<size_t>(length) + 1, '\0');
  // The first vsnprintf consumed the arguments, so the list has to be started again before the
  // second pass.
  va_start(args, format);
  std::vsnprintf(longer.data(), longer.size(), format, args);
  va_end(args);
  out.append(longer.data(), static_cast<size_t>(length));
}

void writeMetadata(std::string& f) {
  append(f, "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":1,\"tid\":%d,\"args\":{\"name\":\"brantivo\"}},\n",
         mainTrack);
  const char* tracks[] = {"main thread: nodes", "GPU: drawing nodes", "music thread: refills"};
  for (int t = 0; t < 3; ++t)
    append(f, "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":%d,\"args\":{\"name\":\"%s\"}},\n", t + 1,
           tracks[t]);
}

// One complete ("X") event, with its start and duration in microseconds and its frame number as an
// argument.
void writeSpan(std::string& f, const char* name, int track, uint64_t start, uint64_t duration, int32_t frame) {
  append(f, "{\"name\":\"%s\",\"ph\":\"X\",\"pid\":1,\"tid\":%d,\"ts\":%llu,\"dur\":%llu,\"args\":{\"frame\":%d}},\n",
         jsonSafe(name).c_str(), track, static_cast<unsigned long long>(start),
         static_cast<unsigned long long>(duration), frame);
}

struct NodeTotals {
  int32_t node = 0;
  int32_t runs = 0;
  uint64_t cpuSum = 0, cpuWorst = 0, gpuSum = 0, gpuWorst = 0;
  // A node ranks by its larger total, CPU or GPU, not by their sum.
  uint64_t cost() const { return std::max(cpuSum, gpuSum); }
};

// Sums the runs per node index and skips runs whose index is out of range. Nodes that never ran
// are then dropped, so every total has at least one run and the later divisions by runs cannot
// divide by zero. The sort is stable, so nodes of equal cost keep their index order. For example,
// a node with 300 µs CPU and 500 µs GPU (cost 500) ranks above one with 400 µs CPU and no GPU
// time.
std::vector<NodeTotals> totalsByCost(const ProfileState& s) {
  std::vector<NodeTotals> totals(s.names.size());
  for (size_t i = 0; i < totals.size(); ++i) totals[i].node = static_cast<int32_t>(i);
  for (const NodeRun& run : s.runs) {
    if (run.node < 0 || run.node >= static_cast<int32_t>(totals.size())) continue;
    NodeTotals& t = totals[run.node];
    t.runs += 1;
    t.cpuSum += run.cpuUs;
    t.cpuWorst = std::max(t.cpuWorst, run.cpuUs);
    t.gpuSum += run.gpuUs;
    t.gpuWorst = std::max(t.gpuWorst, run.gpuUs);
  }
  std::erase_if(totals, [](const NodeTotals& t) { return t.runs == 0; });
  std::stable_sort(totals.begin(), totals.end(),
                   [](const NodeTotals& a, const NodeTotals& b) { return a.cost() > b.cost(); });
  return totals;
}

}  // namespace

// Builds the whole trace in memory and writes it with one call. Frames and node runs go on the
// main track. Only drawing nodes also get a GPU span, and refills go on the music track with frame
// -1.
bool writeProfile(const std::string& path, std::string& error) {
  ProfileState& s = profileState();
  std::string f;
  append(f,
         "{\"displayTimeUnit\":\"ms\",\n\"otherData\":{\"gpuTiming\":\"%s\",\"renderer\":\"%s\"},\n"
         "\"traceEvents\":[\n",
         methodText(s.method), jsonSafe(s.renderer).c_str());
  writeMetadata(f);
  for (const FrameSpan& frame : s.frames) {
    const std::string name = "frame " + std::to_string(frame.frame);
    writeSpan(f, name.c_str(), mainTrack, frame.startUs, frame.durationUs, frame.frame);
  }
  for (const NodeRun& run : s.runs) {
    const char* name = s.names[run.node].c_str();
    writeSpan(f, name, mainTrack, run.startUs, run.cpuUs, run.frame);
    if (s.draws[run.node]) writeSpan(f, name, gpuTrack, run.gpuStartUs, run.gpuUs, run.frame);
  }
  {
    // The refills are guarded by refillLock, so the lock is held while they are copied into the
    // trace.
    std::lock_guard<std::mutex> lock(s.refillLock);
    for (const Refill& refill : s.refills) writeSpan(f, "refill", musicTrack, refill.startUs, refill.durationUs, -1);
  }
  // The metadata above ends every line with a comma; this closes the list validly.
  append(f, "{\"name\":\"end\",\"ph\":\"i\",\"s\":\"g\",\"pid\":1,\"tid\":%d,\"ts\":%llu}\n]}\n", mainTrack,
         static_cast<unsigned long long>(profileNow()));
  std::string reason;
  if (!platform::writeWholeFile(path, f.data(), f.size(), reason)) {
    error = "cannot write the profile '" + path + "': " + reason;
    return false;
  }
  return true;
}

void printProfileTable(std::FILE* out) {
  const ProfileState& s = profileState();
  uint64_t frameSum = 0;
  for (const FrameSpan& frame : s.frames) frameSum += frame.durationUs;
  // With no frames the divisor is 1, so the mean prints as 0 and is not a division by zero.
  const double frames = s.frames.empty() ? 1.0 : static_cast<double>(s.frames.size());
  std::fprintf(out, "profile: %zu frames, mean frame %.2f ms; GPU time by %s (%s)\n", s.frames.size(),
               static_cast<double>(frameSum) / frames / 1000.0, methodText(s.method), s.renderer.c_str());
  std::fprintf(out, "%-36s %9s %10s %10s %10s %10s %7s\n", "node", "runs/fr", "cpu mean", "cpu worst", "gpu mean",
               "gpu worst", "share");
  for (const NodeTotals& t : totalsByCost(s)) {
    const double runs = static_cast<double>(t.runs);
    // Share is the node's cost over the summed frame time. For example, a cost of 2000 µs over
    // frames summing 10000 µs gives 20.0%.
    const double share = frameSum ? 100.0 * static_cast<double>(t.cost()) / static_cast<double>(frameSum) : 0.0;
    std::fprintf(out, "%-36s %9.2f %8.3fms %8.3fms", s.names[t.node].c_str(), runs / frames,
                 static_cast<double>(t.cpuSum) / runs / 1000.0, static_cast<double>(t.cpuWorst) / 1000.0);
    // A node that does not draw has no GPU time, so it shows dashes padded to the column width.
    if (s.draws[t.node])
      std::fprintf(out, " %8.3fms %8.3fms", static_cast<double>(t.gpuSum) / runs / 1000.0,
                   static_cast<double>(t.gpuWorst) / 1000.0);
    else
      std::fprintf(out, " %10s %10s", "-", "-");
    std::fprintf(out, " %6.1f%%\n", share);
  }
}

// Gives the same order and per-run means as the table, in milliseconds, without printing anything.
std::vector<NodeCost> profileNodeCosts() {
  const ProfileState& s = profileState();
  const double frames = s.frames.empty() ? 1.0 : static_cast<double>(s.frames.size());
  std::vector<NodeCost> costs;
  for (const NodeTotals& t : totalsByCost(s)) {
    const double runs = static_cast<double>(t.runs);
    costs.push_back({s.names[t.node], runs / frames, static_cast<double>(t.cpuSum) / runs / 1000.0,
                     static_cast<double>(t.gpuSum) / runs / 1000.0, s.draws[t.node]});
  }
  return costs;
}

// Returns 0 when there are no frames. For example, 3 frames summing 50000 µs give 16.67 ms.
double profileMeanFrameMs() {
  const ProfileState& s = profileState();
  if (s.frames.empty()) return 0;
  uint64_t sum = 0;
  for (const FrameSpan& frame : s.frames) sum += frame.durationUs;
  return static_cast<double>(sum) / static_cast<double>(s.frames.size()) / 1000.0;
}
