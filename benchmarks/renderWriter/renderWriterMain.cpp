// The render's writing side alone, for whole-process figures (time per
// frame, peak memory) over any number of frames: frames are cleared to a
// changing colour instead of drawn by the show, then read back through the
// pixel-buffer ring and encoded to H.264/AAC on the worker, exactly as a
// --render writes them. Run by hand:
//   /usr/bin/time -v ./build/benchmarks/render_writer_benchmark FRAMES WIDTH HEIGHT OUT.mp4
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/frameWriter.h"
#include "render/renderOutput.h"
#include "gl/glFunctions.h"
#include "platform/platform.h"
#include "tools/toolMessages.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    toolSay("usage", "render_writer_benchmark FRAMES WIDTH HEIGHT OUT.mp4");
    return 2;
  }
  const long frames = std::atol(argv[1]);
  RenderFormat format;
  format.kind = RenderKind::Video;
  format.width = std::atoi(argv[2]);
  format.height = std::atoi(argv[3]);
  format.path = argv[4];
  platform::WindowRequest request;
  request.backend = platform::Backend::Headless;
  request.width = format.width;
  request.height = format.height;
  std::string error;
  if (!platform::openWindow(request, error) || !loadGlFunctions().ok) {
    toolSay(nullptr, "no headless GL: %s", error.c_str());
    return 1;
  }
  auto output = openRenderOutput(format, error);
  if (!output) {
    toolSay(nullptr, "%s", error.c_str());
    return 1;
  }
  const auto started = std::chrono::steady_clock::now();
  bool ok = false;
  {
    FrameWriter writer(*output, format.width, format.height, true);
    std::vector<int16_t> sound(735 * 2, 0);
    for (long k = 0; k < frames; ++k) {
      glClearColor(static_cast<float>(k % 60) / 60.0f, 0.3f, static_cast<float>(k % 17) / 17.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      platform::swapBuffers();
      writer.capture(sound);
    }
    ok = writer.finish() && output->publish();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%ld frames %dx%d: %.2f ms per frame%s\n", frames, format.width, format.height, 1000 * seconds / frames,
              ok ? "" : " (write failed)");
  return ok ? 0 : 1;
}
