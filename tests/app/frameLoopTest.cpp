// The frame loop and the loading screen's pump with real window-system
// messages: a window on a private X display, keys typed into it by xdotool,
// and the player's own loop run in this process, where the frames it drew
// can be counted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "app/loadingScreen.h"
#include "app/shell.h"
#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/loader.h"
#include "music/music.h"
#include "platform/platform.h"
#include "tests/support/virtualDisplay.h"

// Last: its macros (None, Bool) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

// Waiting key-downs, taken off the queue.
int takeWaitingKeyDowns() {
  int keys = 0;
  platform::Message message;
  while (platform::peekMessage(message)) keys += message.kind == platform::MessageKind::KeyDown;
  return keys;
}

struct FrameLoopOnTheDesktop : ::testing::Test {
  VirtualDisplay display;
  std::string window;

  void SetUp() override {
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    setenv("DISPLAY", display.name().c_str(), 1);
    platform::WindowRequest request;
    request.width = 160;
    request.height = 90;
    request.windowed = true;
    std::string error;
    ASSERT_TRUE(platform::openWindow(request, error)) << error;
    createLoadingFont();
    ASSERT_TRUE(loadGlFunctions().ok);
    window = display.waitForWindow("Brantivo", 20000);
    ASSERT_FALSE(window.empty());
    createGraph();
    outputNode = -1;
    endTime = 100000;
    MusicOptions options;
    options.clock = MusicClockKind::SteadyTimer;
    configureMusic(options);
    startMusic();
    restartMusic();
    // What the window system sent while the window appeared.
    display.run("xdotool windowfocus --sync " + window);
    takeWaitingKeyDowns();
  }
  void TearDown() override {
    stopMusic();
    destroyGraph();
    platform::closeWindow();
    unsetenv("DISPLAY");
  }

  // xdotool closes its connection with a round trip, so when it returns the
  // server has delivered the keys to this process's connection: they wait
  // for the next look at the queue.
  void type(const std::string& keys) {
    ASSERT_EQ(display.run("xdotool windowfocus --sync " + window + " key " + keys), 0);
  }
};

// Messages that wait are handled before any frame is drawn: each iteration
// handles one message or draws one frame, never both.
TEST_F(FrameLoopOnTheDesktop, WaitingMessagesAreHandledBeforeTheNextFrame) {
  type("a b c");
  const int32_t before = frameCounter;
  frameLoop(1, false);
  EXPECT_EQ(frameCounter - before, 1);
  EXPECT_EQ(takeWaitingKeyDowns(), 0) << "the loop drew its frame while keys were waiting";

  // Escape behind other keys: the loop ends before drawing anything.
  type("a Escape");
  frameLoop(5, false);
  EXPECT_EQ(frameCounter - before, 1) << "frames drawn with Escape waiting";
}

// An Escape that arrives during loading reaches the loading screen's pump
// (the queue is empty after one loading picture) and has no effect: the
// frame loop then draws every frame it is asked for. The same key after
// loading ends the loop at once.
TEST_F(FrameLoopOnTheDesktop, EscapeDuringLoadingIsTakenWithoutEffect) {
  type("Escape");
  showLoadingProgress(1, 48);
  platform::Message message;
  EXPECT_FALSE(platform::peekMessage(message)) << "the loading picture's pump left a message waiting";
  const int32_t before = frameCounter;
  frameLoop(3, false);
  EXPECT_EQ(frameCounter - before, 3);

  type("Escape");
  frameLoop(3, false);
  EXPECT_EQ(frameCounter - before, 3) << "Escape after loading did not end the loop";
}

// Closing the window (the window manager's close request) ends the player at
// once with exit code 0.
TEST(PlayerOnTheDesktop, ClosingTheWindowExitsWithZero) {
  VirtualDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  const std::string status = std::string(BRANTIVO_BUILD_DIR) + "/close-window-test.status";
  std::remove(status.c_str());
  ASSERT_EQ(display.run(std::string("(timeout 150 ") + BRANTIVO_BINARY +
                        " --mode 320x180 --windowed --audio none; echo $? > " + status + ") &"),
            0);
  // A loaded machine can take long to start the player; the wait ends as
  // soon as the window is there.
  const std::string window = display.waitForWindow("Brantivo", 120000);
  ASSERT_FALSE(window.empty()) << "no window titled Brantivo appeared";

  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = std::stoul(window);
  close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, close.xclient.window, False, NoEventMask, &close);
  XCloseDisplay(x);

  int code = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (code < 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::ifstream in(status);
    if (!(in >> code)) code = -1;
  }
  EXPECT_EQ(code, 0) << "124 means the close request did not end the player";
}

}  // namespace
