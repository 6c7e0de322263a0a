// Golden frames of the shipped show: a dozen beats across every section,
// rendered headless at 480x270 (letterboxed as live) with the player's own
// pictures and music, and compared with the reviewed PNGs in frames/; and a
// few of the example shows examples/afterglow and examples/prism, in
// frames/afterglow/ and frames/prism/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/loader.h"
#include "music/music.h"
#include "nodes/nodeTypes.h"
#include "nodes/text.h"
#include "programs/programs.h"
#include "show/loadedShow.h"
#include "tests/golden/frameComparison.h"
#include "tests/golden/goldenOptions.h"
#include "tests/support/headlessGl.h"

namespace {

constexpr int frameWidth = 480, frameHeight = 270;
constexpr int samplesPerFrame = musicSampleRate / 60;
// Frames drawn before the golden one, on a fresh graph: it creates every
// target and history, and gives the previous-camera delay the camera one
// frame earlier. The histories are cleared after it, so the golden frame's
// temporal antialiasing starts from a defined (black) past. Each frame costs
// about two seconds on llvmpipe, whatever the window size.
constexpr int runUpFrames = 1;

struct Golden {
  const char* name;
  double beat;
};

const Golden goldens[] = {
    {"fade-in", 1.0},                 // the grade's gain rising from black
    {"title-over-building", 10.0},    // "QVN" and "VESK & TORAN" on the plane in the scene
    {"quorvelin1-layer", 24.0},       // the first image clip at full blend
    {"hermite-camera", 40.0},         // the second camera clip, scene only
    {"quorvelin3a-fading-in", 50.0},  // the 3a picture blending in over the third camera clip
    {"crossfade-3a-3b", 53.0},        // image steps: A and B halfway
    {"crossfade-3c-3d", 65.0},
    {"crossfade-3e-3f", 77.0},
    {"quorvelin3g-fading-out", 89.0},
    {"black-at-95", 95.0},        // gamma 0: the black beat
    {"camera-clip-five", 114.0},  // the last camera clip before its image layer
    {"quorvelin2-layer", 122.0},  // the last image clip at full blend
    {"fade-out", 128.5},          // the grade's gain falling to black
    {"after-the-end", 143.0},     // the timeline has looped and fades in again
};

// One beat of every section of the example show, and its every kind of cut.
const Golden afterglowGoldens[] = {
    {"afterglow/title-over-the-sun", 9.0},      // clouds, the sun picture and the title
    {"afterglow/white-into-the-tunnel", 16.5},  // the flash at the first cut
    {"afterglow/tunnel-waves", 36.25},          // waves on the beat, scanlines
    {"afterglow/boxes", 60.0},                  // the stylized scene, pulses, opening columns
    {"afterglow/patterns-wiped", 90.0},         // turning checkerboard, arrows, the wipe
    {"afterglow/mirrored-tunnel", 96.0},
    {"afterglow/closing-fade", 108.0},  // the sun and the closing words fading out
};

// The show drawn with programs of its own: the rings under the title, the
// kaleidoscope bent by noise, and eight wedges flaring on a beat.
const Golden prismGoldens[] = {
    {"prism/title-over-rings", 3.5},  // fading in: the title is drawn in the golden frame itself
    {"prism/folding", 13.5},
    {"prism/eight-wedges", 26.25},
};

std::string goldenPath(const Golden& g) {
  return std::string(BRANTIVO_SOURCE_DIR) + "/tests/golden/frames/" + g.name + ".png";
}

// Zeroes a texture through a framebuffer of its own, leaving the bindings as they were.
void clearTexture(GLuint texture) {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  const GLfloat zero[4] = {0, 0, 0, 0};
  glClearBufferfv(GL_COLOR, 0, zero);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &framebuffer);
}

// The feedback histories start with undefined contents; a golden must not
// depend on them (nor on what earlier goldens left in recycled memory).
void clearFeedbackHistories() {
  for (int32_t i = 0; i < graph->nodes.size(); ++i)
    if (auto* feedback = dynamic_cast<FeedbackPassNode*>(graph->nodes[i]))
      for (GLuint texture : feedback->historyTextures) clearTexture(texture);
}

