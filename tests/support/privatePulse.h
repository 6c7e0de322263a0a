// A PulseAudio daemon with a null sink ("nullsink"), reachable only through
// its own socket: players started with `environment` in theirs play into it,
// and parec on "nullsink.monitor" records what they played.
#pragma once

#include <string>

class PrivatePulse {
 public:
  PrivatePulse();
  ~PrivatePulse();
  PrivatePulse(const PrivatePulse&) = delete;
  PrivatePulse& operator=(const PrivatePulse&) = delete;

  bool ok = false;
  std::string dir;
  std::string environment;  // NAME=value pairs for `env`
};
