/*
 * Starts an Xvfb server on a free display number in a child process, hands that display to shell
 * commands through DISPLAY, and polls xdotool for windows by exact title. The constructor leaves
 * name_ empty when no server came up, which is what ok() checks. The destructor stops and reaps
 * the server only when both pid_ and name_ are set.
 */
#include "tests/support/virtualDisplay.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

VirtualDisplay::VirtualDisplay(int width, int height) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Several test programs may want a display at once: take the first free
  // number from a per-process start, and wait for the server's socket.
  for (int attempt = 0; attempt < 50 && name_.empty(); ++attempt) {
    // Numbers stay in 100..899 and step by 7 from a pid-based start, so processes started together
    // mostly try different numbers; e.g. pid 4321 gives 100 + 4321 % 800 = 421, then 428, 435.
    const int number = 100 + (getpid() + attempt * 7) % 800;
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    // An existing lock file means another server already holds this number.
    if (access(lock.c_str(), F_OK) == 0) continue;
    const std::string display = ":" + std::to_string(number);
    pid_ = fork();
    if (pid_ == 0) {
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      // Reached only when exec fails; _exit leaves the inherited atexit handlers and buffered
      // output of the test process alone.
      _exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    // Up to 100 polls 50 ms apart, about five seconds, for the socket that shows the server
    // accepts clients.
    for (int k = 0; k < 100; ++k) {
      if (access(socket.c_str(), F_OK) == 0) {
        name_ = display;
        break;
      }
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;  // the server gave up on this number
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0 && !name_.empty()) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

int VirtualDisplay::run(const std::string& command) const {
  const std::string withDisplay = "export DISPLAY=" + name_ + "; " + command;
  const int status = std::system(withDisplay.c_str());
  // A shell ended by a signal gives -1 rather than an exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string VirtualDisplay::waitForWindow(const std::string& title, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The ^ and $ anchors make xdotool match the whole title only.
  const std::string command = "DISPLAY=" + name_ + " xdotool search --name '^" + title + "$' 2>/dev/null";
  while (std::chrono::steady_clock::now() < deadline) {
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[64] = {};
      const bool found = fgets(line, sizeof line, pipe) != nullptr;
      pclose(pipe);
      // Only the first id is returned, with its last character, the newline fgets kept, dropped.
      if (found) return std::string(line, line + std::char_traits<char>::length(line) - 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}
