#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "programs/programs.h"
#include "tests/programs/programTestSupport.h"

namespace {

using GetUniformfvFn = void (*)(GLuint, GLint, GLfloat*);
using GetIntegeriFn = void (*)(GLenum, GLuint, GLint*);

std::vector<float> uniformValue(GLuint program, const UniformSlot& slot) {
  std::vector<float> v(4, -999.0f);
  glQuery<GetUniformfvFn>("glGetUniformfv")(program, slot.location, v.data());
  v.resize(static_cast<std::size_t>(slot.components));
  return v;
}

GLint textureOnUnit(int32_t unit) {
  GLint name = -1;
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return name;
}

GLint indexedBinding(GLenum what, int32_t unit) {
  GLint name = -1;
  glQuery<GetIntegeriFn>("glGetIntegeri_v")(what, static_cast<GLuint>(unit), &name);
  return name;
}

GLuint imageTexture() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA16F, 4, 4);
  return texture;
}

GLuint storageBuffer() {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
  glBufferData(GL_SHADER_STORAGE_BUFFER, 64, nullptr, GL_DYNAMIC_DRAW);
  return buffer;
}

// A program of the library, built on first use, with its location list.
GLuint libraryProgram(int32_t program) {
  ensureProgramBuilt(program);
  return programObject(program);
}

}  // namespace

// Floats gather into each slot's vector in input order; an int input inside
// a vector neither breaks it nor takes a slot.
TEST(ProgramBindingTest, FloatsGatherIntoTheSlotsOfProgram35) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = libraryProgram(35);
  ASSERT_NE(program, 0u);
  const ParameterRows rows = parameterRows(35);
  TestNode test(35);
  test.addFloat(1).add(slotInt, 77).addFloat(2).addFloat(3);  // location 1
  test.add(slotTexture, 0);
  for (int v = 4; v <= 20; ++v) test.addFloat(static_cast<float>(v));
  test.add(slotTexture, 0);
  bindProgramParameters(*test.node);

  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLuint>(current), program);
  const std::vector<std::vector<float>> expected = {{1, 2, 3},    {4, 5, 6},    {7, 8, 9},    {10},
                                                    {11, 12, 13}, {14, 15, 16}, {17, 18, 19}, {20}};
  ASSERT_EQ(rows.slotCount, static_cast<int32_t>(expected.size()));
  for (int32_t s = 0; s < rows.slotCount; ++s)
    EXPECT_EQ(uniformValue(program, rows.slots[s]), expected[static_cast<std::size_t>(s)])
        << "location " << rows.slots[s].location;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// PostMixer's flare and dirt switches, given as constants, are compiled into
// the build the node draws with: those uniforms are not sent (which would be
// an error there), every other slot is, and a value that cannot be written
// as a constant (NaN) stays a uniform.
TEST(ProgramBindingTest, ConstantSwitchesAreCompiledInAndNotSent) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint general = libraryProgram(17);
  ASSERT_NE(general, 0u);
  const ParameterRows rows = parameterRows(17);
  for (const float flare : {0.0f, std::nanf("")}) {
    TestNode test(17);
    test.add(slotTexture, 0);
    float next = 1.0f;
    for (int32_t s = 0; s < rows.slotCount; ++s)
      for (int32_t c = 0; c < rows.slots[s].components; ++c)
        test.addFloat(rows.slots[s].location == 814 ? flare : next++);
    bindProgramParameters(*test.node);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const GLuint drawn = static_cast<GLuint>(current);
    EXPECT_NE(drawn, general) << "flare " << flare;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "flare " << flare;
    float expected = 1.0f;
    for (int32_t s = 0; s < rows.slotCount; ++s) {
      const UniformSlot& slot = rows.slots[s];
      if (slot.location == 816) {
        expected += 1.0f;
        continue;  // compiled in
      }
      if (slot.location == 814) {
        if (std::isnan(flare)) {
          EXPECT_TRUE(std::isnan(uniformValue(drawn, slot)[0]));
        }
        continue;
      }
      std::vector<float> values;
      for (int32_t c = 0; c < slot.components; ++c) values.push_back(expected++);
      if (slot.location != 820) {  // PostMixer's unused parameter has no uniform to read
        EXPECT_EQ(uniformValue(drawn, slot), values) << "location " << slot.location << " flare " << flare;
      }
    }
    releaseProgramParameters(*test.node);
  }
  glUseProgram(0);
}

