// The progress of a render on stderr: one self-updating line on a terminal,
// otherwise a plain line at every 5%.
#pragma once

#include <chrono>

class RenderProgress {
 public:
  explicit RenderProgress(long total);
  // Reports `done` frames of the total.
  void update(long done);
  // Ends the self-updating line before other output follows.
  void end();
  double elapsedSeconds() const;

 private:
  long total;
  bool terminal;
  int lastStep = -1;  // last 5% step printed (plain lines)
  bool lineOpen = false;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point lastDrawn;
};
