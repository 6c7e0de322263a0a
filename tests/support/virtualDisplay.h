// A private Xvfb display for tests of desktop behaviour, with xdotool to
// type into windows. Ends the server when it goes out of scope.
#pragma once

#include <string>

class VirtualDisplay {
 public:
  VirtualDisplay(int width = 1280, int height = 720);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ok() const { return pid_ > 0 && !name_.empty(); }
  const std::string& name() const { return name_; }  // such as ":5"
  // Runs a shell command with DISPLAY set to this display; returns its exit status.
  int run(const std::string& command) const;
  // Waits up to timeoutMs for a window with this title; returns its id or "".
  std::string waitForWindow(const std::string& title, int timeoutMs) const;

 private:
  int pid_ = -1;
  std::string name_;
};
