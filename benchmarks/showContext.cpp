#include "benchmarks/showContext.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/shell.h"
#include "benchmarks/glCallCounter.h"
#include "graph/evaluation.h"
#include "music/music.h"

namespace {

bool musicRunning = false;

}  // namespace

bool useShowContext() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state != 0) return state == 1;
  state = -1;
  // The images are named relative to the directory the player runs in.
  std::filesystem::current_path(BRANTIVO_SHOW_ROOT);
  RunPlan plan;
  plan.headless = true;
  plan.modeWidth = 1920;
  plan.modeHeight = 1080;
  startPlayer(plan);
  countGlTableCalls();
  startShowAt(10);
  state = 1;
  return true;
}

void startShowAt(double beat) {
  if (musicRunning) stopMusic();
  startSteppedMusic(beat, 60, false);
  musicRunning = true;
}

void runShowFrame() {
  runFrame();
  musicFrameDrawn();
}
