// The whole player without playable sound: the show must not freeze at its
// start but play silently to its end time and exit by itself, saying why in
// one line. Headless runs use the frame-stepped clock, desktop runs (on a
// private X display with no sound server) the steady one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/virtualDisplay.h"

namespace {

namespace fs = std::filesystem;

const fs::path showRoot = fs::path(BRANTIVO_BUILD_DIR) / "show-root";

// A folder to run the player in: the show's pictures, and music.ogg as the
// case wants it (written by `makeMusic`, or not at all when empty).
class RunFolder {
 public:
  RunFolder(const std::string& name, const std::vector<char>& music)
      : path(fs::temp_directory_path() / ("brantivo-fallback-" + name + "-" + std::to_string(getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
    fs::create_directory_symlink(showRoot / "data", path / "data");
    if (!music.empty()) std::ofstream(path / "music.ogg", std::ios::binary).write(music.data(), music.size());
  }
  ~RunFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

std::vector<char> showTrack() {
  std::ifstream in(showRoot / "music.ogg", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Outcome {
  int exitCode = -1;  // 124 when it had to be stopped
  std::string output;
};

// Runs the player with `arguments` in `folder` under `environment`; no
// --frames, so only the show's end (or the time limit) stops it.
Outcome play(const fs::path& folder, const std::string& environment, const std::string& arguments) {
  const fs::path log = folder / "player.log";
  const std::string command = "cd '" + folder.string() + "' && " + environment + " timeout 600 " + BRANTIVO_BINARY +
                              " " + arguments + " > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  Outcome outcome;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log);
  outcome.output.assign(std::istreambuf_iterator<char>(in), {});
  return outcome;
}

struct Case {
  const char* name;
  std::vector<char> music;
  const char* said;  // a line the player must print; empty when it may stay quiet
};

std::vector<Case> brokenMusic() {
  const std::vector<char> track = showTrack();
  std::vector<char> truncated(track.begin(), track.begin() + track.size() / 2);
  std::vector<char> corrupt = track;
  uint32_t seed = 7;
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 4096; ++i) {
    seed = seed * 1664525u + 1013904223u;
    corrupt[i] = static_cast<char>(seed >> 24);
  }
  return {
      {"missing", {}, "no music, the show plays silently: \"music.ogg\" cannot be opened"},
      {"truncated", truncated, "the show goes on silently"},
      {"corrupt", corrupt, ""},
  };
}

// Headless, the frame-stepped clock carries the show to its end from 0.1
// beats before it: three drawn frames.
TEST(SoundFallback, HeadlessRunsWithBrokenMusicEndByThemselves) {
  ASSERT_TRUE(fs::exists(showRoot / "music.ogg"));
  for (const Case& c : brokenMusic()) {
    SCOPED_TRACE(c.name);
    RunFolder folder(c.name, c.music);
    const Outcome run = play(folder.path, "", "--headless --mode 64x36 --start 139.9");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
  }
}

// A socket that takes connections and never answers: a sound server that
// hangs, so the device never gets ready.
class SilentServer {
 public:
  explicit SilentServer(const fs::path& path) {
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    listening = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 16) == 0;
    if (listening)
      taker = std::thread([this] {
        for (int client; (client = accept(fd, nullptr, nullptr)) >= 0;) clients.push_back(client);
      });
  }
  ~SilentServer() {
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
    if (taker.joinable()) taker.join();
    for (int client : clients) close(client);
    if (fd >= 0) close(fd);
  }
  bool listening = false;

 private:
  int fd = -1;
  std::thread taker;
  std::vector<int> clients;
};

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// On the desktop with no sound server to reach, with and without music.ogg,
// and with a server that never answers: the steady clock carries the show
// from beat 138 to its end, after one line.
TEST(SoundFallback, DesktopWithoutSoundEndsByItself) {
  VirtualDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  struct Desktop {
    const char* name;
    bool withMusic;
    bool hangingServer;
    const char* said;
  };
  for (const Desktop d : {Desktop{"no-device", true, false, "no sound, the show plays silently"},
                          Desktop{"no-music", false, false, "no music, the show plays silently"},
                          Desktop{"hanging-device", true, true, "the sound device was not ready within 5 s"}}) {
    SCOPED_TRACE(d.name);
    RunFolder folder(d.name, d.withMusic ? showTrack() : std::vector<char>{});
    const fs::path socketPath = folder.path / "sound-server";
    SilentServer server(socketPath);
    if (d.hangingServer) {
      ASSERT_TRUE(server.listening);
    }
    // SDL may only try PulseAudio, and the server it is pointed at is absent
    // or hangs.
    const std::string serverPath = d.hangingServer ? socketPath.string() : (folder.path / "no-server").string();
    const std::string environment =
        "DISPLAY=" + display.name() + " SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:'" + serverPath + "'";
    const Outcome run = play(folder.path, environment, "--mode 320x180 --windowed --start 138");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(d.said), std::string::npos) << run.output;
    EXPECT_EQ(count(run.output, "brantivo: no "), 1) << run.output;
  }
}

}  // namespace
