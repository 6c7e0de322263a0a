// What the nodes that run a program share: whether a node has a program to
// run, the uniforms they set themselves, and handing a target's textures to
// their outputs.
#pragma once

#include <cstdint>

#include "graph/node.h"

struct RenderTarget;

// True when the program index names a built program. A negative index means
// "no program"; an index whose program was not built is treated the same, so
// that no uniform or draw call goes out without a current program.
bool hasProgram(int32_t program);

// True when the node sets the uniform at location itself: the program has it
// active and no parameter of the program feeds it.
bool nodeSetsUniform(int32_t program, int32_t location);

// Frame index at location 100 and pixel size at 1000, each only where the
// program has it.
void setFrameUniforms(int32_t program, int32_t width, int32_t height);

// Each texture output, in order, gets the next color texture of the target;
// with no target (the heap was exhausted) each gets -1.
void handOutTextures(Node& node, const RenderTarget* target);
