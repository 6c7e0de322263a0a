// The player running in the background in a window on a virtual display, as
// a person would run it: its stderr goes to `folder`/log and its exit code to
// `folder`/status once it ends, so nothing waits on it. A run the test gave
// up on ends with the test (Escape, then a kill).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/virtualDisplay.h"

class WindowedPlayer {
 public:
  WindowedPlayer(const VirtualDisplay& display, std::filesystem::path folder);
  ~WindowedPlayer() { end(); }
  WindowedPlayer(const WindowedPlayer&) = delete;
  WindowedPlayer& operator=(const WindowedPlayer&) = delete;

  // Starts `brantivo ARGUMENTS` in the folder (at most 300 s), with
  // `environment` (NAME=value pairs) in its environment; false when the
  // shell could not start it.
  bool start(const std::string& arguments, const std::string& environment = "");
  // Waits for the window titled Brantivo and reads where it is; false when
  // none came within `milliseconds`.
  bool waitForWindow(int milliseconds);

  std::string log() const;
  int exitCode() const;  // -1 while it runs
  // Waits until `part` stands `count` times in the log; false once it ended
  // without, or after two minutes.
  bool waitForLog(const std::string& part, std::size_t count) const;
  // Presses a key (an xdotool key name) in the window.
  void key(const std::string& name) const;
  // RGB pixels of a region of the display, row by row; empty on failure.
  std::vector<unsigned char> capture(int x, int y, int width, int height) const;
  // Presses Escape until it ended (a minute at most), else kills it;
  // returns its exit code.
  int end();

  std::string window;  // empty until waitForWindow found it
  int left = 0, top = 0;

 private:
  const VirtualDisplay& display;
  std::filesystem::path folder;
  bool started = false;
};
