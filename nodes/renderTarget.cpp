/*
 * Creates, reuses and frees the off-screen render targets that drawing nodes render into, and
 * tracks each one so they can all be cleared together. newRenderTarget and deleteRenderTarget are
 * the only way targets enter and leave liveTargets. Between keepTargetsForReuse and
 * releaseKeptTargets, deleted targets go into a pool instead of being destroyed, and a matching
 * request takes one back from the pool. begin and end bracket each drawing pass: they bind the
 * target's framebuffer and viewport and then put back whatever was bound before.
 */
#include "nodes/renderTarget.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gl/glFunctions.h"
#include "platform/messages.h"
#include "platform/platform.h"

// The flag is reset without touching GL, so a freshly generated name is always bound by the next
// bind call.
void FramebufferObject::create() {
  bound = false;
  glGenFramebuffers(1, &name);
}

void FramebufferObject::bind() {
  // The flag only reflects calls made through these methods; a bind made directly with GL
  // elsewhere is not seen here.
  if (bound) return;
  glBindFramebuffer(GL_FRAMEBUFFER, name);
  bound = true;
}

void FramebufferObject::unbind() {
  if (!bound) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  bound = false;
}

namespace {

void setSamplingParameters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
}

const char* formatName(GLenum internalFormat) {
  switch (internalFormat) {
    case GL_RGBA32F: return "RGBA32F";
    case GL_RGBA16F: return "RGBA16F";
    default: return "floating-point";
  }
}

// Drawing into a target that GL could not make would show garbage for the
// rest of the show, so it is a failure of start-up: one line, exit code 1.
[[noreturn]] void cannotCreate(const RenderTarget& target, GLenum internalFormat, bool depth, const char* why,
                               unsigned code) {
  char text[240];
  // snprintf cuts the message off at 239 characters rather than overrunning the buffer.
  std::snprintf(text, sizeof text, "cannot create a %dx%d render target of %d %s texture%s%s: %s (0x%04x)",
                target.width, target.height, target.attachmentCount, formatName(internalFormat),
                target.attachmentCount == 1 ? "" : "s", depth ? " and a depth texture" : "", why, code);
  platform::fatalError(text);
}

void checkCreated(const RenderTarget& target, GLenum internalFormat, bool depth) {
  // Only the first pending error is read, which is why create drains older errors before it
  // begins.
  const GLenum error = glGetError();
  if (error == GL_OUT_OF_MEMORY) cannotCreate(target, internalFormat, depth, "out of GPU memory", error);
  if (error != GL_NO_ERROR) cannotCreate(target, internalFormat, depth, "OpenGL refused it", error);
  // The status check applies to the framebuffer currently bound, so this must run while the
  // target's own framebuffer is still bound.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    cannotCreate(target, internalFormat, depth, "the framebuffer is incomplete", status);
}

}  // namespace

void RenderTarget::create(int32_t w, int32_t h, int32_t n, bool depth, GLenum format) {
  assert(n >= 1 && n <= maxColorAttachments);
  // Errors that earlier calls left are not this target's.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) continue;
  framebuffer.create();
  currentLevel = 0;
  width = w;
  height = h;
  attachmentCount = n;
  internalFormat = format;
  hasDepth = depth;

  GLenum drawBuffers[maxColorAttachments];
  glGenTextures(n, colorTextures);
  for (int32_t i = 0; i < n; ++i) {
    glBindTexture(GL_TEXTURE_2D, colorTextures[i]);
    setSamplingParameters();
    // A null data pointer allocates level 0 without uploading anything; the other mip levels do
    // not exist until something creates them.
    glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
  }
  depthTexture = 0;
  if (depth) {
    glGenTextures(1, &depthTexture);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    setSamplingParameters();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, w, h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  }

  framebuffer.bind();
  for (int32_t i = 0; i < n; ++i) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, colorTextures[i], 0);
    drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
  }
  if (depth) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
  // Without this call only attachment 0 would receive output; the fragment outputs map one-to-one
  // onto attachments 0 to n-1.
  glDrawBuffers(n, drawBuffers);
  checkCreated(*this, format, depth);
  framebuffer.unbind();
}

void RenderTarget::destroy() {
  if (depthTexture) glDeleteTextures(1, &depthTexture);
  glDeleteTextures(attachmentCount, colorTextures);
  // Unbinding before the delete keeps the bound flag false, so that a later create starts from a
  // consistent state.
  framebuffer.unbind();
  glDeleteFramebuffers(1, &framebuffer.name);
}

namespace {

// A mip level is at least one pixel along each side: past the level where
// the shorter side reaches one, only the longer side halves.
int32_t levelSize(int32_t size, int32_t level) { return size >> level > 0 ? size >> level : 1; }

}  // namespace

void RenderTarget::begin() {
  // The saved binding and viewport belong to this target, so begin and end must be paired with no
  // other begin of the same target in between.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_VIEWPORT, savedViewport);
  // For example, a 924-pixel-wide target at level 3 gets a viewport 115 pixels wide.
  glViewport(0, 0, levelSize(width, currentLevel), levelSize(height, currentLevel));
  framebuffer.bind();
}

void RenderTarget::end() {
  // Unbinding first clears the bound flag, so the next begin binds again even after end has
  // restored some other framebuffer.
  framebuffer.unbind();
  glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
  glBindFramebuffer(GL_FRAMEBUFFER, savedFramebuffer);
}

