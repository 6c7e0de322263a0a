#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "programs/programs.h"
#include "tests/programs/programTestSupport.h"
#include "tests/support/allocationCounter.h"

namespace {

using GetAttachedShadersFn = void (*)(GLuint, GLsizei, GLsizei*, GLuint*);

std::vector<GLuint> attachedShaders(GLuint program) {
  GLint count = 0;
  glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
  std::vector<GLuint> shaders(static_cast<std::size_t>(count));
  if (count > 0) glQuery<GetAttachedShadersFn>("glGetAttachedShaders")(program, count, nullptr, shaders.data());
  return shaders;
}

GLenum floatType(int32_t components) {
  static const GLenum types[] = {0, GL_FLOAT, GL_FLOAT_VEC2, GL_FLOAT_VEC3, GL_FLOAT_VEC4};
  return types[components];
}

}  // namespace

// The whole library as the player builds it: every program links from its own
// stages in table order, and the shared full-screen stage still yields one
// shader object per program.
TEST(ProgramBuildTest, AllProgramsBuildWithTheirStagesInTableOrder) {
  ASSERT_TRUE(useHeadlessGl());
  buildAllPrograms();
  std::set<GLuint> shaders;
  int32_t expectedShaders = 0;
  for (int32_t p = 0; p < programCount; ++p) {
    ASSERT_NE(programObject(p), 0u) << "program " << p;
    const std::vector<GLuint> attached = attachedShaders(programObject(p));
    ASSERT_EQ(attached.size(), static_cast<std::size_t>(stageCounts[p])) << "program " << p;
    for (std::size_t k = 0; k < attached.size(); ++k) {
      GLint type = 0;
      glGetShaderiv(attached[k], GL_SHADER_TYPE, &type);
      EXPECT_EQ(static_cast<GLenum>(type), stageTable[firstStage(p) + k].type) << "program " << p << " stage " << k;
      shaders.insert(attached[k]);
    }
    expectedShaders += stageCounts[p];
    EXPECT_NE(uniformLocationList(p), nullptr) << "program " << p << " has no location list";
    EXPECT_FALSE(programUsesLocation(p, 0)) << "program " << p;
  }
  // Temporal antialiasing reprojects with the camera; its frame number sits at location 0.
  EXPECT_TRUE(programUsesLocation(35, 1));
  EXPECT_EQ(expectedShaders, 97);
  EXPECT_EQ(static_cast<int32_t>(shaders.size()), expectedShaders)
      << "every stage entry has a shader object of its own";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The tables and the GLSL are written apart: every active parameter uniform
// must have the size its slot sends. (Units cannot be checked this way: some
// programs declare inputs they never read, and others read units no node feeds.)
TEST(ProgramBuildTest, ParameterSlotsMatchTheDeclarationsOfEveryProgram) {
  ASSERT_TRUE(useHeadlessGl());
  for (int32_t p = 0; p < programCount; ++p) {
    ensureProgramBuilt(p);
    const GLuint program = programObject(p);
    const ParameterRows rows = parameterRows(p);
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[256];
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
      const GLint location = glGetUniformLocation(program, name);
      for (int32_t s = 0; s < rows.slotCount; ++s)
        if (rows.slots[s].location == location) {
          EXPECT_EQ(type, floatType(rows.slots[s].components)) << "program " << p << " uniform " << name;
        }
    }
  }
}

// A test-only program with an active uniform at location 0, active ones above
// it (one an array) and a declared one that the linker removes.
TEST(ProgramBuildTest, LocationListsHoldActiveLocationsAboveZeroOnly) {
  ASSERT_TRUE(useHeadlessGl());
  const GLuint program = buildProbeProgram({{GL_VERTEX_SHADER, stageFile(fullscreenStageFile)},
                                            {GL_FRAGMENT_SHADER,
                                             "#version 430\n"
                                             "layout(location = 0) uniform float atZero;\n"
                                             "layout(location = 5) uniform vec3 used;\n"
                                             "layout(location = 7) uniform float removed;\n"
                                             "layout(location = 10) uniform float pair[2];\n"
                                             "out vec4 color;\n"
                                             "void main() { color = vec4(used, atZero + pair[0] + pair[1]); }\n"}});
  ASSERT_NE(program, 0u);

  // Lists up to a far index appear empty in between.
  const int32_t before = uniformLocationListCount();
  const int32_t far = before + programCount + 12;
  refreshUniformLocations(far);
  ASSERT_EQ(uniformLocationListCount(), far + 1);
  for (int32_t p = before; p <= far; ++p) {
    ASSERT_NE(uniformLocationList(p), nullptr) << p;
    EXPECT_EQ(uniformLocationList(p)->size(), 0) << p;
  }

  UniformLocationList& list = *const_cast<UniformLocationList*>(uniformLocationList(far));
  recordActiveUniforms(program, list);
  recordActiveUniforms(program, list);  // a second recording replaces the first
  std::multiset<int32_t> recorded(list.data, list.data + list.size());
  EXPECT_EQ(recorded, (std::multiset<int32_t>{5, 10}));
  EXPECT_TRUE(programUsesLocation(far, 5));
  EXPECT_TRUE(programUsesLocation(far, 10));
  for (int32_t location : {0, 7, 11, -1}) EXPECT_FALSE(programUsesLocation(far, location)) << location;
  EXPECT_FALSE(programUsesLocation(far + 1, 5)) << "an index past the lists uses nothing";
}

