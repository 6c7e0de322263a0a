// The nodes that run one program over a whole viewport: into a target of
// their own (pass), into a framebuffer they receive (screen pass), down a mip
// pyramid (pyramid pass), or with a history that swaps every run (feedback).
#include <utility>

#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "nodes/bounds.h"
#include "nodes/nodeTypes.h"
#include "nodes/programPasses.h"
#include "nodes/renderTarget.h"
#include "programs/ownPrograms.h"
#include "programs/programTable.h"
#include "programs/programs.h"

namespace {

constexpr int32_t pyramidLevels = 8;

void setPixelSize(int32_t width, int32_t height) {
  glUniform2f(pixelSizeLocation, 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
}

// Whether taps of the texture at whole texels from a pixel of a target of
// this size land on texel centres and wrap as the fetches of the programs
// wrap them: level 0 has the target's size and both axes mirror (as render
// targets do). False for no texture.
bool tapsLandOnTexels(int32_t texture, int32_t width, int32_t height) {
  if (texture <= 0) return false;
  GLint textureWidth = 0, textureHeight = 0, wrapS = 0, wrapT = 0;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &textureWidth);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &textureHeight);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
  return textureWidth == width && textureHeight == height && wrapS == GL_MIRRORED_REPEAT && wrapT == GL_MIRRORED_REPEAT;
}

// For programs that tap their first texture at whole-pixel offsets: whether
// those taps lie on its texel centres.
SpecialisedValue tapAlignment(ProgramNode& node, int32_t width, int32_t height) {
  SpecialisedValue aligned{tapsOnTexelsLocation, {}};
  if (!specialises(node.programIndex(), tapsOnTexelsLocation)) return aligned;
  for (int32_t i = node.firstParameterInput(); i < node.inputCount; ++i)
    if (node.inputs[i].type == slotTexture) {
      aligned.value.i = tapsLandOnTexels(node.inputValue(i).i, width, height) ? 1 : 0;
      break;
    }
  return aligned;
}

}  // namespace

bool hasProgram(int32_t program) { return program >= 0 && programObject(program) != 0; }

bool nodeSetsUniform(int32_t program, int32_t location) {
  if (!programUsesLocation(program, location)) return false;
  // A program may use one of these locations for a parameter of its own (the
  // blend program's float "Mode" sits at 100): the parameter keeps it.
  const ParameterRows rows = programRows(program);
  for (int32_t s = 0; s < rows.slotCount; ++s)
    if (rows.slots[s].location == location) return false;
  return true;
}

void setFrameUniforms(int32_t program, int32_t width, int32_t height) {
  if (nodeSetsUniform(program, frameIndexLocation)) glUniform1i(frameIndexLocation, frameCounter);
  if (nodeSetsUniform(program, pixelSizeLocation)) setPixelSize(width, height);
}

void handOutTextures(Node& node, const RenderTarget* target) {
  int32_t next = 0;
  for (int32_t j = 0; j < node.outputCount; ++j) {
    if (node.outputs[j].type != slotTexture) continue;
    const bool named = target && next < target->attachmentCount;
    node.outputs[j].value.i = named ? static_cast<int32_t>(target->colorTexture(next++)) : -1;
  }
}

PassNode::~PassNode() {
  deleteRenderTarget(target);
  deleteRenderTarget(pattern);
}

// A layer of the program that depends on the pixel alone is drawn when the
// target gets its size, not every run; binds it where the program reads it
// (with release set, unbinds it).
void PassNode::bindPattern(int32_t program, bool release) {
  const PixelPattern* entry = pixelPattern(program);
  const GLuint patternProgram = patternProgramObject(program);
  if (!entry || !patternProgram) return;
  if (release) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(entry->unit));
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    return;
  }
  if (pattern && (pattern->width != target->width || pattern->height != target->height)) deleteRenderTarget(pattern);
  if (!pattern) {
    pattern = newRenderTarget(target->width, target->height, 1, false, GL_RGBA32F, "pass node pattern");
    if (pattern) {
      pattern->drawnOnce = true;
      pattern->begin();
      glUseProgram(patternProgram);
      setPixelSize(pattern->width, pattern->height);
      drawFullScreen();
      pattern->end();
    }
  }
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(entry->unit));
  glBindTexture(GL_TEXTURE_2D, pattern ? pattern->colorTexture(0) : 0);
  glActiveTexture(GL_TEXTURE0);
}