void RenderTarget::setLevel(int32_t k) {
  for (int32_t i = 0; i < attachmentCount; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, colorTextures[i]);
    if (k == 0) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
      // Levels 0 to 7 become sampleable again, with mipmapped filtering across them.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 7);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
      // Sampling sees only the level above the one being written.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, k - 1);
      // With the base and max level both set to k-1, a shader reads only the level it is
      // downsampling from and never the level it is writing to.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, k - 1);
    }
    // This reattaches the framebuffer that is currently bound, which is why setLevel is only
    // called between begin and end. The loop leaves the active unit at attachmentCount-1.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, colorTextures[i], k);
  }
  currentLevel = k;
  glViewport(0, 0, levelSize(width, k), levelSize(height, k));
}

void RenderTarget::bindTexture(GLenum unit, int32_t index) {
  glActiveTexture(unit);
  glBindTexture(GL_TEXTURE_2D, colorTextures[index]);
}

void RenderTarget::bindFirstTexture() { bindTexture(GL_TEXTURE0, 0); }

void RenderTarget::attachSecondColor(uint32_t texture) {
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, texture, 0);
}

int32_t attachmentCountFor(int32_t outputCount) {
  static GLint driverLimit = 0;  // fixed for the context
  // The limit is queried once and then kept; a driver reporting 0 or more than 16 falls back to
  // 16. For example, with 8 attachments and 8 draw buffers, 10 outputs give 8 and 0 outputs give
  // 1.
  if (driverLimit == 0) {
    GLint attachments = 0, drawBuffers = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
    driverLimit = attachments < drawBuffers ? attachments : drawBuffers;
    if (driverLimit < 1 || driverLimit > maxColorAttachments) driverLimit = maxColorAttachments;
  }
  if (outputCount < 1) return 1;
  return outputCount > driverLimit ? driverLimit : outputCount;
}

// Because the allocation is noexcept, the new-expression yields null instead of throwing, and
// calloc zeroes every field.
void* RenderTarget::operator new(std::size_t size) noexcept { return std::calloc(1, size); }

void RenderTarget::operator delete(void* block) noexcept { std::free(block); }

namespace {

bool keepingTargets = false;
std::vector<RenderTarget*> keptTargets;
int32_t keptTargetsTaken = 0;
// Targets held in the kept pool stay in this list as well, because deleteRenderTarget does not
// remove them while keeping.
std::vector<RenderTarget*> liveTargets;  // every target made and not destroyed

// Zero in every color attachment and the farthest depth, as a new target
// starts; leaves framebuffer 0 bound.
void clearTarget(RenderTarget& t) {
  t.currentLevel = 0;
  t.framebuffer.bind();
  // The color mask, depth mask and scissor test all affect glClearBuffer, so they are forced open
  // here and the pushed state restores them afterwards.
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  const GLfloat zero[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < t.attachmentCount; ++i) glClearBufferfv(GL_COLOR, i, zero);
  const GLfloat farthest = 1;
  if (t.hasDepth) glClearBufferfv(GL_DEPTH, 0, &farthest);
  glPopAttrib();
  t.framebuffer.unbind();
}

// A kept target that fits, cleared, or null.
RenderTarget* takeKeptTarget(int32_t width, int32_t height, int32_t attachmentCount, bool depth, GLenum format) {
  for (std::size_t k = 0; k < keptTargets.size(); ++k) {
    RenderTarget* t = keptTargets[k];
    if (t->width != width || t->height != height || t->attachmentCount != attachmentCount || t->hasDepth != depth ||
        t->internalFormat != format)
      continue;
    // Erasing the entry makes a kept target go to at most one new owner.
    keptTargets.erase(keptTargets.begin() + static_cast<std::ptrdiff_t>(k));
    clearTarget(*t);
    t->drawnOnce = false;
    // As create leaves it: the last texture it made bound on the active unit.
    glBindTexture(GL_TEXTURE_2D, depth ? t->depthTexture : t->colorTextures[attachmentCount - 1]);
    ++keptTargetsTaken;
    return t;
  }
  return nullptr;
}

}  // namespace

RenderTarget* newRenderTarget(int32_t width, int32_t height, int32_t attachmentCount, bool depth, GLenum internalFormat,
                              const char* owner) {
  if (keepingTargets)
    if (RenderTarget* kept = takeKeptTarget(width, height, attachmentCount, depth, internalFormat)) return kept;
  RenderTarget* target = new RenderTarget();
  if (!target) {
    static bool reported = false;
    if (!reported) platform::say(platform::MessageLevel::Warning, "out of memory for a render target of a %s", owner);
    reported = true;
    // Returning null lets the caller hand out -1 textures rather than crash.
    return nullptr;
  }
  target->create(width, height, attachmentCount, depth, internalFormat);
  liveTargets.push_back(target);
  return target;
}

void deleteRenderTarget(RenderTarget*& target) {
  if (!target) return;
  if (keepingTargets) {
    // The target stays alive and stays in liveTargets; only the caller's pointer is nulled.
    keptTargets.push_back(target);
    target = nullptr;
    return;
  }
  liveTargets.erase(std::remove(liveTargets.begin(), liveTargets.end(), target), liveTargets.end());
  target->destroy();
  delete target;
  target = nullptr;
}

void clearEveryTarget() {
  for (RenderTarget* target : liveTargets)
    if (!target->drawnOnce) clearTarget(*target);
}

void keepTargetsForReuse() {
  keepingTargets = true;
  keptTargetsTaken = 0;
}

int32_t releaseKeptTargets() {
  // Keeping is switched off first, so the deleteRenderTarget calls below really destroy the
  // targets instead of returning them to the pool.
  keepingTargets = false;
  for (RenderTarget* target : keptTargets) deleteRenderTarget(target);
  keptTargets.clear();
  return keptTargetsTaken;
}

// The strip of three vertices is a single triangle with no vertex buffer; the vertex stage derives
// the positions.
void drawFullScreen() { glDrawArrays(GL_TRIANGLE_STRIP, 0, 3); }