RgbImage readWindow() {
  RgbImage image;
  image.width = frameWidth;
  image.height = frameHeight;
  image.rgb.resize(static_cast<std::size_t>(frameWidth) * frameHeight * 3);
  std::vector<unsigned char> bottomUp(image.rgb.size());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(platform::presentedColorBuffer());
  glReadPixels(0, 0, frameWidth, frameHeight, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  const std::size_t row = static_cast<std::size_t>(frameWidth) * 3;
  for (int y = 0; y < frameHeight; ++y) std::copy_n(&bottomUp[(frameHeight - 1 - y) * row], row, &image.rgb[y * row]);
  return image;
}

// The window after the frame at `beat`, played from "music.ogg" on the
// offline device exactly as `brantivo --headless` plays it.
RgbImage renderGolden(double beat) {
  loadShow();  // a fresh graph, so that no golden sees what another left
  MusicOptions options;
  options.clock = MusicClockKind::OfflineDevice;
  const double goldenSample = std::round(beat * samplesPerBeat);
  options.startBeat = (goldenSample - runUpFrames * samplesPerFrame) / samplesPerBeat;
  configureMusic(options);
  EXPECT_TRUE(startMusic()) << "music.ogg";
  restartMusic();
  for (int frame = 0; frame <= runUpFrames; ++frame) {
    runFrame();
    platform::swapBuffers();
    musicFrameDrawn();
    if (frame == runUpFrames - 1) clearFeedbackHistories();
  }
  EXPECT_NEAR(musicBeats(musicPosition()), beat + samplesPerFrame / samplesPerBeat, 1e-3)
      << "the clock after the golden frame";
  stopMusic();
  return readWindow();
}

std::string failureDirectory() {
  const std::string dir = std::string(BRANTIVO_BUILD_DIR) + "/tests/golden-failures";
  std::filesystem::create_directories(dir);
  return dir;
}

// Compares one frame with its golden; on a mismatch writes the three pictures
// and says where they are.
void expectMatchesGolden(const Golden& g, const RgbImage& actual) {
  RgbImage expected;
  if (!expected.readPng(goldenPath(g))) {
    ADD_FAILURE() << g.name << ": no golden at " << goldenPath(g)
                  << " (regenerate with ./build/tests/golden_tests --regenerate-goldens)";
    return;
  }
  const FrameDifference d = compareFrames(expected, actual);
  std::printf("golden %-24s beat %6.2f  PSNR %6.2f dB  blurred max %5.2f\n", g.name, g.beat, d.psnr, d.blurredMax);
  if (framesMatch(d)) return;
  std::string base = failureDirectory() + "/" + g.name;
  std::replace(base.begin() + static_cast<std::ptrdiff_t>(failureDirectory().size()) + 1, base.end(), '/', '-');
  expected.writePng(base + "-expected.png");
  actual.writePng(base + "-actual.png");
  amplifiedDifference(expected, actual).writePng(base + "-difference.png");
  ADD_FAILURE() << g.name << " (beat " << g.beat << ") differs from its golden: PSNR " << d.psnr << " dB (at least "
                << minimumPsnr << "), largest blurred difference " << d.blurredMax << " (at most "
                << maximumBlurredDifference << ").\n  expected:   " << base << "-expected.png\n  actual:     " << base
                << "-actual.png\n  difference: " << base << "-difference.png (x8)";
}

template <size_t n>
void checkGoldens(const Golden (&table)[n]) {
  ASSERT_TRUE(useHeadlessGl(frameWidth, frameHeight));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(std::string(BRANTIVO_BUILD_DIR) + "/show-root");  // music.ogg and data/
  buildAllPrograms();
  for (const Golden& g : table) {
    if (!goldenSelected(g.name)) continue;
    const RgbImage frame = renderGolden(g.beat);
    if (regeneratingGoldens()) {
      std::filesystem::create_directories(std::filesystem::path(goldenPath(g)).parent_path());
      const bool written = frame.writePng(goldenPath(g));
      EXPECT_TRUE(written) << "could not write " << goldenPath(g);
      if (written) std::printf("wrote %s: look at it before committing it\n", goldenPath(g).c_str());
    } else {
      expectMatchesGolden(g, frame);
    }
  }
  destroyGraph();
  std::filesystem::current_path(before);
}

TEST(GoldenFrames, ShippedShowMatchesItsReviewedFrames) { checkGoldens(goldens); }

// Chooses its show for the rest of the process, so it runs after the shipped
// show's goldens (and those of a --show file given to the program).
TEST(GoldenFrames, ExampleShowMatchesItsReviewedFrames) {
  std::string error;
  ASSERT_TRUE(chooseShowFile(std::string(BRANTIVO_SOURCE_DIR) + "/examples/afterglow/show.json", error)) << error;
  checkGoldens(afterglowGoldens);
}

// A show whose programs are built from its own folder; after the example
// above, for the same reason.
TEST(GoldenFrames, ShowWithItsOwnProgramsMatchesItsReviewedFrames) {
  std::string error;
  ASSERT_TRUE(chooseShowFile(std::string(BRANTIVO_SOURCE_DIR) + "/examples/prism/show.json", error)) << error;
  checkGoldens(prismGoldens);
}

}  // namespace
