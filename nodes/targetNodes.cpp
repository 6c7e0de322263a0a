// Nodes that handle framebuffers as graph values: the target node makes one,
// the clear node clears one it receives, the attachment node turns one back
// into a texture.
#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "nodes/bounds.h"
#include "nodes/nodeTypes.h"
#include "nodes/renderTarget.h"

TargetNode::~TargetNode() { deleteRenderTarget(target); }

namespace {

// Whether the value lies within low..high; when not, says so (once per node).
bool acceptable(Node& node, int32_t value, int32_t low, int32_t high, const char* what) {
  if (value >= low && value <= high) return true;
  sayRefused(node, value, low, high, "TargetNode", what, "no framebuffer is made (output -1)");
  return false;
}

}  // namespace

void TargetNode::evaluate() {
  int32_t width = inputValue(0).i;
  int32_t height = inputValue(1).i;
  int32_t count = inputValue(2).i;
  const bool depth = inputValue(3).i > 0;
  if (!acceptable(*this, width, 1, maxRenderTargetSize, "render target width") ||
      !acceptable(*this, height, 1, maxRenderTargetSize, "render target height") ||
      !acceptable(*this, count, 1, maxColorAttachments, "colour texture count")) {
    outputs[0].value.i = -1;  // the old target, and outputs 1 and 2, stay
    return;
  }
  // Beyond what the driver draws into at once, the framebuffer could not be made.
  count = heldWithin(*this, count, 1, attachmentCountFor(count), "TargetNode", "colour texture count");
  // The nodes that draw into this framebuffer take its size from outputs 1
  // and 2, so at a reduced scale their viewports follow.
  width = boundedTargetSize(*this, width, "TargetNode", "render target width");
  height = boundedTargetSize(*this, height, "TargetNode", "render target height");
  if (target && (target->attachmentCount != count || target->width != width || target->height != height ||
                 (target->depthTexture != 0) != depth))
    deleteRenderTarget(target);
  if (!target) target = newRenderTarget(width, height, count, depth, GL_RGBA32F, "target node");
  if (!target) {
    outputs[0].value.i = -1;
    return;
  }
  outputs[0].value.u = target->framebuffer.name;
  outputs[1].value.i = target->width;
  outputs[2].value.i = target->height;
}

void ClearNode::evaluate() {
  const int32_t framebuffer = inputValue(-3).i;
  if (!framebufferConnected() || framebuffer == -1) return;
  const int32_t width = boundedViewportSize(*this, inputValue(-2).i, "ClearNode", "viewport width");
  const int32_t height = boundedViewportSize(*this, inputValue(-1).i, "ClearNode", "viewport height");

  GLint savedFramebuffer = 0;
  GLint savedViewport[4];
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_VIEWPORT, savedViewport);
  glViewport(0, 0, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

  glClearColor(inputValue(0).f, inputValue(1).f, inputValue(2).f, 1.0f);
  if (inputValue(3).i > 0) {
    glDepthMask(GL_TRUE);  // left on: the scene passes after a clear write depth
    glClearDepth(100.0);   // clamped to 1
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_COLOR_BUFFER_BIT);
  }

  glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
  glBindFramebuffer(GL_FRAMEBUFFER, savedFramebuffer);
  dirty = true;  // clears again every frame
}

namespace {

// The texture attached at color attachment index of framebuffer, or -1 when
// there is none. The window's framebuffer has no color attachments to ask
// about, and asking an attachment that holds no texture for a texture name
// is an error, so neither is queried.
int32_t attachedTexture(int32_t framebuffer, int32_t index) {
  static GLint maxAttachments = 0;  // fixed for the context
  if (maxAttachments == 0) glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &maxAttachments);
  if (framebuffer == 0 || index >= maxAttachments) return -1;
  GLint savedFramebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  GLint objectType = GL_NONE;
  GLint name = 0;
  const GLenum attachment = GL_COLOR_ATTACHMENT0 + index;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &objectType);
  if (objectType == GL_TEXTURE)
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  glBindFramebuffer(GL_FRAMEBUFFER, savedFramebuffer);
  return name != 0 ? name : -1;
}

}  // namespace

void AttachmentNode::evaluate() {
  const int32_t framebuffer = inputValue(-3).i;
  const int32_t index = inputValue(0).i;
  if (framebufferConnected() && framebuffer != -1 && index >= 0)
    outputs[0].value.i = attachedTexture(framebuffer, index);
  else
    outputs[0].value.i = -1;
}
