/*
 * Drives one background run of the player on a VirtualDisplay through shell commands. start
 * launches it so that the shell records its pid, stderr and exit status as files in folder, and
 * the other methods read those files instead of waiting on a process. waitForWindow must succeed
 * before key or end can press keys, since both use the window id it stores. end presses Escape,
 * then kills the recorded pid, and the destructor calls it so a run never outlives the test.
 */
#include "tests/support/windowedPlayer.h"

#include <stb/stb_image.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tests/support/playerRun.h"

namespace {

void sleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

WindowedPlayer::WindowedPlayer(const VirtualDisplay& display, std::filesystem::path folder)
    : display(display), folder(std::move(folder)) {}

bool WindowedPlayer::start(const std::string& arguments, const std::string& environment) {
  // A status file from an earlier run would make exitCode report this run as already ended.
  std::filesystem::remove(folder / "status");
  // The trailing & lets display.run return at once; inside, wait $! holds the subshell until the
  // player ends so its code can be written to status.
  const std::string player = "(cd " + folder.string() + " && { env " + environment + " timeout 300 " + BRANTIVO_BINARY +
                             " " + arguments +
                             " >/dev/null 2>log & echo $! >pid; wait $!; echo $? >status; }) </dev/null &";
  started = display.run(player) == 0;
  return started;
}

bool WindowedPlayer::waitForWindow(int milliseconds) {
  window = display.waitForWindow("Brantivo", milliseconds);
  if (window.empty()) return false;
  FILE* pipe = popen(("DISPLAY=" + display.name() + " xdotool getwindowgeometry --shell " + window).c_str(), "r");
  char line[64];
  while (pipe && fgets(line, sizeof line, pipe)) {
    // xdotool --shell prints lines such as X=100 and Y=50; each sscanf fills its variable only on
    // the line that matches its pattern.
    std::sscanf(line, "X=%d", &left);
    std::sscanf(line, "Y=%d", &top);
  }
  if (pipe) pclose(pipe);
  return true;
}

std::string WindowedPlayer::log() const { return fileText(folder / "log"); }

int WindowedPlayer::exitCode() const {
  int code = -1;
  std::ifstream in(folder / "status");
  // Gives -1 while status is missing or does not yet hold a number.
  return in >> code ? code : -1;
}

bool WindowedPlayer::waitForLog(const std::string& part, std::size_t count) const {
  // 1200 polls 100 ms apart make the two-minute limit.
  for (int k = 0; k < 1200; ++k) {
    if (occurrences(log(), part) >= count) return true;
    // The log is checked before the exit code, so lines written just before the end still count;
    // after the end nothing more can come.
    if (exitCode() >= 0) return false;
    sleepMs(100);
  }
  return false;
}

void WindowedPlayer::key(const std::string& name) const {
  display.run("timeout 20 xdotool windowfocus --sync " + window + " key " + name + " 2>/dev/null");
}

std::vector<unsigned char> WindowedPlayer::capture(int x, int y, int width, int height) const {
  const std::filesystem::path png = folder / "screen.png";
  display.run("ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size " + std::to_string(width) + "x" +
              std::to_string(height) + " -i " + display.name() + "+" + std::to_string(x) + "," + std::to_string(y) +
              " -frames:v 1 " + png.string());
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &channels, 3);
  std::vector<unsigned char> pixels;
  // A missing file or a picture of another size gives an empty vector.
  if (data && w == width && h == height) pixels.assign(data, data + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(data);
  return pixels;
}

int WindowedPlayer::end() {
  if (!started) return exitCode();
  // Without a window id no key can be sent, so the loop is skipped; 60 presses 500 ms apart make
  // the minute.
  for (int k = 0; k < 60 && exitCode() < 0 && !window.empty(); ++k) {
    key("Escape");
    sleepMs(500);
  }
  if (exitCode() < 0) {
    const std::string pid = fileText(folder / "pid");
    // Only the first line of the pid file is used.
    if (!pid.empty()) display.run("kill " + pid.substr(0, pid.find('\n')) + " 2>/dev/null");
    for (int k = 0; k < 100 && exitCode() < 0; ++k) sleepMs(100);
  }
  started = false;
  return exitCode();
}