// Texture, image and buffer inputs share one unit cursor over the program's
// unit list, whatever their kinds (program 1's units are 0, 1, 0).
TEST(ProgramBindingTest, UnitsFollowTheOrderOfTheInputs) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = libraryProgram(1);
  ASSERT_NE(program, 0u);
  const GLuint a = imageTexture(), b = imageTexture(), c = imageTexture(), sentinel = imageTexture();
  struct Case {
    int32_t kinds[3];
    GLuint values[3];
    GLint texture0, texture1, image0;
  };
  const Case cases[] = {
      {{slotTexture, slotTexture, slotImage}, {a, b, c}, GLint(a), GLint(b), GLint(c)},
      {{slotImage, slotTexture, slotTexture}, {a, b, c}, GLint(c), GLint(b), GLint(a)},
      {{slotTexture, slotTexture, slotImage}, {0, b, c}, 0, GLint(b), GLint(c)},  // unlinked and 0
      // -1 (an attachment or image node with nothing to name) binds 0, not name 0xffffffff
      {{slotTexture, slotTexture, slotImage}, {GLuint(-1), b, GLuint(-1)}, 0, GLint(b), 0},
  };
  for (const Case& k : cases) {
    for (int32_t unit : {0, 1}) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, sentinel);
    }
    glBindImageTexture(0, sentinel, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
    TestNode test(1);
    test.addFloat(0.5f).addFloat(0.25f);
    for (int n = 0; n < 3; ++n) test.add(k.kinds[n], static_cast<int32_t>(k.values[n]));
    bindProgramParameters(*test.node);
    EXPECT_EQ(textureOnUnit(0), k.texture0);
    EXPECT_EQ(textureOnUnit(1), k.texture1);
    EXPECT_EQ(indexedBinding(GL_IMAGE_BINDING_NAME, 0), k.image0);
    glActiveTexture(GL_TEXTURE0 + 1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "texture units stay enabled";
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Release binds 0 on every unit the bind used, storage buffers included, and
// leaves the uniforms as the bind set them.
TEST(ProgramBindingTest, ReleaseUnbindsEveryUnitAndSendsNoUniform) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint withFloats = libraryProgram(1);
  ASSERT_NE(withFloats, 0u);
  ASSERT_NE(libraryProgram(2), 0u);  // units 1, 3, 4
  const GLuint t0 = imageTexture(), t1 = imageTexture(), image = imageTexture();
  TestNode first(1);
  first.addFloat(0.5f).addFloat(0.25f).add(slotTexture, t0).add(slotTexture, t1).add(slotImage, image);
  TestNode second(2);
  second.add(slotImage, image).add(slotBuffer, storageBuffer()).add(slotBuffer, storageBuffer());
  bindProgramParameters(*first.node);
  bindProgramParameters(*second.node);
  ASSERT_NE(textureOnUnit(1), 0);
  ASSERT_NE(indexedBinding(GL_SHADER_STORAGE_BUFFER_BINDING, 4), 0);

  first.node->inputs[1].value.f = 9;
  first.node->inputs[2].value.f = 9;
  releaseProgramParameters(*first.node);
  releaseProgramParameters(*second.node);
  EXPECT_EQ(textureOnUnit(0), 0);
  EXPECT_EQ(textureOnUnit(1), 0);
  EXPECT_EQ(indexedBinding(GL_IMAGE_BINDING_NAME, 0), 0);
  EXPECT_EQ(indexedBinding(GL_IMAGE_BINDING_NAME, 1), 0);
  EXPECT_EQ(indexedBinding(GL_SHADER_STORAGE_BUFFER_BINDING, 3), 0);
  EXPECT_EQ(indexedBinding(GL_SHADER_STORAGE_BUFFER_BINDING, 4), 0);
  const ParameterRows rows = parameterRows(1);
  EXPECT_EQ(uniformValue(withFloats, rows.slots[0]), std::vector<float>{0.5f});
  EXPECT_EQ(uniformValue(withFloats, rows.slots[1]), std::vector<float>{0.25f});
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A node with more parameters than its program's rows stops at the rows' end;
// program 47's rows are the last of the tables. A vector left partly filled
// at the end is never sent.
TEST(ProgramBindingTest, WalkStaysInsideTheProgramsRows) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = libraryProgram(47);
  ASSERT_NE(program, 0u);
  const ParameterRows rows = parameterRows(47);
  int32_t floats = 0;
  for (int32_t s = 0; s < rows.slotCount; ++s) floats += rows.slots[s].components;
  const GLuint texture = imageTexture(), extra = imageTexture();
  for (int32_t unit : {0, 1, 2}) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  TestNode test(47);
  for (int32_t v = 1; v <= floats + 6; ++v) test.addFloat(static_cast<float>(v));
  test.add(slotTexture, static_cast<int32_t>(texture)).add(slotTexture, extra).add(slotImage, extra);
  bindProgramParameters(*test.node);
  float next = 1;
  for (int32_t s = 0; s < rows.slotCount; ++s) {
    std::vector<float> expected;
    for (int32_t c = 0; c < rows.slots[s].components; ++c) expected.push_back(next++);
    EXPECT_EQ(uniformValue(program, rows.slots[s]), expected) << "location " << rows.slots[s].location;
  }
  EXPECT_EQ(textureOnUnit(0), GLint(texture));
  EXPECT_EQ(textureOnUnit(1), 0);
  EXPECT_EQ(textureOnUnit(2), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Three floats for program 45's one vec4: nothing is sent.
  const GLuint solid = libraryProgram(45);
  ASSERT_NE(solid, 0u);
  TestNode full(45), partial(45);
  full.addFloat(1).addFloat(2).addFloat(3).addFloat(4);
  partial.addFloat(5).addFloat(6).addFloat(7);
  bindProgramParameters(*full.node);
  bindProgramParameters(*partial.node);
  EXPECT_EQ(uniformValue(solid, parameterRows(45).slots[0]), (std::vector<float>{1, 2, 3, 4}));
}

// A program index without a program binds nothing and leaves the current
// program alone.
TEST(ProgramBindingTest, IndexWithoutProgramBindsNothing) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint other = libraryProgram(45);
  glUseProgram(other);
  const GLuint texture = imageTexture();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  for (int32_t index : {programCount, 1000}) {
    TestNode test(index);
    test.add(slotTexture, static_cast<int32_t>(texture)).addFloat(1);
    bindProgramParameters(*test.node);
  }
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(static_cast<GLuint>(current), other);
  EXPECT_EQ(textureOnUnit(0), 0);
}

// The stylized scene's lighting pass reads the G-buffer its geometry pass
// wrote from units 1 to 4, as the main scene's does: a node binds them from
// its texture inputs after the font on unit 0, and no unit keeps what an
// earlier draw left there.
TEST(ProgramBindingTest, StylizedSceneTakesItsGBufferFromItsInputs) {
  ASSERT_TRUE(useHeadlessGl());
  ASSERT_NE(libraryProgram(46), 0u);
  const GLuint sentinel = imageTexture();
  std::vector<GLuint> textures;
  for (int n = 0; n < 5; ++n) textures.push_back(imageTexture());
  for (int32_t unit = 0; unit < 5; ++unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, sentinel);
  }
  TestNode test(46);
  for (GLuint texture : textures) test.add(slotTexture, static_cast<int32_t>(texture));
  bindProgramParameters(*test.node);
  for (int32_t unit = 0; unit < 5; ++unit) EXPECT_EQ(textureOnUnit(unit), GLint(textures[unit])) << "unit " << unit;
  releaseProgramParameters(*test.node);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
