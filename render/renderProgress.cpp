/*
 * Turns a count of finished frames into a progress line on stderr, with the frame rate so far and
 * the time elapsed and left. On a terminal it redraws one line in place, at most every 100 ms
 * except for the last frame; otherwise it prints a plain line only when a new 5% step is reached.
 * end closes an open line before other output.
 */
#include "render/renderProgress.h"

#include <cstdio>

#include "platform/messages.h"
#include "platform/terminal.h"

namespace {

void formatTime(char* out, size_t size, double seconds) {
  // Rounds to whole seconds: 3725.4 becomes "1:02:05".
  const long whole = static_cast<long>(seconds + 0.5);
  std::snprintf(out, size, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
}

}  // namespace

RenderProgress::RenderProgress(long total)
    : total(total),
      terminal(platform::standardErrorIsTerminal()),
      started(std::chrono::steady_clock::now()),
      lastDrawn(started) {}

double RenderProgress::elapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void RenderProgress::update(long done) {
  if (platform::quiet() || total <= 0) return;
  // Uses whole percent, so 37 frames of 200 give 18.
  const int percent = static_cast<int>(done * 100 / total);
  const auto now = std::chrono::steady_clock::now();
  if (terminal) {
    // A redraw at most every 100 ms keeps a fast render from flooding the terminal.
    if (done < total && now - lastDrawn < std::chrono::milliseconds(100) && lineOpen) return;
  } else if (percent / 5 == lastStep) {
    return;
  }
  lastDrawn = now;
  lastStep = percent / 5;
  const double elapsed = elapsedSeconds();
  const double perSecond = elapsed > 0 ? done / elapsed : 0;
  char spent[32], left[32];
  formatTime(spent, sizeof spent, elapsed);
  // Time left is the remaining frames at the rate so far, shown as 0:00:00 until a rate is known.
  formatTime(left, sizeof left, perSecond > 0 ? (total - done) / perSecond : 0);
  char line[160];
  std::snprintf(line, sizeof line, "%sbrantivo: frame %ld/%ld  %3d%%  %.2f fps  elapsed %s  left %s%s",
                terminal ? "\r" : "", done, total, percent, perSecond, spent, left, terminal ? "\033[K" : "\n");
  platform::sayProgress(line);
  // Only a terminal line stays open; a plain line already ended with its newline.
  lineOpen = terminal;
}

void RenderProgress::end() {
  if (lineOpen) platform::sayProgress("\n");
  lineOpen = false;
}
