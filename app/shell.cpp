#include "app/shell.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "gl/displayMode.h"
#include "app/displayModeDialog.h"
#include "gl/glFunctions.h"
#include "app/loadingScreen.h"
#include "app/render.h"
#include "app/screenshot.h"
#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/loader.h"
#include "music/music.h"
#include "platform/platform.h"
#include "profile/profiler.h"
#include "programs/programs.h"

namespace {

bool desktop = true;  // the message box exists only on the desktop

// The desktop gets its own mode back before the box shows the reason.
int fatal(const char* text, const char* caption) {
  std::fprintf(stderr, "brantivo: %s: %s\n", caption, text);
  platform::closeWindow();
  if (desktop) platform::showMessageBox(text, caption);
  return 1;
}

// The show window's procedure: Escape asks the loop to end, closing the
// window (or SIGINT and SIGTERM, which SDL turns into the same event) ends
// the process at once, with the desktop's mode given back, and every other
// key is swallowed.
void windowProcedure(const platform::Message& message) {
  switch (message.kind) {
    case platform::MessageKind::Destroy:
      platform::postQuitMessage();
      platform::closeWindow();
      std::_Exit(0);
    case platform::MessageKind::KeyDown:
      if (message.key == platform::keyEscape) platform::postQuitMessage();
      break;
    case platform::MessageKind::Quit:
    case platform::MessageKind::Other:
      break;
  }
}

// --mode skips the question; headless runs never ask. A desktop with nowhere
// to show the dialog, or no 32-bit modes to offer, plays in its current mode.
void chooseDisplayMode(const CommandLine& options) {
  if (options.modeWidth > 0) {
    setDisplayMode(options.modeWidth, options.modeHeight);
    return;
  }
  if (!options.headless) {
    DisplayModeDialog dialog;
    switch (dialog.run()) {
      case DisplayModeDialog::Outcome::Chosen:
        return;
      case DisplayModeDialog::Outcome::Cancelled:
        std::exit(0);  // nothing exists yet that would need closing
      case DisplayModeDialog::Outcome::Unavailable:
        std::fprintf(stderr, "brantivo: cannot ask for a display mode; using the desktop's\n");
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

MusicOptions musicOptionsFor(const CommandLine& options) {
  MusicOptions music;
  music.startBeat = options.startBeat;
  // A screenshot is the picture at the start beat plus the frames drawn,
  // however long the start-up took: without music its clock steps with them.
  const bool screenshot = !options.screenshotPath.empty();
  if (options.headless)
    music.clock = options.audioNone ? MusicClockKind::FrameStepped : MusicClockKind::OfflineDevice;
  else if (options.audioNone)
    music.clock = screenshot ? MusicClockKind::FrameStepped : MusicClockKind::SteadyTimer;
  music.steppedWhenSilent = screenshot;
  return music;
}

// The table goes to stderr whether or not the file can be written.
bool finishProfile(const std::string& path) {
  printStartupPhases(stderr);
  printProfileTable(stderr);
  std::string error;
  if (writeProfile(path, error)) return true;
  std::fprintf(stderr, "brantivo: %s\n", error.c_str());
  return false;
}

}  // namespace

void frameLoop(long frameLimit, bool keepFrames) {
  platform::Message message;
  long framesDrawn = 0;
  bool first = true;
  while (message.kind != platform::MessageKind::Quit) {
    if (musicHasReachedEnd(endTime, musicPosition())) break;
    if (platform::peekMessage(message)) {
      windowProcedure(message);
      continue;
    }
    runFrame();
    if (keepFrames) keepDrawnFrame();
    platform::swapBuffers();
    if (first) markStartupPhase("first show frame");
    first = false;
    musicFrameDrawn();
    if (++framesDrawn == frameLimit) break;
  }
}

void pumpWaitingMessages() {
  platform::Message message;
  while (platform::peekMessage(message)) windowProcedure(message);
}

int runShow(const CommandLine& options) {
  desktop = !options.headless;
  chooseDisplayMode(options);
  targetScale = options.scale;
  markStartupPhase("display mode");

  platform::WindowRequest request;
  request.backend = options.headless ? platform::Backend::Headless : platform::Backend::Desktop;
  request.width = screenWidth;
  request.height = screenHeight;
  request.windowed = options.windowed;
  std::string error;
  if (!platform::openWindow(request, error)) return fatal(error.c_str(), "Brantivo");
  platform::hideCursor();
  markStartupPhase("window and context");

  createLoadingFont();
  markStartupPhase("loading-screen font");
  const GlLoadResult loaded = loadGlFunctions();
  if (loaded.missingName) return fatal("OpenGL function pointer unavailable.", loaded.missingName);
  if (!loaded.ok) return fatal(loaded.problem.c_str(), "Brantivo");

  glClear(GL_COLOR_BUFFER_BIT);
  platform::swapBuffers();
  markStartupPhase("GL functions");

  createGraph();
  if (!graph) return fatal("out of memory for the node graph", "Brantivo");
  loadProject();
  markStartupPhase("project and text font");
  buildAllPrograms(showLoadingProgress);
  markStartupPhase("program build");
  if (!options.profilePath.empty()) startProfiling();
  if (isOfflineRun(options)) {
    const int status = runOffline(options);
    if (profiling && !finishProfile(options.profilePath) && status == 0) return 1;
    return status;
  }

  configureMusic(musicOptionsFor(options));
  startMusic();
  markStartupPhase("music decoding");
  const auto pauseStart = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(options.headless ? 0 : 300));
  addStartupPause(std::chrono::steady_clock::now() - pauseStart);
  restartMusic();
  markStartupPhase("music start");

  frameLoop(options.frames, !options.screenshotPath.empty());
  stopMusic();
  if (profiling && !finishProfile(options.profilePath)) return 1;

  const bool written = options.screenshotPath.empty() || writeScreenshot(options.screenshotPath.c_str());
  platform::closeWindow();
  if (!written) {
    std::fprintf(stderr, "brantivo: cannot write the screenshot '%s'\n", options.screenshotPath.c_str());
    return 1;
  }
  return 0;
}
