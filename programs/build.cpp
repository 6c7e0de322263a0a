#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gl/glFunctions.h"
#include "platform/platform.h"
#include "programs/programTable.h"
#include "shaders/shaderSources.h"

namespace {

GLuint programObjects[programCount];
// The builds per role of the programs that have a selector; 0 elsewhere.
GLuint roleObjects[programCount][maxRoles];

// Compilers can write very long logs for the largest programs; one zero-filled
// buffer of this size per stage and per link is enough for any of them.
constexpr int infoLogSize = 1 << 20;

const char* stageKindName(uint32_t type) {
  switch (type) {
    case GL_VERTEX_SHADER: return "vertex";
    case GL_TESS_CONTROL_SHADER: return "tessellation control";
    case GL_TESS_EVALUATION_SHADER: return "tessellation evaluation";
    case GL_GEOMETRY_SHADER: return "geometry";
    case GL_FRAGMENT_SHADER: return "fragment";
    case GL_COMPUTE_SHADER: return "compute";
    default: return "unknown";
  }
}

// A program that does not build leaves the show without a picture, so start-up
// ends here; the log is the only diagnostic there is.
[[noreturn]] void failBuild(const char* what, const char* log) {
  std::fprintf(stderr, "brantivo: %s:\n%s\n", what, log);
  std::fflush(stderr);
  // Does nothing on the headless backend, where stderr is all anyone sees.
  platform::showMessageBox(what, "Brantivo");
  std::exit(1);
}

}  // namespace

namespace {

// Compiles a stage from its source with `define` (a line, or null) put right
// after the source's first line, where GLSL wants #version to stay.
GLuint compileStageWith(int32_t program, const ShaderStage& stage, const char* source, const char* define) {
  if (!source) {
    char what[256];
    std::snprintf(what, sizeof what, "program %d: the %s stage %s is not in the build", program,
                  stageKindName(stage.type), stage.file);
    failBuild(what, "");
  }
  const GLuint shader = glCreateShader(stage.type);
  if (define) {
    const char* rest = std::strchr(source, '\n');
    rest = rest ? rest + 1 : source + std::strlen(source);
    const char* parts[] = {source, define, rest};
    const GLint lengths[] = {static_cast<GLint>(rest - source), -1, -1};
    glShaderSource(shader, 3, parts, lengths);
  } else {
    glShaderSource(shader, 1, &source, nullptr);
  }
  glCompileShader(shader);
  char* log = static_cast<char*>(std::calloc(infoLogSize, 1));
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (log) glGetShaderInfoLog(shader, infoLogSize, nullptr, log);
  if (status != GL_TRUE) {
    char what[256];
    std::snprintf(what, sizeof what, "program %d: the %s stage %s does not compile", program,
                  stageKindName(stage.type), stage.file);
    failBuild(what, log ? log : "");
  }
  std::free(log);
  return shader;
}

}  // namespace

GLuint compileStage(int32_t program, const ShaderStage& stage, const char* source) {
  return compileStageWith(program, stage, source, nullptr);
}

void linkProgram(int32_t program, GLuint object) {
  glLinkProgram(object);
  char* log = static_cast<char*>(std::calloc(infoLogSize, 1));
  GLint status = GL_FALSE;
  glGetProgramiv(object, GL_LINK_STATUS, &status);
  if (log) glGetProgramInfoLog(object, infoLogSize, nullptr, log);
  if (status != GL_TRUE) {
    char what[128];
    std::snprintf(what, sizeof what, "program %d does not link", program);
    failBuild(what, log ? log : "");
  }
  std::free(log);
}

namespace {

// Lists are separate heap blocks that the graph owns and frees.
UniformLocationList* newLocationList() {
  void* block = std::calloc(1, sizeof(UniformLocationList));
  return block ? new (block) UniformLocationList() : nullptr;
}

// The graph's list for a program, creating the lists up to it first; null
// only when the heap is exhausted.
UniformLocationList* locationList(int32_t program) {
  assert(graph && program >= 0 && "the graph owns the lists and must exist before programs are built");
  DynArray<UniformLocationList*>& lists = graph->uniformLocations;
  while (lists.size() <= program) lists.push(newLocationList());
  if (!lists[program]) lists[program] = newLocationList();
  return lists[program];
}

}  // namespace

