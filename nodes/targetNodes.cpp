// Nodes that handle framebuffers as graph values: the target node makes one,
// the clear node clears one it receives, the attachment node turns one back
// into a texture.
#include "gl/displayMode.h"
#include "gl/glFunctions.h"
#include "nodes/nodeTypes.h"
#include "nodes/renderTarget.h"

TargetNode::~TargetNode() { deleteRenderTarget(target); }

void TargetNode::evaluate() {
  int32_t width = inputValue(0).i;
  int32_t height = inputValue(1).i;
  const int32_t count = inputValue(2).i;
  const bool depth = inputValue(3).i > 0;
  if (width < 1 || height < 1 || count < 1 || count > maxColorAttachments) {
    outputs[0].value.i = -1;  // the old target, and outputs 1 and 2, stay
    return;
  }
  // The nodes that draw into this framebuffer take its size from outputs 1
  // and 2, so at a reduced scale their viewports follow.
  width = scaledTargetSize(width);
  height = scaledTargetSize(height);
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
  const int32_t width = inputValue(-2).i;
  const int32_t height = inputValue(-1).i;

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