void PassNode::evaluate() {
  const int32_t program = programIndex();
  const int32_t width = boundedTargetSize(*this, inputValue(widthInput()).i, "PassNode", "render target width");
  const int32_t height = boundedTargetSize(*this, inputValue(heightInput()).i, "PassNode", "render target height");
  const int32_t attachments = attachmentCountFor(outputCount);
  if (target && (target->attachmentCount != attachments || target->width != width || target->height != height))
    deleteRenderTarget(target);
  if (!target) {
    target = newRenderTarget(width, height, attachments, false, GL_RGBA32F, "pass node");
    if (!target) return handOutTextures(*this, nullptr);
    // A fresh target shows green until a program has drawn into it.
    target->begin();
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    target->end();
  }

  const bool drawing = hasProgram(program);
  if (drawing) bindPattern(program, false);
  target->begin();
  if (drawing) {
    const SpecialisedValue alignment = tapAlignment(*this, target->width, target->height);
    bindProgramParameters(*this, &alignment, 1);
    setFrameUniforms(program, target->width, target->height);
    drawFullScreen();
    glUseProgram(0);
  } else {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  target->end();
  handOutTextures(*this, target);
  if (drawing) {
    releaseProgramParameters(*this);
    bindPattern(program, true);
    glUseProgram(0);
  }
}

void ScreenPassNode::evaluate() {
  const int32_t program = programIndex();
  const int32_t framebuffer = inputValue(-3).i;
  if (framebuffer == -1 || !framebufferConnected()) return;
  int32_t width = boundedViewportSize(*this, inputValue(-2).i, "ScreenPassNode", "viewport width");
  int32_t height = boundedViewportSize(*this, inputValue(-1).i, "ScreenPassNode", "viewport height");

  GLint savedFramebuffer = 0;
  GLint savedViewport[4];
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_VIEWPORT, savedViewport);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  if (framebuffer == 0) {
    // The window: a band of the picture's aspect ratio, centred.
    width = letterboxWidth;
    height = letterboxHeight;
    glViewport((screenWidth - letterboxWidth) / 2, (screenHeight - letterboxHeight) / 2, width, height);
  }

  if (hasProgram(program)) {
    bindProgramParameters(*this);
    setFrameUniforms(program, width, height);
    glEnable(GL_DEPTH_TEST);
    drawFullScreen();
    glDisable(GL_DEPTH_TEST);
    releaseProgramParameters(*this);
    glUseProgram(0);
  }

  glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
  glBindFramebuffer(GL_FRAMEBUFFER, savedFramebuffer);
}

PyramidPassNode::~PyramidPassNode() {
  deleteRenderTarget(targets[0]);
  deleteRenderTarget(targets[1]);
}

// Level i: pass 0 reads the source (level 0) or the first target and writes
// level i of the second; pass 1 reads the second and writes level i of the
// first. So the first target ends up holding every level.
void PyramidPassNode::drawLevels(int32_t width, int32_t height) {
  RenderTarget* source = targets[0];
  RenderTarget* destination = targets[1];
  uint32_t levelWidth = static_cast<uint32_t>(width);
  uint32_t levelHeight = static_cast<uint32_t>(height);
  const bool sourceMatches = tapsLandOnTexels(inputValue(3).i, width, height);
  const int32_t program = programIndex();
  for (int32_t level = 0; level < pyramidLevels; ++level) {
    for (int32_t pass = 0; pass < 2; ++pass) {
      // Each level and direction has a build of its own, which holds its own uniforms.
      // Pass 1 reads the level it writes; pass 0 at level 0 reads the source.
      const bool tapsOnTexels = pass == 1 || (level == 0 && sourceMatches);
      SpecialisedValue draw[] = {{pyramidPassLocation, {}}, {pyramidLevelLocation, {}}, {tapsOnTexelsLocation, {}}};
      draw[0].value.i = pass;
      draw[1].value.i = level;
      draw[2].value.i = tapsOnTexels ? 1 : 0;
      const ProgramVariant& variant = programVariant(program, draw, 3);
      glUseProgram(variant.object);
      setPixelSize(static_cast<int32_t>(levelWidth), static_cast<int32_t>(levelHeight));
      if (!variant.compiledIn(pyramidLevelLocation)) glUniform1i(pyramidLevelLocation, level);
      if (!variant.compiledIn(pyramidPassLocation)) glUniform1i(pyramidPassLocation, pass);
      if (!variant.compiledIn(tapsOnTexelsLocation)) glUniform1i(tapsOnTexelsLocation, draw[2].value.i);
      if (level != 0 || pass != 0) std::swap(source, destination);
      destination->begin();
      destination->setLevel(level);
      if (level == 0 && pass == 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, inputValue(3).i < 0 ? 0 : inputValue(3).u);
      } else {
        source->bindFirstTexture();
      }
      drawFullScreen();
      destination->end();
      // The level just written may be sampled at every level again.
      destination->bindFirstTexture();
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 8);
    }
    if (levelWidth * levelHeight == 1) break;
    levelWidth = levelWidth >> 1 ? levelWidth >> 1 : 1;
    levelHeight = levelHeight >> 1 ? levelHeight >> 1 : 1;
  }
}

