#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>

#include "gl/glFunctions.h"
#include "graph/evaluation.h"
#include "graph/graph.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "programs/ownPrograms.h"
#include "programs/programTable.h"
#include "programs/variants.h"
#include "shaders/shaderSources.h"

namespace {

GLuint programObjects[programCount];
GLuint stageObjects[programCount][maxStagesPerProgram];

// Compilers can write very long logs for the largest programs; this much of
// one is enough for any of them.
constexpr int infoLogSize = 1 << 20;

// A program that does not build leaves the show without a picture, so start-up
// ends here; the log is the only diagnostic there is.
[[noreturn]] void failBuild(const BuildFault& fault) {
  platform::fatalError(fault.what.c_str(), "Brantivo", fault.log.c_str());
}

// The first line of a log that says something; empty when none does.
std::string firstLine(const std::string& log) {
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    if (log.find_first_not_of(" \t\r", start) < end) return log.substr(start, end - start);
    start = end + 1;
  }
  return std::string();
}

// The driver's log of a failed compile (of a shader) or link (of a program),
// as long as the driver says it is, up to infoLogSize. Read only after a
// failure: a zero-filled block of the largest size at every build touched a
// megabyte of heap at each specialised build made while the show plays, and
// the heap kept those pages.
std::string infoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  if (length <= 1) return std::string();
  if (length > infoLogSize) length = infoLogSize;
  std::string log(static_cast<std::size_t>(length), '\0');
  GLsizei written = 0;
  if (isProgram)
    glGetProgramInfoLog(object, length, &written, &log[0]);
  else
    glGetShaderInfoLog(object, length, &written, &log[0]);
  log.resize(written > 0 && written < length ? static_cast<std::size_t>(written) : 0);
  return log;
}

}  // namespace

static int lineCount(const char* text) {
  int lines = 0;
  for (const char* c = text; c && *c; ++c) lines += *c == '\n';
  return lines;
}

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

