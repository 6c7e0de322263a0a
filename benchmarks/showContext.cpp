#include "benchmarks/showContext.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "app/loadingScreen.h"
#include "benchmarks/glCallCounter.h"
#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/loader.h"
#include "music/music.h"
#include "nodes/text.h"
#include "platform/platform.h"
#include "programs/programs.h"
#include "show/shippedProject.h"

namespace {

bool openWindow() {
  setDisplayMode(1920, 1080);
  platform::WindowRequest request;
  request.backend = platform::Backend::Headless;
  request.width = screenWidth;
  request.height = screenHeight;
  std::string error;
  if (!platform::openWindow(request, error)) {
    std::fprintf(stderr, "benchmarks: no headless window: %s\n", error.c_str());
    return false;
  }
  createLoadingFont();
  const GlLoadResult loaded = loadGlFunctions();
  if (!loaded.ok) {
    std::fprintf(stderr, "benchmarks: GL functions: %s\n", loaded.missingName ? loaded.missingName : loaded.problem.c_str());
    return false;
  }
  countGlTableCalls();
  return true;
}

bool musicRunning = false;

}  // namespace

bool useShowContext() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state != 0) return state == 1;
  state = -1;
  if (!openWindow()) return false;
  // The images are named relative to the directory the player runs in.
  std::filesystem::current_path(BRANTIVO_SHOW_ROOT);
  createGraph();
  loadProjectFrom(shippedProjectStreams(), createTextFont);
  buildAllPrograms(showLoadingProgress);
  startShowAt(10);
  state = 1;
  return true;
}

void startShowAt(double beat) {
  if (musicRunning) stopMusic();
  MusicOptions options;
  options.clock = MusicClockKind::FrameStepped;
  options.startBeat = beat;
  configureMusic(options);
  startMusic();
  restartMusic();
  musicRunning = true;
}

void runShowFrame() {
  runFrame();
  musicFrameDrawn();
}
