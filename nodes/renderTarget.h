// Off-screen render targets: one framebuffer with 1 to 16 floating-point
// color textures of one size, an optional depth texture, and the mip level
// being rendered into. begin/end bind the target and put the previous
// framebuffer binding and viewport back, so a drawing node leaves that state
// as it found it.
#pragma once

#include <GL/gl.h>

#include <cstdint>

constexpr int32_t maxColorAttachments = 16;

// A framebuffer name with a bound flag of its own: bind and unbind only
// touch GL when the flag says they must.
struct FramebufferObject {
  bool bound = false;
  uint32_t name = 0;

  void create();  // glGenFramebuffers into name, not bound
  void bind();
  void unbind();  // binds framebuffer 0
};

struct RenderTarget {
  int32_t savedFramebuffer = 0;
  FramebufferObject framebuffer;
  uint32_t depthTexture = 0;  // 0 when the target has none
  uint32_t colorTextures[maxColorAttachments] = {};
  int32_t savedViewport[4] = {};
  int32_t currentLevel = 0;
  int32_t width = 0, height = 0;  // of level 0
  int32_t attachmentCount = 0;
  GLenum internalFormat = 0;
  bool hasDepth = false;
  // Drawn once when made, from the program alone (a pixel pattern), and read
  // ever after: it holds nothing of the frames, so clearEveryTarget keeps it.
  bool drawnOnce = false;

  // Builds the framebuffer and its textures (level 0 only). Leaves
  // framebuffer 0 bound and the last created texture bound on the active unit.
  // A target that GL cannot make (out of GPU memory, a size beyond the
  // driver's limits, an incomplete framebuffer) ends the process with one
  // line naming its size and format, and exit code 1.
  void create(int32_t width, int32_t height, int32_t attachmentCount, bool depth, GLenum internalFormat);
  void destroy();
  void begin();
  void end();
  // Renders into mip level k from now on; only between begin and end.
  void setLevel(int32_t level);
  void bindTexture(GLenum unit, int32_t index);
  void bindFirstTexture();
  // Replaces color attachment 1 of the bound framebuffer, leaving colorTextures alone.
  void attachSecondColor(uint32_t texture);
  uint32_t colorTexture(int32_t i) const { return colorTextures[i]; }

  // Targets come zero-filled from the heap; null when the heap is exhausted.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block) noexcept;
};

// Color attachments for a node with outputCount outputs: one per output,
// kept within 1 to maxColorAttachments, and within what the driver can draw
// into at once (8 on Mesa's llvmpipe), whatever the project says.
int32_t attachmentCountFor(int32_t outputCount);

// A new target, or null after reporting (once per process) that the heap is
// exhausted; owner names the node type in the report.
RenderTarget* newRenderTarget(int32_t width, int32_t height, int32_t attachmentCount, bool depth, GLenum internalFormat,
                              const char* owner);
// Destroys and frees the target, and forgets it; null does nothing.
void deleteRenderTarget(RenderTarget*& target);

// Across a rebuild of the graph (a live reload): from keepTargetsForReuse on,
// deleted targets are kept instead, and a new target of the same size,
// attachments, depth and format takes a kept one, cleared to zero as a new
// one would start. releaseKeptTargets destroys the ones no node took and
// returns how many were taken.
void keepTargetsForReuse();
int32_t releaseKeptTargets();

// Every target the frames draw into (not those drawn once), cleared as a new
// one starts: what the show drew before is gone (a seek starts the picture
// afresh).
void clearEveryTarget();

// One triangle that the full-screen vertex stage spreads over the viewport.
void drawFullScreen();
