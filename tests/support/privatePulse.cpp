/*
 * Starts a PulseAudio daemon on a socket inside a fresh temporary folder when constructed, and
 * kills it and removes the folder when destroyed; ok turns true only once the null sink shows in
 * the sink list.
 */
#include "tests/support/privatePulse.h"

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

int shell(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

PrivatePulse::PrivatePulse() {
  char pattern[] = "/tmp/brantivo-pulse-XXXXXX";
  // With no folder, dir stays empty, ok stays false and the destructor does nothing.
  if (!mkdtemp(pattern)) return;
  dir = pattern;
  environment = "PULSE_RUNTIME_PATH=" + dir + " XDG_RUNTIME_DIR=" + dir + " PULSE_SERVER=unix:" + dir + "/native";
  shell("env " + environment +
        " pulseaudio --daemonize=yes --exit-idle-time=-1 -n --use-pid-file=yes "
        "--load='module-null-sink sink_name=nullsink' --load='module-native-protocol-unix socket=" +
        dir + "/native' >/dev/null 2>&1");
  // Up to 100 polls, 100 ms apart, give the daemon about ten seconds to list its sink.
  for (int k = 0; k < 100 && !ok; ++k) {
    ok = shell("env " + environment + " pactl list short sinks 2>/dev/null | grep -q nullsink") == 0;
    if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

PrivatePulse::~PrivatePulse() {
  if (dir.empty()) return;
  shell("env " + environment + " pulseaudio --kill >/dev/null 2>&1");
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
