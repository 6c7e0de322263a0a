// Soak run, by hand (scripts/soak.sh): the shipped show played headless for
// many frames, as the player's headless run plays it (same start-up, the
// music on the offline device, runFrame, swap, the clock's step), looping
// the show from beat 0 each time it reaches its end. Reports GL errors (read
// after every frame), resident memory and frame times as it goes, and at the
// end the drift of the frame time between the first and the last whole pass
// (the same beats) and between the first and last thousand frames.
//
//   brantivo_soak [--frames N] [--mode WxH] [--scale F] [--fps N] [--trace FILE.csv]
//
// Runs from the show root (music.ogg, data/). The clock steps --fps frames per
// second of music (default 15, so a pass of the show is 993 frames).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

#include "app/shell.h"
#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/loader.h"
#include "show/shippedProject.h"
#include "music/music.h"
#include "platform/platform.h"
#include "programs/programs.h"
#include "tools/toolMessages.h"

namespace {

struct Options {
  long frames = 10000;
  int width = 320;
  int height = 180;
  double scale = 0;  // 0: the window's width over the authored 1920
  int fps = 15;
  std::string trace;  // a CSV line per frame: resident and heap figures
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--frames")
      o.frames = std::strtol(value, nullptr, 10);
    else if (name == "--mode" && std::sscanf(value, "%dx%d", &o.width, &o.height) == 2) {
    } else if (name == "--scale")
      o.scale = std::strtod(value, nullptr);
    else if (name == "--fps")
      o.fps = static_cast<int>(std::strtol(value, nullptr, 10));
    else if (name == "--trace")
      o.trace = value;
    else
      return false;
  }
  if (argc % 2 == 0) return false;
  if (o.scale == 0) o.scale = o.width / 1920.0;
  return o.frames > 0 && o.width > 0 && o.height > 0 && o.scale > 0 && o.scale <= 1 && o.fps > 0;
}

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// The heap as glibc's allocator sees it, beside the resident figure: bytes in
// use tell a leak from memory the allocator only keeps (free, or in arenas).
struct HeapFigures {
  long inUseKilobytes;   // allocated, both from the heaps and mapped alone
  long freeKilobytes;    // held by the heaps but free
  long mappedKilobytes;  // large blocks mapped on their own
};

HeapFigures heapFigures() {
  const struct mallinfo2 info = mallinfo2();
  return {static_cast<long>((info.uordblks + info.hblkhd) / 1024), static_cast<long>(info.fordblks / 1024),
          static_cast<long>(info.hblkhd / 1024)};
}

void startPass(int fps) { startSteppedMusic(0, fps, true); }

