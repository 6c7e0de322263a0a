// Drawing shows: the input is the text of a show file. Whatever a show that
// the checker accepts links where, loading it and drawing its first frame
// ends: no crash, no hang, no GL call handed a size or count beyond what the
// driver takes.
//
// The process starts as the player does (a headless 16x9 window, the 48
// programs built once); each input the checker accepts becomes the chosen
// show through a file of its own, is built, draws one frame and is freed.
// Render targets are made at 1/512 of their authored size (--scale), so that
// a show of constant 8192x8192 targets, which the checker allows, costs a
// few pixels rather than gigabytes per run; a linked size goes through the
// run-time bound first (1 to 8192, then the scale), as it does in the player.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/shell.h"
#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "graph/graph.h"
#include "music/music.h"
#include "show/loadedShow.h"
#include "show/showFile.h"

namespace {

constexpr double fuzzTargetScale = 1.0 / 512;

// The folder the inputs are written to, made once; its path names the process.
const std::string& showPath() {
  static const std::string path = [] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brantivo-renderFuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return (folder / "show.json").string();
  }();
  return path;
}

void startOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  RunPlan plan;
  plan.headless = true;
  plan.modeWidth = 16;
  plan.modeHeight = 9;
  plan.scale = fuzzTargetScale;
  startPlayer(plan);
  startSteppedMusic(0, 60, false);
}

bool writeInput(std::string_view text) {
  std::FILE* file = std::fopen(showPath().c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

// libFuzzer's start: what the start-up allocates for good (fonts, the
// driver) is not counted against the first input. A replay starts at its
// first input instead.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  startOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  show::ShowDocument document;
  std::string error;
  // Cheaper than a file: most mutations are refused here.
  if (!show::parseShowText(text, "fuzz.json", document, error)) return 0;
  startOnce();
  if (!writeInput(text)) return 0;
  // A show's own programs are built (or refused) before it is chosen, as a
  // reload does: loadShow would end the process on a stage that fails.
  PreparedShow prepared;
  if (!prepareShowFile(showPath(), prepared, error) || !buildPreparedPrograms(prepared, error)) return 0;
  choosePreparedShow(std::move(prepared));
  loadShow();
  runFrame();
  glFinish();
  destroyGraph();
  // A show may leave GL errors behind (a texture name that names nothing);
  // they are GL's answer, not a fault of the process.
  while (glGetError() != GL_NO_ERROR) continue;
  return 0;
}
