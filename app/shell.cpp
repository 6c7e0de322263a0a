#include "app/shell.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "gl/displayMode.h"
#include "app/displayModeDialog.h"
#include "gl/glFunctions.h"
#include "graph/graph.h"
#include "show/liveAuthoring.h"
#include "show/loadedShow.h"
#include "show/step.h"
#include "app/loadingScreen.h"
#include "show/transport.h"
#include "render/render.h"
#include "render/screenshot.h"
#include "music/music.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "profile/profiler.h"
#include "programs/programs.h"

namespace {

// The show window's procedure: Escape asks the loop to end, closing the
// window (or SIGINT and SIGTERM, which SDL turns into the same event) ends
// the process at once, with the desktop's mode given back, and every other
// key goes to the transport, which ignores it without --controls.
void windowProcedure(const platform::Message& message) {
  switch (message.kind) {
    case platform::MessageKind::Destroy:
      platform::postQuitMessage();
      platform::closeWindow();
      std::_Exit(0);
    case platform::MessageKind::KeyDown:
      if (message.key == platform::keyEscape)
        platform::postQuitMessage();
      else
        handleTransportKey(message);
      break;
    case platform::MessageKind::Quit:
    case platform::MessageKind::Other: break;
  }
}

// --mode skips the question; headless runs never ask. A desktop with nowhere
// to show the dialog, or no 32-bit modes to offer, plays in its current mode.
void chooseDisplayMode(const RunPlan& plan) {
  if (plan.modeWidth > 0) {
    setDisplayMode(plan.modeWidth, plan.modeHeight);
    return;
  }
  if (!plan.headless) {
    DisplayModeDialog dialog;
    switch (dialog.run()) {
      case DisplayModeDialog::Outcome::Chosen: return;
      case DisplayModeDialog::Outcome::Cancelled: std::exit(0);  // nothing exists yet that would need closing
      case DisplayModeDialog::Outcome::Unavailable:
        platform::say(platform::MessageLevel::Warning, "cannot ask for a display mode; using the desktop's");
        break;
    }
    platform::DisplayMode mode;
    if (platform::desktopMode(mode)) {
      setDisplayMode(mode.width, mode.height);
      return;
    }
  }
  setDisplayMode(1920, 1080);
}

MusicOptions musicOptionsFor(const RunPlan& plan) {
  MusicOptions music;
  music.startBeat = plan.startBeat;
  // Whenever no music sets the time, drawn frames do in a headless run and in
  // one that keeps a screenshot (the picture at the start beat plus the frames
  // drawn, however long the start-up took); real time does otherwise.
  const bool framesSetSilentTime = plan.headless || !plan.screenshotPath.empty();
  if (plan.audioNone)
    music.clock = framesSetSilentTime ? MusicClockKind::FrameStepped : MusicClockKind::SteadyTimer;
  else
    music.clock = plan.headless ? MusicClockKind::OfflineDevice : MusicClockKind::Device;
  music.steppedWhenSilent = framesSetSilentTime;
  music.loopFromBeat = plan.loopFrom;
  music.loopToBeat = plan.loopTo;
  return music;
}

// The table goes to stderr whether or not the file can be written.
bool finishProfile(const std::string& path) {
  printStartupPhases(stderr);
  printProfileTable(stderr);
  std::string error;
  if (writeProfile(path, error)) return true;
  platform::say(platform::MessageLevel::Error, "%s", error.c_str());
  return false;
}

}  // namespace

void frameLoop(long frameLimit, bool keepFrames) {
  platform::Message message;
  long framesDrawn = 0;
  bool first = true;
  while (message.kind != platform::MessageKind::Quit) {
    if (platform::peekMessage(message)) {
      windowProcedure(message);
      continue;
    }
    if (!stepFrame()) break;
    if (keepFrames) keepDrawnFrame();
    platform::swapBuffers();
    if (first) markStartupPhase("first show frame");
    first = false;
    musicFrameDrawn();
    if (++framesDrawn == frameLimit) break;
  }
}

void startPlayer(const RunPlan& plan) {
  platform::allowMessageBoxes(!plan.headless);
  chooseDisplayMode(plan);
  targetScale = plan.scale;
  markStartupPhase("display mode");

  platform::WindowRequest request;
  request.backend = plan.headless ? platform::Backend::Headless : platform::Backend::Desktop;
  request.procedure = windowProcedure;
  request.width = screenWidth;
  request.height = screenHeight;
  request.windowed = plan.windowed;
  std::string error;
  if (!platform::openWindow(request, error)) platform::fatalError(error.c_str());
  platform::hideCursor();
  markStartupPhase("window and context");

  createLoadingFont();
  markStartupPhase("loading-screen font");
  const GlLoadResult loaded = loadGlFunctions();
  if (loaded.missingName) platform::fatalError("OpenGL function pointer unavailable.", loaded.missingName);
  if (!loaded.ok) platform::fatalError(loaded.problem.c_str());

  glClear(GL_COLOR_BUFFER_BIT);
  platform::swapBuffers();
  markStartupPhase("GL functions");

  loadShow();
  markStartupPhase("project and text font");
  // A program the show never draws with may fail to build without ending it.
  buildAllPrograms(showLoadingProgress, programsUsedBy(*graph));
  markStartupPhase("program build");
  if (plan.watch) startWatching(plan.showPath);
  startTransport(plan.controls);
}

namespace {

// The live show: the music starts, then the frame loop runs to the end.
int playShow(const RunPlan& plan) {
  configureMusic(musicOptionsFor(plan));
  startMusic();
  markStartupPhase("music decoding");
  const auto pauseStart = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(plan.headless ? 0 : 300));
  addStartupPause(std::chrono::steady_clock::now() - pauseStart);
  restartMusic();
  markStartupPhase("music start");

  frameLoop(plan.frameLimit, !plan.screenshotPath.empty());
  stopMusic();
  if (!plan.screenshotPath.empty() && !writeScreenshot(plan.screenshotPath.c_str())) {
    platform::say(platform::MessageLevel::Error, "cannot write the screenshot '%s'", plan.screenshotPath.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int runPlayer(const RunPlan& plan) {
  if (plan.kind == RunKind::SoundOnly) return renderToFiles(plan.render);
  if (plan.kind == RunKind::Join) return joinSegments(plan.join);
  if (plan.kind == RunKind::Render && plan.render.segmentCount > 0 && segmentIsRendered(plan.render)) {
    platform::say(platform::MessageLevel::Note, "%s is already drawn from this show with these options; kept",
                  plan.render.format.path.c_str());
    return 0;
  }
  startPlayer(plan);
  if (!plan.profilePath.empty()) startProfiling();
  int status = 0;
  switch (plan.kind) {
    case RunKind::Render: status = renderToFiles(plan.render); break;
    case RunKind::Storyboard: status = renderStoryboard(plan.storyboard); break;
    default: status = playShow(plan); break;
  }
  if (profiling && !finishProfile(plan.profilePath) && status == 0) status = 1;
  platform::closeWindow();
  return status;
}
