// Frames after the first: a small graph wired as the show wires its text
// picture (music time -> timeline -> clear and text on a target -> attachment
// -> temporal antialiasing with its own history), run for several frames on
// the frame-stepped clock, with what each frame must change checked.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gl/glFunctions.h"
#include "music/music.h"
#include "nodes/text.h"
#include "programs/programTable.h"
#include "programs/programs.h"
#include "tests/nodes/nodeFixtures.h"
#include "tests/support/headlessGl.h"

namespace {

constexpr int width = 128, height = 64;
constexpr int32_t temporalAaProgram = 35;
// The timeline's one track: text x, text y and the clear's blue, linear from
// beat 0 to beat 1. The slope moves the text 4 pixels right and 2 up per frame.
constexpr float slope = 1.7717f;
constexpr float start[3] = {-0.6f, -0.5f, 0.25f};
constexpr float clearRed = 0.2f, clearGreen = 0.1f;

enum NodeIndex { musicTime, timeline, target, clear, text, attachment, feedback };

void mirror(Node* node, std::initializer_list<int32_t> inputs) {
  int32_t j = 0;
  for (int32_t input : inputs) node->outputs[j++].mirrorInput = input;
}

struct Centroid {
  double x = 0, y = 0;
  int white = 0, other = 0;
};

// Every pixel must be the text's white or this frame's clear colour.
Centroid classify(const std::vector<float>& pixels, float blue) {
  Centroid c;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      if (p[0] == 1 && p[1] == 1 && p[2] == 1) {
        ++c.white;
        c.x += x;
        c.y += y;
      } else if (p[0] != clearRed || p[1] != clearGreen || std::abs(p[2] - blue) > 1e-6f) {
        ++c.other;
      }
    }
  if (c.white) c.x /= c.white, c.y /= c.white;
  return c;
}

std::vector<float> pixelsOf(GLuint texture) {
  std::vector<float> pixels(static_cast<size_t>(width) * height * 4);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data());
  return pixels;
}

TEST(FramesAfterTheFirst, TimelineClearTextAndHistoryChangeEveryFrame) {
  ASSERT_TRUE(useHeadlessGl(64, 64));
  static bool fontMade = false;
  if (!fontMade) createTextFont();
  fontMade = true;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  GraphScope scope;
  if (!programObject(temporalAaProgram)) {
    uint32_t cursor = firstStage(temporalAaProgram);
    buildProgram(temporalAaProgram, cursor);
  }
  refreshUniformLocations(temporalAaProgram);
  glUseProgram(0);

  scope.add<MusicTimeNode>({}, {slotFloat});
  auto* clock =
      scope.add<TimelineNode>({linked(musicTime, 0, slotFloat), floatInput(0)}, {slotFloat, slotFloat, slotFloat});
  Track track;
  track.componentCount = 3;
  for (float t : {0.0f, 1.0f}) {
    Key key;
    key.time = t;
    for (float v : start) key.values.push(v + slope * t);
    track.keys.push(key);
  }
  Clip clip;
  clip.length = 100;
  clip.interpolation = 1;  // linear
  clip.tracks.push(track);
  clock->clips.push(clip);
  scope.add<TargetNode>({intInput(width), intInput(height), intInput(1), intInput(0)},
                        {slotFramebuffer, slotInt, slotInt});
  Node* clearNode =
      scope.add<ClearNode>({floatInput(clearRed), floatInput(clearGreen), linked(timeline, 2, slotFloat), intInput(0),
                            linked(target, 0, slotFramebuffer), linked(target, 1, slotInt), linked(target, 2, slotInt)},
                           {slotFramebuffer, slotInt, slotInt});
  mirror(clearNode, {4, 5, 6});
  auto* textNode =
      scope.add<TextNode>({linked(timeline, 0, slotFloat), linked(timeline, 1, slotFloat), floatInput(0.8f),
                           floatInput(1), floatInput(1), floatInput(1), floatInput(0),
                           linked(clear, 0, slotFramebuffer), linked(clear, 1, slotInt), linked(clear, 2, slotInt)},
                          {slotFramebuffer, slotInt, slotInt});
  textNode->text = "H";
  mirror(textNode, {7, 8, 9});
  Node* attachmentNode = scope.add<AttachmentNode>(
      {intInput(0), linked(text, 0, slotFramebuffer), linked(text, 1, slotInt), linked(text, 2, slotInt)},
      {slotTexture, slotFramebuffer, slotInt, slotInt});
  mirror(attachmentNode, {-1, 1, 2, 3});
  auto* history =
      scope.add<FeedbackPassNode>({constantInt(slotProgram, temporalAaProgram), intInput(width), intInput(height),
                                   linked(attachment, 0, slotTexture), linked(feedback, 1, slotTexture)},
                                  {slotTexture, slotTexture});
  // A still camera, now and a frame ago, and full strength.
  for (float f : {0, 0, 0, 0, 0, -1, 0, 1, 0, 60, 0, 0, 0, 0, 0, -1, 0, 1, 0, 1})
    history->inputs[history->inputCount++] = floatInput(f);
  outputNode = feedback;

  MusicOptions options;
  options.clock = MusicClockKind::FrameStepped;
  configureMusic(options);
  startMusic();
  restartMusic();
  Centroid first;
  float firstX = 0, firstY = 0;
  std::vector<GLuint> histories;
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    runFrame();
    musicFrameDrawn();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const float beat = graph->nodes[musicTime]->outputs[0].value.f;
    EXPECT_NEAR(beat, frame * 735 / samplesPerBeat, 1e-5);
    const float x = clock->outputs[0].value.f, y = clock->outputs[1].value.f, blue = clock->outputs[2].value.f;
    EXPECT_NEAR(x, start[0] + slope * beat, 1e-5);
    EXPECT_NEAR(y, start[1] + slope * beat, 1e-5);
    EXPECT_NEAR(blue, start[2] + slope * beat, 1e-5);

    // The target holds this frame's clear and the text where the timeline
    // puts it now: no trace of an earlier frame's text or colour.
    const Centroid now = classify(pixelsOf(attachmentNode->outputs[0].value.u), blue);
    EXPECT_EQ(now.other, 0);
    EXPECT_GT(now.white, 50);
    if (frame == 0) first = now, firstX = x, firstY = y;
    EXPECT_NEAR(now.x - first.x, (x - firstX) * width / 2, 0.5);
    EXPECT_NEAR(now.y - first.y, (y - firstY) * height / 2, 0.5);

    // The antialiasing ran on this frame's picture: far from the text its
    // neighbourhood is flat, so the result is the clear colour, whatever the
    // history; and it wrote the history it did not read.
    const std::vector<float> result = pixelsOf(history->outputs[0].value.u);
    const float* corner = &result[(static_cast<size_t>(height - 6) * width + width - 6) * 4];
    EXPECT_NEAR(corner[0], clearRed, 1e-3);
    EXPECT_NEAR(corner[1], clearGreen, 1e-3);
    EXPECT_NEAR(corner[2], blue, 2e-3);
    histories.push_back(history->outputs[1].value.u);
    EXPECT_EQ(history->historyTextures[0], histories.back());
    if (frame >= 1) {
      EXPECT_EQ(history->historyTextures[1], histories[frame - 1]) << "reads last frame's history";
    }
  }
  stopMusic();
  EXPECT_NE(histories[0], histories[1]);
  EXPECT_EQ(histories[0], histories[2]);
}

}  // namespace
