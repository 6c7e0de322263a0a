/*
 * Compiles and links shader programs from files under the source tree's shaders folder, draws
 * three vertices into fresh float textures, reads a texture back as RGBA floats and saves pixels
 * as an 8-bit PNG. The calls need a current GL context. The caller's framebuffer, viewport and
 * active texture unit are saved and put back, so a probe leaves a test's own setup in place.
 */
#include "tests/support/shaderProbe.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>

#include "tools/shaderIncludes.h"

namespace {

// The probe's target textures are bound on a unit of their own, so that the
// inputs a test has bound stay in place.
constexpr GLenum scratchUnit = GL_TEXTURE31;

// Saves the active texture unit and switches to unit 31; the destructor restores the saved unit,
// so binds made inside its scope leave the test's units untouched.
struct ScratchUnit {
  GLint saved = 0;
  ScratchUnit() {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &saved);
    glActiveTexture(scratchUnit);
  }
  ~ScratchUnit() { glActiveTexture(static_cast<GLenum>(saved)); }
};

const std::string shaderDir = std::string(BRANTIVO_SOURCE_DIR) + "/shaders";

GLuint compile(const ProbeStage& stage) {
  std::string joined, error;
  // The stage text goes through joinShaderText with the shaders folder; when that fails, its error
  // becomes a gtest failure and 0 means no shader.
  if (!joinShaderText(shaderDir, stage.text, joined, error)) {
    ADD_FAILURE() << error;
    return 0;
  }
  GLuint shader = glCreateShader(stage.type);
  const char* text = joined.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // A 64 KiB buffer takes the log; printing it through c_str stops at the first NUL and drops
    // the unused zeros.
    std::string log(65536, '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    ADD_FAILURE() << "compile failed:\n" << log.c_str();
    return 0;
  }
  return shader;
}

}  // namespace

std::string stageFile(const char* fileName) {
  std::string joined, error;
  // The joined text is returned even on failure, after the error is recorded as a gtest failure.
  if (!joinShaderSource(shaderDir, fileName, joined, error)) ADD_FAILURE() << error;
  return joined;
}

GLuint buildProbeProgram(const std::vector<ProbeStage>& stages) {
  GLuint program = glCreateProgram();
  for (const ProbeStage& stage : stages) {
    GLuint shader = compile(stage);
    // A zero from compile ends the build with 0 at once, its failure already recorded.
    if (!shader) return 0;
    glAttachShader(program, shader);
  }
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::string log(65536, '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    ADD_FAILURE() << "link failed:\n" << log.c_str();
    return 0;
  }
  return program;
}

std::vector<GLuint> renderToTextures(GLuint program, int width, int height, int count) {
  GLint savedFramebuffer = 0, savedViewport[4];
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_VIEWPORT, savedViewport);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  std::vector<GLuint> textures(count);
  std::vector<GLenum> buffers(count);
  {
    ScratchUnit unit;
    glGenTextures(count, textures.data());
    for (int k = 0; k < count; ++k) {
      glBindTexture(GL_TEXTURE_2D, textures[k]);
      // RGBA32F storage with no initial data; the clear below sets every texel to zero before
      // drawing.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
      // Texture k becomes colour attachment k and draw buffer k, so fragment output location k
      // lands in textures[k].
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + k, GL_TEXTURE_2D, textures[k], 0);
      buffers[k] = GL_COLOR_ATTACHMENT0 + k;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glDrawBuffers(count, buffers.data());
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(program);
  // Three vertices with no attribute setup here, so the vertex stage makes its own positions.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
  glUseProgram(0);
  // The caller's framebuffer and viewport are put back; the textures outlive the framebuffer and
  // are the caller's to delete.
  glBindFramebuffer(GL_FRAMEBUFFER, savedFramebuffer);
  glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
  glDeleteFramebuffers(1, &framebuffer);
  return textures;
}

std::vector<float> readTexture(GLuint texture, int width, int height) {
  // width × height × 4 floats, widened to size_t before multiplying.
  std::vector<float> pixels(static_cast<std::size_t>(width) * height * 4);
  ScratchUnit unit;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

std::vector<float> renderProbe(GLuint program, int width, int height, int attachments, int readAttachment) {
  std::vector<GLuint> textures = renderToTextures(program, width, height, attachments);
  // readAttachment must lie below attachments; every texture is deleted after the read.
  std::vector<float> pixels = readTexture(textures[readAttachment], width, height);
  glDeleteTextures(attachments, textures.data());
  return pixels;
}

GLuint makeFloatTexture(int width, int height, const std::vector<float>& rgba) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Binds on whichever unit is active and leaves the texture bound there; rgba must hold width ×
  // height × 4 floats.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

bool writeProbePng(const char* path, int width, int height, const std::vector<float>& rgba) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        // GL's first row is the bottom one and a PNG's is the top, so rows are taken in reverse;
        // alpha is dropped.
        const float v = rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4 + c];
        // Each channel is clamped to 0..1, then scaled and rounded: 0.5 gives 0.5 × 255 + 0.5 =
        // 128.0, stored as 128.
        bytes[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
            static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
      }
  return stbi_write_png(path, width, height, 3, bytes.data(), width * 3) != 0;
}
