// Video scopes of a picture: the program places one additive point per
// sample in a waveform area (left) and a vectorscope (right); a white
// graticule is drawn over both with fixed-function lines.
#include <cmath>

#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "nodes/bounds.h"
#include "nodes/nodeTypes.h"
#include "nodes/programPasses.h"
#include "nodes/renderTarget.h"
#include "programs/programTable.h"
#include "programs/programs.h"

namespace {

constexpr int32_t scopesWidth = 924;
constexpr int32_t scopesHeight = 256;
constexpr int ellipseVertices = 360;
// One sample of the picture per pixel of the scopes at most: a count far
// beyond (a link can give two billion) would hold the GPU for minutes.
constexpr int32_t maxScopesPoints = scopesWidth * scopesHeight;

// An ellipse centred at (0.82, 0.5) in graticule coordinates (0 to 1 over the target).
void ellipse(double radiusU, double radiusV) {
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < ellipseVertices; ++i) {
    const float t = static_cast<float>(i * 6.2831854820251465 / ellipseVertices);
    glVertex2f(static_cast<float>(0.8200000524520874 + radiusU * std::sin(static_cast<double>(t))),
               static_cast<float>(0.5 + radiusV * std::cos(static_cast<double>(t))));
  }
  glEnd();
}

void drawGraticule() {
  glDisable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  glPushMatrix();
  glScalef(2, 2, 1);
  glTranslatef(-0.5f, -0.5f, 0);
  glBegin(GL_LINES);  // the waveform area's 10 % and 90 % lines
  glVertex2f(0, 0.1f);
  glVertex2f(0.64f, 0.1f);
  glVertex2f(0, 0.9f);
  glVertex2f(0.64f, 0.9f);
  glEnd();
  ellipse(0.17999997735023499, 0.5);
  ellipse(0.13499999046325684, 0.375);
  glBegin(GL_LINES);  // diagonals through the vectorscope's centre
  glVertex2f(0.69850004f, 0.1315f);
  glVertex2f(0.9415f, 0.8685f);
  glVertex2f(0.98344004f, 0.27850002f);
  glVertex2f(0.65656006f, 0.7215f);
  glEnd();
  glPopMatrix();
  glEnable(GL_TEXTURE_2D);
}

}  // namespace

ScopesNode::~ScopesNode() { deleteRenderTarget(target); }

void ScopesNode::evaluate() {
  const int32_t program = programIndex();
  const int32_t pointCount =
      heldWithin(*this, inputValue(pointCountInput()).i, 0, maxScopesPoints, "ScopesNode", "point count");
  const int32_t attachments = attachmentCountFor(outputCount);
  if (target && target->attachmentCount != attachments) deleteRenderTarget(target);
  if (!target)
    target = newRenderTarget(scaledTargetSize(scopesWidth), scaledTargetSize(scopesHeight), attachments, false,
                             GL_RGBA32F, "scopes node");
  if (!target) return handOutTextures(*this, nullptr);

  const bool drawing = hasProgram(program);
  target->begin();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (drawing) {
    bindProgramParameters(*this);
    setFrameUniforms(program, target->width, target->height);
    if (nodeSetsUniform(program, pointCountLocation)) glUniform1f(pointCountLocation, static_cast<float>(pointCount));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glDrawArrays(GL_POINTS, 0, pointCount);
    glDisable(GL_BLEND);
    glUseProgram(0);
    drawGraticule();
  } else {
    glClearColor(1, 0, 0, 1);  // no program: opaque red
    glClear(GL_COLOR_BUFFER_BIT);
  }
  target->end();
  handOutTextures(*this, target);
  if (drawing) {
    releaseProgramParameters(*this);
    glUseProgram(0);
  }
}
