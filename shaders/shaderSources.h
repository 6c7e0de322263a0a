// The GLSL stage sources embedded at build time, each already joined with the
// shared code it includes. Sources are edited as files in this folder.
#pragma once

// The joined text of a stage file such as "44_MainScene.frag.glsl"; null if
// there is no such file.
const char* shaderSource(const char* fileName);