namespace {

// Links one build per role of a program with a selector: the general build's
// stages, with the fragment stage compiled again for the role.
void buildRoles(int32_t program, uint32_t firstStage, const GLuint* shaders) {
  for (GLuint& object : roleObjects[program]) object = 0;
  const RoleSelector* selector = roleSelector(program);
  if (!selector) return;
  for (int32_t r = 0; r < selector->roleCount; ++r) {
    const GLuint object = glCreateProgram();
    for (int32_t s = 0; s < stageCounts[program]; ++s) {
      const ShaderStage& stage = stageTable[firstStage + static_cast<uint32_t>(s)];
      if (stage.type != GL_FRAGMENT_SHADER) {
        glAttachShader(object, shaders[s]);
        continue;
      }
      char define[48];
      std::snprintf(define, sizeof define, "#define SELECTED_ROLE %d\n", selector->roles[r]);
      glAttachShader(object, compileStageWith(program, stage, shaderSource(stage.file), define));
    }
    linkProgram(program, object);
    roleObjects[program][r] = object;
  }
}

}  // namespace

void buildProgram(int32_t program, uint32_t& cursor) {
  const GLuint object = glCreateProgram();
  programObjects[program] = object;
  const uint32_t first = cursor;
  const uint32_t end = cursor + static_cast<uint32_t>(stageCounts[program]);
  GLuint shaders[maxStagesPerProgram] = {};
  while (cursor < end) {
    const ShaderStage& stage = stageTable[cursor];
    shaders[cursor - first] = compileStage(program, stage, shaderSource(stage.file));
    glAttachShader(object, shaders[cursor - first]);
    ++cursor;
  }
  linkProgram(program, object);
  buildRoles(program, first, shaders);
  glUseProgram(object);
}

void buildAllPrograms(BuildProgress progress) {
  uint32_t cursor = 0;
  for (int32_t p = 0; p < programCount; ++p) {
    buildProgram(p, cursor);
    refreshUniformLocations(p);
    if (progress) progress(static_cast<uint32_t>(p), programCount);
  }
  if (progress)
    for (uint32_t k = 0; k < 72; k += 3) progress(60 + k, 60);
}

void recordActiveUniforms(GLuint program, UniformLocationList& list) {
  // Clearing gives the storage back, as a freshly created list would have.
  list.~UniformLocationList();
  new (&list) UniformLocationList();
  if (!program) return;
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  char name[256];
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    name[0] = '\0';
    glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    const GLint location = glGetUniformLocation(program, name);
    if (location > 0) list.push(location);
  }
}

void refreshUniformLocations(int32_t programIndex) {
  UniformLocationList* list = locationList(programIndex);
  if (list) recordActiveUniforms(programObject(programIndex), *list);
}

uint32_t programObject(int32_t programIndex) {
  if (programIndex < 0 || programIndex >= programCount) return 0;
  return programObjects[programIndex];
}

uint32_t programObjectForRole(int32_t programIndex, double selectorValue) {
  const RoleSelector* selector = roleSelector(programIndex);
  // int() in GLSL truncates toward zero; NaN and values beyond an int have no role.
  if (selector && selectorValue > -2147483648.0 && selectorValue < 2147483648.0) {
    const int32_t role = static_cast<int32_t>(selectorValue);
    for (int32_t r = 0; r < selector->roleCount; ++r)
      if (selector->roles[r] == role && roleObjects[programIndex][r]) return roleObjects[programIndex][r];
  }
  return programObject(programIndex);
}

bool programUsesLocation(int32_t programIndex, int32_t location) {
  if (!graph || programIndex < 0 || programIndex >= graph->uniformLocations.size()) return false;
  const UniformLocationList* list = graph->uniformLocations[programIndex];
  if (!list) return false;
  for (int32_t i = 0; i < list->size(); ++i)
    if ((*list)[i] == location) return true;
  return false;
}