// A build that succeeds reads no log, and a failed one reads only as much as
// the driver wrote: specialised builds are made while the show plays, and a
// megabyte block for the log at each of them left the heap that much larger.
TEST(ProgramBuildTest, LogsAreReadOnlyAfterAFailureAndOnlyAsLongAsTheyAre) {
  ASSERT_TRUE(useHeadlessGl());
  const ShaderStage stage{GL_FRAGMENT_SHADER, "09_Probe.frag.glsl"};
  struct Case {
    const char* name;
    const char* source;
    bool compiles;
  } cases[] = {
      {"compiles", "#version 430\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n", true},
      {"does not compile", "#version 430\nvoid main() { undeclared = 1; }\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    allocationCounter::start(512 << 10);
    const GLuint shader = tryCompileStage(stage, c.source, nullptr, log);
    EXPECT_EQ(allocationCounter::stop(), 0u) << "blocks of 512 KB or more";
    EXPECT_EQ(shader != 0, c.compiles);
    if (c.compiles) {
      EXPECT_TRUE(log.empty());
    } else {
      EXPECT_NE(log.find("undeclared"), std::string::npos) << log;
      EXPECT_LT(log.size(), 4096u) << log;
    }
    if (shader) glDeleteShader(shader);
  }
}

// A broken or absent stage, or a program that does not link, is a fault that
// names the program, the stage and the log, and gives nothing half-built.
TEST(ProgramBuildTest, FailedCompileOrLinkNamesItself) {
  ASSERT_TRUE(useHeadlessGl());
  BuildFault fault;
  EXPECT_EQ(compileStage(3, {GL_COMPUTE_SHADER, "03_Broken.comp.glsl"},
                         "#version 430\nvoid main() { undeclared = 1; }\n", nullptr, fault),
            0u);
  EXPECT_EQ(fault.what, "program 3: the compute stage 03_Broken.comp.glsl does not compile");
  EXPECT_NE(fault.log.find("undeclared"), std::string::npos) << fault.log;
  EXPECT_NE(fault.line.find("undeclared"), std::string::npos) << fault.line;
  EXPECT_EQ(fault.line.find('\n'), std::string::npos) << fault.line;

  const GLuint program = glCreateProgram();
  const GLuint shader = compileStage(9, {GL_FRAGMENT_SHADER, "09_Broken.frag.glsl"},
                                     "#version 430\nvoid missing();\nvoid main() { missing(); }\n", nullptr, fault);
  ASSERT_NE(shader, 0u);
  glAttachShader(program, shader);
  EXPECT_FALSE(linkProgram(9, program, fault));
  EXPECT_EQ(fault.what, "program 9 does not link");
  EXPECT_NE(fault.log.find("missing"), std::string::npos) << fault.log;
  glDeleteProgram(program);
  glDeleteShader(shader);

  EXPECT_EQ(compileStage(12, {GL_FRAGMENT_SHADER, "12_Absent.frag.glsl"}, shaderSource("12_Absent.frag.glsl"), nullptr,
                         fault),
            0u);
  EXPECT_EQ(fault.what, "program 12: the fragment stage 12_Absent.frag.glsl is not in the build");
  EXPECT_TRUE(fault.log.empty());
}

// A program that fails ends start-up (exit code 1, its line and log) when
// the show uses it; otherwise it is said in one line and left without a
// build, which draws nothing, and the others build.
TEST(ProgramBuildDeathTest, FailedProgramEndsStartUpOnlyWhenTheShowUsesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("brantivo-build-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string stage = stageTable[firstStage(12) + 1].file;
  std::ofstream(folder / stage) << "#version 430\nvoid main() { undeclared = 1; }\n";
  // Only the children build from the folder; this process keeps the built-in one.
  const auto useFolder = [&folder] {
    std::string error;
    if (!useShaderFolder(folder.string(), error) || !useHeadlessGl()) std::exit(2);
  };
  ProgramSet allBut12 = everyProgram;
  allBut12.reset(12);
  EXPECT_EXIT(
      {
        useFolder();
        buildAllPrograms(nullptr, everyProgram);
      },
      testing::ExitedWithCode(1),
      "program 12: the fragment stage " + stage + " does not compile at " + stage + ":2:\n.*undeclared");
  EXPECT_EXIT(
      {
        useFolder();
        buildAllPrograms(nullptr, allBut12);
        for (int32_t p = 0; p < programCount; ++p)
          if ((programObject(p) == 0) != (p == 12)) std::exit(3);
        if (patternProgramObject(17) == 0 || uniformLocationList(12)->size() != 0) std::exit(4);
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "brantivo: " + stage +
          ":2:[0-9()]*: error: .*undeclared.* \\(program 12; the show does not use it and plays on\\)");
  std::filesystem::remove_all(folder);
}

// Under --watch a stage file can turn bad after its program was built; a
// specialised build asked for then has no text to start from, and the general
// build draws (it once took a null text as a string and ended the player).
TEST(ProgramBuildDeathTest, SpecialisedBuildOfAStageEditedIntoAFaultIsTheGeneralOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("brantivo-variant-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const Specialisable& entry = specialisables[0];
  const std::string stage = stageTable[firstStage(entry.program) + stageCounts[entry.program] - 1].file;
  const auto buildThenBreak = [&] {
    std::string error;
    if (!useShaderFolder(folder.string(), error) || !useHeadlessGl()) std::exit(2);
    uint32_t cursor = firstStage(entry.program);
    buildProgram(entry.program, cursor);
    std::ofstream(folder / stage) << "#version 430\n#include \"../outside\"\n";
    forgetShaderFile(stage);
    SpecialisedValue value{entry.locations[0], {}};
    value.value.f = 0.25f;
    const ProgramVariant& variant = programVariant(entry.program, &value, 1);
    std::exit(variant.object == programObject(entry.program) && variant.count == 0 ? 0 : 3);
  };
  EXPECT_EXIT(buildThenBreak(), testing::ExitedWithCode(0), "");
  std::filesystem::remove_all(folder);
}
