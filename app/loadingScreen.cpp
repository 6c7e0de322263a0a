/*
 * Draws the loading picture with fixed-function OpenGL. A bar grows inward from radius 1 over the
 * first half of the progress, then 24 rays lengthen around a ring over the second half, and one
 * glyph sits below them. The glyph comes from a symbol font turned into display lists by
 * createLoadingFont, which must run first because drawing reads its metrics. showLoadingProgress
 * draws and presents a frame, sleeps 50 ms, adds the measured pause to the startup pauses and
 * handles waiting window messages.
 */
#include "app/loadingScreen.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "gl/glFunctions.h"
#include "platform/fonts.h"
#include "platform/platform.h"
#include "profile/profiler.h"

namespace {

constexpr unsigned char loadingGlyph = 'N';

struct LoadingFont {
  GLuint listBase = 0;
  platform::GlyphMetricsFloat metrics[256] = {};
};
// Filled by createLoadingFont and read by drawLoadingScreen.
LoadingFont loading;

// A white quad along the x axis from radius `from` to `to`, 0.05 thick.
void drawBar(float from, float to) {
  glBegin(GL_QUADS);
  glVertex2f(to, -0.025f);
  glVertex2f(from, -0.025f);
  glVertex2f(from, 0.025f);
  glVertex2f(to, 0.025f);
  glEnd();
}

// Twelve pairs of 15-degree turns make 24 bars around a full 360 degrees, leaving the matrix
// facing as before. Short rays reach radius 0.45 to 0.60 and long rays 0.45 to 0.80.
void drawRays(float shortAmount, float longAmount) {
  const float shortEnd = 0.45f + 0.15f * shortAmount;
  const float longEnd = 0.45f + 0.35f * longAmount;
  for (int pair = 0; pair < 12; ++pair) {
    glRotatef(15, 0, 0, 1);
    drawBar(0.45f, shortEnd);
    glRotatef(15, 0, 0, 1);
    drawBar(0.45f, longEnd);
  }
}

}  // namespace

void createLoadingFont() {
  platform::OutlineFont* font = platform::createFont("Webdings", platform::FontCharset::Symbol);
  // One list per character code, so a byte can be called directly after glListBase.
  loading.listBase = glGenLists(256);
  platform::useFontOutlines(font, 0, 255, loading.listBase, 0.0f, 0.2f, loading.metrics);
  platform::destroyFont(font);  // the lists hold the glyphs
}

void showLoadingProgress(uint32_t step, uint32_t steps) {
  glUseProgram(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Step 3 of 12 draws progress 0.25.
  drawLoadingScreen(static_cast<float>(step) / static_cast<float>(steps));
  platform::swapBuffers();
  const auto pauseStart = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The measured time is recorded rather than a fixed 50 ms.
  addStartupPause(std::chrono::steady_clock::now() - pauseStart);
  platform::dispatchWaitingMessages();
}

void drawLoadingScreen(float progress) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Keeps circles round on a 16:9 screen.
  glScalef(0.5625f, 1, 1);
  glScalef(0.5f, 0.5f, 1);

  // Below 0.5 the bar covers radii 1 - 2p to 1: at p = 0.25 it spans 0.5 to 1. From 0.5 on, the
  // bar is full, the short rays reach full length at p = 1, and the long rays reach only 1.5 * 0.5
  // = 0.75 of theirs, ending at 0.45 + 0.35 * 0.75 = 0.7125.
  float bar = 2 * progress, shortAmount = 0, longAmount = 0;
  if (progress >= 0.5f) {
    const float a = progress - 0.5f;
    bar = 1;
    shortAmount = std::min(2 * a, 1.0f);
    longAmount = std::min(1.5f * a, 1.0f);
  }
  glColor4f(1, 1, 1, 1);
  drawBar(1 - bar, 1);
  drawRays(shortAmount, longAmount);

  // Centres the glyph by half its advance and lowers it by 0.3125.
  glTranslatef(-loading.metrics[loadingGlyph].cellIncX / 2, -0.3125f, 0);
  // Left off for good: the graph's clear node turns depth writes back on.
  glDepthMask(GL_FALSE);
  // The list base is restored when the list attributes are popped.
  glPushAttrib(GL_LIST_BIT);
  glListBase(loading.listBase);
  glCallLists(1, GL_UNSIGNED_BYTE, &loadingGlyph);
  glPopAttrib();

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}
