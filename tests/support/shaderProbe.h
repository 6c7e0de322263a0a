// Builds small programs from the shader folder and renders them into
// floating-point targets for pixel probes (needs useHeadlessGl first).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gl/glFunctions.h"

struct ProbeStage {
  GLenum type;
  std::string text;  // GLSL text; `#include "..."` lines are joined from the shader folder
};

// The text of a stage file of the shader folder, joined with what it includes.
std::string stageFile(const char* fileName);

// Compiles and links the stages; on failure records a test failure with the
// info log and returns 0.
GLuint buildProbeProgram(const std::vector<ProbeStage>& stages);

// Draws the full-screen triangle with the program current into a new
// width x height target of `attachments` RGBA32F textures and returns
// attachment `readAttachment` as RGBA floats, bottom row first.
std::vector<float> renderProbe(GLuint program, int width, int height, int attachments = 1, int readAttachment = 0);

// Draws the full-screen triangle with the program current into `count` new
// RGBA32F textures (linear filtering, mirrored edges) and keeps them, for
// chains of passes; the caller deletes them.
std::vector<GLuint> renderToTextures(GLuint program, int width, int height, int count);

// Level 0 of a texture as RGBA floats, bottom row first.
std::vector<float> readTexture(GLuint texture, int width, int height);

// A texture of RGBA floats (bottom row first) for probes that read inputs,
// left bound on the active texture unit. renderProbe leaves every unit's
// binding as it found it.
GLuint makeFloatTexture(int width, int height, const std::vector<float>& rgba);

// Writes RGBA floats as an 8-bit PNG (clamped), top row first, for looking at results.
bool writeProbePng(const char* path, int width, int height, const std::vector<float>& rgba);
