// Values that reach GL as a size, a count or an index and that a show can
// feed through a link. The show checker bounds constants only, so each is
// held, where it is used, within what GL and the driver take: a value
// outside is clamped (or, where the type says so, refused), and the first
// such value of a node is said in one line naming the node; later ones,
// every frame after, are held silently. The show goes on.
#pragma once

#include <cstdint>

#include "graph/node.h"

// A render target's authored width or height: 1 to this, as the show
// checker holds constants to.
constexpr int32_t maxRenderTargetSize = 8192;

// `value` held to low..high; when it lies outside, the node's first such
// value is said: "node N (TYPE): WHAT VALUE lies outside LOW to HIGH; HELD
// is used". `type` is the node's type as show files name it.
int32_t heldWithin(Node& node, int32_t value, int32_t low, int32_t high, const char* type, const char* what);

// Says, once per node, that a value was refused: "node N (TYPE): WHAT VALUE
// lies outside LOW to HIGH; OUTCOME".
void sayRefused(Node& node, int32_t value, int32_t low, int32_t high, const char* type, const char* what,
                const char* outcome);

// The largest side of a texture, a renderbuffer and a viewport the driver
// takes, and the smallest of those: what any render target side must keep to.
int32_t driverTargetSizeLimit();

// A render target side from its authored size: held to 1 to
// maxRenderTargetSize, then scaled by --scale, then held to the driver's limit.
int32_t boundedTargetSize(Node& node, int32_t authored, const char* type, const char* what);

// A viewport side that a node receives with a framebuffer: 0 to the driver's
// largest viewport.
int32_t boundedViewportSize(Node& node, int32_t size, const char* type, const char* what);