GLuint tryCompileStage(const ShaderStage& stage, const char* source, const char* define, std::string& log) {
  if (!source) {
    log = std::string("the stage ") + stage.file + " is not in the build";
    return 0;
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
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status != GL_TRUE) {
    log = infoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint compileStage(int32_t program, const ShaderStage& stage, const char* source, const char* define,
                    BuildFault& fault) {
  const std::string prefix =
      "program " + std::to_string(program) + ": the " + stageKindName(stage.type) + " stage " + stage.file;
  if (!source) {
    // A fault in reading the folder is a line of its own, naming the file.
    const std::string problem = shaderSourceProblem(stage.file);
    fault.what =
        problem.empty() ? prefix + " is not in the build" : problem + " (program " + std::to_string(program) + ")";
    fault.log.clear();
    fault.line = problem.empty() ? std::string(stage.file) + " is not in the build" : problem;
    return 0;
  }
  std::string log;
  const GLuint shader = tryCompileStage(stage, source, define, log);
  if (!shader) {
    // The compiler counts lines of the joined text; people edit the files.
    std::string place;
    if (const JoinedShader* joined = joinedShaderOf(source))
      log = mapShaderLog(*joined, log, lineCount(define), &place);
    fault.what = prefix + " does not compile" + (place.empty() ? "" : " at " + place);
    fault.log = log;
    fault.line = firstLine(log);
    if (fault.line.empty()) fault.line = std::string(stage.file) + " does not compile";
  }
  return shader;
}

bool linkProgram(int32_t program, GLuint object, BuildFault& fault) {
  glLinkProgram(object);
  GLint status = GL_FALSE;
  glGetProgramiv(object, GL_LINK_STATUS, &status);
  if (status == GL_TRUE) return true;
  fault.what = "program " + std::to_string(program) + " does not link";
  fault.log = infoLog(object, true);
  fault.line = "the program does not link: " + firstLine(fault.log);
  return false;
}

GLuint generalStage(int32_t program, int32_t stage) { return stageObjects[program][stage]; }

namespace {

// Lists are separate zero-filled heap blocks, as every block of the player is;
// they live as long as the programs, until the process ends.
UniformLocationList* newLocationList() {
  void* block = std::calloc(1, sizeof(UniformLocationList));
  return block ? new (block) UniformLocationList() : nullptr;
}

// Indexed by program index; tests record lists beyond the 48 programs.
// Made once and never destroyed, like the programs: the lists stay reachable
// until the process ends (a static array would be freed before the leak
// check at exit, and the lists it pointed to with it).
DynArray<UniformLocationList*>& locationLists() {
  static auto* lists = new DynArray<UniformLocationList*>();
  return *lists;
}

// The list for a program, creating the lists up to it first; null only when
// the heap is exhausted.
UniformLocationList* locationList(int32_t program) {
  assert(program >= 0);
  DynArray<UniformLocationList*>& lists = locationLists();
  while (lists.size() <= program) lists.push(newLocationList());
  if (!lists[program]) lists[program] = newLocationList();
  return lists[program];
}

}  // namespace

namespace {

// Builds one program as buildProgram does; on a fault the program is left
// without a build (object 0, its stages given back), the cursor still moves
// past its stages, and `fault` says why.
bool tryBuildProgram(int32_t program, uint32_t& cursor, BuildFault& fault) {
  const GLuint object = glCreateProgram();
  programObjects[program] = object;
  const uint32_t first = cursor;
  const uint32_t end = cursor + static_cast<uint32_t>(stageCounts[program]);
  bool built = true;
  for (; cursor < end; ++cursor) {
    const ShaderStage& stage = stageTable[cursor];
    GLuint& shader = stageObjects[program][cursor - first];
    shader = built ? compileStage(program, stage, shaderSource(stage.file), nullptr, fault) : 0;
    built = built && shader;
    if (shader) glAttachShader(object, shader);
  }
  built = built && linkProgram(program, object, fault) && startSpecialisedBuilds(program, object, &fault);
  if (built) {
    glUseProgram(object);
    return true;
  }
  dropSpecialisedBuilds(program);
  for (int32_t s = 0; s < stageCounts[program]; ++s) {
    if (stageObjects[program][s]) glDeleteShader(stageObjects[program][s]);
    stageObjects[program][s] = 0;
  }
  glDeleteProgram(object);
  programObjects[program] = 0;
  return false;
}

}  // namespace

void buildProgram(int32_t program, uint32_t& cursor) {
  BuildFault fault;
  if (!tryBuildProgram(program, cursor, fault)) failBuild(fault);
}

namespace {

// A compile fault of a rebuilt stage as one line with its place, then the log.
std::string stageFault(int32_t program, const ShaderStage& stage, const char* source, const std::string& log,
                       int insertedLines = 0) {
  if (!source) {
    const std::string problem = shaderSourceProblem(stage.file);
    return (problem.empty() ? std::string(stage.file) + ": not in the shader folder" : problem) + " (program " +
           std::to_string(program) + ")";
  }
  std::string place;
  std::string placed = log;
  if (const JoinedShader* joined = joinedShaderOf(source)) placed = mapShaderLog(*joined, log, insertedLines, &place);
  return (place.empty() ? std::string(stage.file) : place) + ": program " + std::to_string(program) + ": the " +
         stageKindName(stage.type) + " stage " + stage.file + " does not compile\n" + placed;
}

}  // namespace

bool rebuildProgram(int32_t program, std::string& error) {
  assert(program >= 0 && program < programCount);
  GLuint stages[maxStagesPerProgram] = {};
  const uint32_t first = firstStage(program);
  const int32_t count = stageCounts[program];
  auto releaseStages = [&] {
    for (int32_t k = 0; k < count; ++k)
      if (stages[k]) glDeleteShader(stages[k]);
  };
  for (int32_t k = 0; k < count; ++k) {
    const ShaderStage& stage = stageTable[first + static_cast<uint32_t>(k)];
    const char* source = shaderSource(stage.file);
    std::string log;
    stages[k] = tryCompileStage(stage, source, nullptr, log);
    if (!stages[k]) {
      error = stageFault(program, stage, source, log);
      releaseStages();
      return false;
    }
  }
  // The pixel pattern's build (made with the general one, where a fault
  // would end the player) is tried here first.
  if (pixelPattern(program)) {
    const ShaderStage& fragment = stageTable[first + static_cast<uint32_t>(count - 1)];
    const char* source = shaderSource(fragment.file);
    std::string log;
    const GLuint pattern = tryCompileStage(fragment, source, "#define PATTERN_PASS\n", log);
    if (!pattern) {
      error = stageFault(program, fragment, source, log, 1);
      releaseStages();
      return false;
    }
    glDeleteShader(pattern);
  }
  const GLuint object = glCreateProgram();
  for (int32_t k = 0; k < count; ++k) glAttachShader(object, stages[k]);
  glLinkProgram(object);
  GLint status = GL_FALSE;
  glGetProgramiv(object, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    error = std::string(stageTable[first].file) + ": program " + std::to_string(program) + " does not link\n" + log;
    glDeleteProgram(object);
    releaseStages();
    return false;
  }
  dropSpecialisedBuilds(program);
  glDeleteProgram(programObjects[program]);
  for (int32_t k = 0; k < count; ++k) {
    if (stageObjects[program][k]) glDeleteShader(stageObjects[program][k]);
    stageObjects[program][k] = stages[k];
  }
  programObjects[program] = object;
  startSpecialisedBuilds(program, object);
  refreshUniformLocations(program);
  markProgramUsersDirty(program);
  return true;
}

std::vector<int32_t> programsUsingStages(const std::vector<std::string>& stageFiles) {
  std::vector<int32_t> programs;
  for (int32_t p = 0; p < programCount; ++p)
    for (uint32_t s = firstStage(p); s < firstStage(p + 1); ++s)
      if (std::find(stageFiles.begin(), stageFiles.end(), stageTable[s].file) != stageFiles.end()) {
        programs.push_back(p);
        break;
      }
  return programs;
}

void buildAllPrograms(BuildProgress progress, const ProgramSet& used) {
  uint32_t cursor = 0;
  for (int32_t p = 0; p < programCount; ++p) {
    BuildFault fault;
    if (!tryBuildProgram(p, cursor, fault)) {
      if (used.test(static_cast<std::size_t>(p))) failBuild(fault);
      // Nothing draws it, so the show goes on; a reload that fixes the file
      // builds it then.
      platform::say(platform::MessageLevel::Warning, "%s (program %d; the show does not use it and plays on)",
                    platform::printable(fault.line).c_str(), p);
    }
    refreshUniformLocations(p);
    if (progress) progress(static_cast<uint32_t>(p), programCount);
  }
  if (progress)
    for (uint32_t k = 0; k < 72; k += 3) progress(60 + k, 60);
}

ProgramSet programsUsedBy(const NodeGraph& shown) {
  ProgramSet used;
  for (int32_t n = 0; n < shown.nodes.size(); ++n) {
    auto* node = dynamic_cast<ProgramNode*>(shown.nodes[n]);
    if (!node) continue;
    // A program fed through a link could be any of them.
    if (node->inputs[node->programInput()].link >= 0) return everyProgram;
    const int32_t program = node->programIndex();
    if (program >= 0 && program < programCount) used.set(static_cast<std::size_t>(program));
  }
  return used;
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
  if (programIndex >= programCount) {
    const OwnProgramBuild* own = ownProgram(programIndex);
    return own ? own->object : 0;
  }
  if (programIndex < 0) return 0;
  return programObjects[programIndex];
}

const UniformLocationList* uniformLocationList(int32_t programIndex) {
  if (programIndex < 0 || programIndex >= locationLists().size()) return nullptr;
  return locationLists()[programIndex];
}

int32_t uniformLocationListCount() { return locationLists().size(); }

bool programUsesLocation(int32_t programIndex, int32_t location) {
  const UniformLocationList* list = uniformLocationList(programIndex);
  if (!list) return false;
  for (int32_t i = 0; i < list->size(); ++i)
    if ((*list)[i] == location) return true;
  return false;
}