double mean(const std::vector<double>& values, size_t first, size_t count) {
  double sum = 0;
  for (size_t i = first; i < first + count; ++i) sum += values[i];
  return count ? sum / static_cast<double>(count) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    toolSay("usage", "brantivo_soak [--frames N] [--mode WxH] [--scale F] [--fps N] [--trace FILE.csv]");
    return 2;
  }
  RunPlan plan;
  plan.headless = true;
  plan.modeWidth = o.width;
  plan.modeHeight = o.height;
  plan.scale = o.scale;
  startPlayer(plan);
  while (glGetError() != GL_NO_ERROR) {
  }
  std::printf(
      "soak: %ld frames at %dx%d, targets at scale %.4f, %d frames per second of music, show end at beat %.0f\n",
      o.frames, o.width, o.height, o.scale, o.fps, static_cast<double>(endTime));
  std::printf("soak: resident memory after start-up %ld KB\n", residentKilobytes());
  std::fflush(stdout);

  FILE* trace = o.trace.empty() ? nullptr : std::fopen(o.trace.c_str(), "w");
  if (trace) std::fprintf(trace, "frame,beat,resident_kb,heap_in_use_kb,heap_free_kb,heap_mapped_kb\n");
  // Written before the run, so that its pages do not become resident one
  // every 512 frames while the run measures resident memory.
  std::vector<double> frameMs(static_cast<size_t>(o.frames));
  size_t framesTimed = 0;
  std::vector<size_t> passStarts;
  long glErrors = 0;
  long residentAt1000 = -1;
  startPass(o.fps);
  passStarts.push_back(0);
  for (long frame = 0; frame < o.frames; ++frame) {
    // Where the player's frame loop would end, the show starts over.
    if (musicHasReachedEnd(endTime, musicPosition())) {
      startPass(o.fps);
      passStarts.push_back(static_cast<size_t>(frame));
    }
    const auto start = std::chrono::steady_clock::now();
    runFrame();
    platform::swapBuffers();
    glFinish();  // the frame's drawing, not only its issue, is in its time
    frameMs[framesTimed++] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    musicFrameDrawn();
    for (int i = 0; i < 16; ++i) {  // a lost context would answer for ever
      const GLenum e = glGetError();
      if (e == GL_NO_ERROR) break;
      if (++glErrors <= 10)
        std::printf("soak: GL error 0x%04x after frame %ld (beat %.2f)\n", e, frame, musicBeats(musicPosition()));
    }
    if (trace) {
      const HeapFigures heap = heapFigures();
      std::fprintf(trace, "%ld,%.3f,%ld,%ld,%ld,%ld\n", frame + 1, musicBeats(musicPosition()), residentKilobytes(),
                   heap.inUseKilobytes, heap.freeKilobytes, heap.mappedKilobytes);
    }
    if ((frame + 1) % 1000 == 0) {
      const long resident = residentKilobytes();
      const HeapFigures heap = heapFigures();
      if (frame + 1 == 1000) residentAt1000 = resident;
      std::printf(
          "soak: frame %6ld  beat %7.2f  resident %7ld KB  heap in use %6ld KB free %5ld KB mapped %6ld KB  "
          "mean frame of the last 1000 %.2f ms  GL errors %ld\n",
          frame + 1, musicBeats(musicPosition()), resident, heap.inUseKilobytes, heap.freeKilobytes,
          heap.mappedKilobytes, mean(frameMs, framesTimed - 1000, 1000), glErrors);
      std::fflush(stdout);
    }
  }
  stopMusic();
  if (trace) std::fclose(trace);
  const long residentAtEnd = residentKilobytes();

  std::printf("\nsoak summary\n  frames %ld, passes of the show begun %zu, GL errors %ld\n", o.frames,
              passStarts.size(), glErrors);
  std::printf("  resident memory at frame 1000: %ld KB, at frame %ld: %ld KB (change %+ld KB)\n", residentAt1000,
              o.frames, residentAtEnd, residentAt1000 >= 0 ? residentAtEnd - residentAt1000 : 0);
  const size_t n = framesTimed;
  if (n >= 2000) {
    const double first = mean(frameMs, 0, 1000), last = mean(frameMs, n - 1000, 1000);
    std::printf("  mean frame, first 1000 frames %.2f ms, last 1000 %.2f ms (%+.1f%%; not the same beats)\n", first,
                last, 100 * (last / first - 1));
  }
  if (passStarts.size() >= 2) {
    // Whole passes only: the last pass begun may be cut short.
    const size_t passLength = passStarts[1] - passStarts[0];
    const size_t lastWhole =
        passStarts[passStarts.size() - 1] + passLength <= n ? passStarts.size() - 1 : passStarts.size() - 2;
    const double first = mean(frameMs, passStarts[0], passLength);
    const double last = mean(frameMs, passStarts[lastWhole], passLength);
    if (lastWhole > 0)
      std::printf("  mean frame over the whole show, pass 1 %.2f ms, pass %zu %.2f ms (%+.1f%%; the same beats)\n",
                  first, lastWhole + 1, last, 100 * (last / first - 1));
  }
  platform::closeWindow();
  return glErrors == 0 ? 0 : 1;
}