void PyramidPassNode::evaluate() {
  const int32_t program = programIndex();
  const int32_t width = boundedTargetSize(*this, inputValue(widthInput()).i, "PyramidPassNode", "render target width");
  const int32_t height =
      boundedTargetSize(*this, inputValue(heightInput()).i, "PyramidPassNode", "render target height");
  if (targets[0] && (targets[0]->width != width || targets[0]->height != height)) {
    deleteRenderTarget(targets[0]);
    deleteRenderTarget(targets[1]);
  }
  for (RenderTarget*& target : targets) {
    if (target) continue;
    target = newRenderTarget(width, height, 1, false, GL_RGBA32F, "pyramid pass node");
    if (!target) {
      outputs[0].value.i = -1;
      return;
    }
    glBindTexture(GL_TEXTURE_2D, target->colorTexture(0));
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  if (!hasProgram(program)) return;

  bindProgramParameters(*this);
  glActiveTexture(GL_TEXTURE0);
  drawLevels(width, height);
  releaseProgramParameters(*this);
  glUseProgram(0);
  outputs[0].value.u = targets[0]->colorTexture(0);
}

FeedbackPassNode::~FeedbackPassNode() { deleteTargetAndHistory(); }

void FeedbackPassNode::deleteTargetAndHistory() {
  if (!target) return;
  deleteRenderTarget(target);
  glDeleteTextures(2, historyTextures);
  historyTextures[0] = historyTextures[1] = 0;
}

void FeedbackPassNode::createTargetAndHistory(int32_t width, int32_t height) {
  target = newRenderTarget(width, height, 2, false, GL_RGBA16F, "feedback pass node");
  if (!target) return;
  glGenTextures(2, historyTextures);
  for (uint32_t texture : historyTextures) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // A new texture's contents are undefined, and the first run reads the
  // previous history: it starts black, so that the first frame of a show is
  // the same whatever memory the driver handed out.
  forgetHistory();
}

void FeedbackPassNode::forgetHistory() {
  if (!target) return;
  target->begin();
  glClearColor(0, 0, 0, 0);
  for (uint32_t texture : historyTextures) {
    target->attachSecondColor(texture);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  target->end();
}

// historyTextures[0] is the current history, [1] the previous one.
void FeedbackPassNode::evaluate() {
  const int32_t program = programIndex();
  const int32_t width = boundedTargetSize(*this, inputValue(widthInput()).i, "FeedbackPassNode", "render target width");
  const int32_t height =
      boundedTargetSize(*this, inputValue(heightInput()).i, "FeedbackPassNode", "render target height");
  // The target always has two attachments, whatever outputs the show gave
  // the node: comparing with those would make it afresh every frame.
  if (target && (target->width != width || target->height != height)) deleteTargetAndHistory();
  if (!target) createTargetAndHistory(width, height);
  if (!target) {
    outputs[0].value.i = outputs[1].value.i = -1;
    return;
  }
  if (!hasProgram(program)) return;

  const SpecialisedValue alignment = tapAlignment(*this, target->width, target->height);
  bindProgramParameters(*this, &alignment, 1);
  std::swap(historyTextures[0], historyTextures[1]);
  target->begin();
  // The program's second output goes into the current history.
  target->attachSecondColor(historyTextures[0]);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  setFrameUniforms(program, target->width, target->height);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, historyTextures[1]);
  drawFullScreen();
  releaseProgramParameters(*this);
  glUseProgram(0);
  target->end();
  outputs[0].value.u = target->colorTexture(0);
  outputs[1].value.u = historyTextures[0];
}
