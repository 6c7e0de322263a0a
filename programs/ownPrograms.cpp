/*
 * Builds, installs and looks up a show's own GL programs, which sit at the program indices after
 * the built-in ones. buildOwnProgram compiles the given stages, adding the shared full-screen
 * vertex stage when the list does not start with a vertex stage, then links them and reads the
 * active uniforms to fill the parameters, float slots and texture units. installOwnPrograms moves
 * finished builds into a vector that lives for the whole process and refreshes uniform locations
 * for each new index. ownProgram and programRows turn a program index into an installed build or
 * the built-in tables. Each OwnProgramBuild owns its GL program and shader names; moving one
 * empties the source, so only one owner deletes them.
 */
#include "programs/ownPrograms.h"

#include <algorithm>
#include <cstring>

#include "gl/glFunctions.h"
#include "graph/node.h"
#include "shaders/shaderSources.h"

namespace {

// Made once and never destroyed: the programs live until the process ends,
// after the GL context that their names belong to.
std::vector<OwnProgramBuild>& installed() {
  static auto* builds = new std::vector<OwnProgramBuild>();
  return *builds;
}

// Deletes the program and every stage that got a name, then zeroes them, so calling this again
// does nothing. The parameters, slots and units are left as they are.
void release(OwnProgramBuild& build) {
  if (build.object) glDeleteProgram(build.object);
  for (const uint32_t stage : build.stages)
    if (stage) glDeleteShader(stage);
  build.object = 0;
  build.stages.clear();
}

// The GLSL name of a uniform type a show's program cannot take.
std::string glslType(GLenum type) {
  switch (type) {
    case GL_INT: return "int";
    case GL_BOOL: return "bool";
    case GL_UNSIGNED_INT: return "uint";
    case GL_INT_VEC2: return "ivec2";
    case GL_INT_VEC3: return "ivec3";
    case GL_INT_VEC4: return "ivec4";
    case GL_FLOAT_MAT2: return "mat2";
    case GL_FLOAT_MAT3: return "mat3";
    case GL_FLOAT_MAT4: return "mat4";
    case GL_SAMPLER_3D: return "sampler3D";
    case GL_SAMPLER_CUBE: return "samplerCube";
    default: return "a type";
  }
}

// The length is clamped to between 1 and 1 << 20, so the buffer is never empty. For example, a
// reported length of 0 gives a 1-byte buffer; written comes back 0 and the result is "".
std::string infoLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  length = std::clamp(length, 1, 1 << 20);
  std::string log(static_cast<std::size_t>(length), '\0');
  GLsizei written = 0;
  glGetProgramInfoLog(program, length, &written, log.data());
  // written does not count the terminating null. Any count outside 1 to length - 1 is treated as
  // no log.
  log.resize(written > 0 && written < length ? static_cast<std::size_t>(written) : 0);
  return log;
}

// What a pass node sets itself where a program declares it: the frame's
// index and the size of a pixel.
bool nodeSetsLocation(GLint location) { return location == frameIndexLocation || location == pixelSizeLocation; }

// The program's parameters from what the driver reports, checked for what
// a node can feed: float to vec4 uniforms and 2D samplers, one of each name.
bool findParameters(const std::string& name, OwnProgramBuild& build, std::string& error) {
  GLint count = 0;
  glGetProgramiv(build.object, GL_ACTIVE_UNIFORMS, &count);
  std::vector<OwnParameter> textures, floats;
  for (GLint i = 0; i < count; ++i) {
    char uniform[256] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(build.object, static_cast<GLuint>(i), sizeof uniform, &length, &size, &type, uniform);
    // The buffer holds 256 bytes including the null, so at most 255 characters are kept.
    const std::string uniformName(uniform, static_cast<std::size_t>(std::clamp<GLsizei>(length, 0, 255)));
    // Built-in variables have no location a node could feed.
    if (uniformName.compare(0, 3, "gl_") == 0) continue;
    const GLint location = glGetUniformLocation(build.object, uniform);
    // Members of uniform blocks have no location: nothing a node feeds.
    if (location < 0 || nodeSetsLocation(location)) continue;
    OwnParameter parameter{uniformName, slotFloat, 1, location, {0, 0, 0, 0}};
    // This check runs only after the location checks, so an array at a node-set location is
    // skipped, not rejected.
    if (size != 1) {
      error = "program " + name + ": the uniform '" + uniformName + "' is an array; a show's program takes float, " +
              "vec2, vec3, vec4 and sampler2D parameters";
      return false;
    }
    switch (type) {
      case GL_FLOAT: parameter.components = 1; break;
      case GL_FLOAT_VEC2: parameter.components = 2; break;
      case GL_FLOAT_VEC3: parameter.components = 3; break;
      case GL_FLOAT_VEC4: parameter.components = 4; break;
      case GL_SAMPLER_2D: parameter.kind = slotTexture; break;
      default:
        error = "program " + name + ": the uniform '" + uniformName + "' is " + glslType(type) +
                "; a show's program takes float, vec2, vec3, vec4 and sampler2D parameters";
        return false;
    }
    if (parameter.kind == slotFloat) {
      // Reads the value the program starts out with; texture parameters keep zero defaults.
      glGetUniformfv(build.object, location, parameter.defaults);
      floats.push_back(parameter);
    } else {
      textures.push_back(parameter);
    }
  }
  if (textures.size() + floats.size() > static_cast<std::size_t>(maxOwnParameters)) {
    error = "program " + name + ": " + std::to_string(textures.size() + floats.size()) +
            " parameters; a show's program takes at most " + std::to_string(maxOwnParameters);
    return false;
  }
  GLint maxUnits = 16;
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &maxUnits);
  if (textures.size() > static_cast<std::size_t>(maxUnits)) {
    error = "program " + name + ": " + std::to_string(textures.size()) + " textures; the driver reads at most " +
            std::to_string(maxUnits) + " at once";
    return false;
  }
  // Units are handed out in name order. For example, samplers "b" and "a" get a on unit 0 and b on
  // unit 1.
  auto byName = [](const OwnParameter& a, const OwnParameter& b) { return a.name < b.name; };
  std::sort(textures.begin(), textures.end(), byName);
  std::sort(floats.begin(), floats.end(), byName);
  GLint current = 0;
  // glUniform1i acts on the current program, so this one is bound just long enough to set each
  // sampler's unit, and then the caller's program is put back.
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  glUseProgram(build.object);
  for (std::size_t unit = 0; unit < textures.size(); ++unit) {
    glUniform1i(textures[unit].location, static_cast<GLint>(unit));
    build.units.push_back(static_cast<int32_t>(unit));
  }
  glUseProgram(static_cast<GLuint>(current));
  for (const OwnParameter& f : floats) build.slots.push_back(UniformSlot{f.location, f.components});
  // Textures come first, then floats, matching the order of a node's inputs.
  build.parameters = std::move(textures);
  build.parameters.insert(build.parameters.end(), floats.begin(), floats.end());
  return true;
}

}  // namespace

OwnProgramBuild::OwnProgramBuild(OwnProgramBuild&& other) noexcept { *this = std::move(other); }

OwnProgramBuild& OwnProgramBuild::operator=(OwnProgramBuild&& other) noexcept {
  // Without this, release would delete the very objects about to be taken over.
  if (this == &other) return *this;
  release(*this);
  object = other.object;
  stages = std::move(other.stages);
  parameters = std::move(other.parameters);
  slots = std::move(other.slots);
  units = std::move(other.units);
  general = other.general;
  // Zeroing the source's names keeps its destructor from deleting what this build now owns.
  other.object = 0;
  other.stages.clear();
  return *this;
}

OwnProgramBuild::~OwnProgramBuild() { release(*this); }

bool buildOwnProgram(const std::string& name, const std::vector<OwnStage>& stages, OwnProgramBuild& build,
                     std::string& error) {
  // On any failure below, the GL objects made so far stay in build and are freed by its destructor
  // or by the next call.
  release(build);
  build = OwnProgramBuild();
  const GLuint object = glCreateProgram();
  build.object = object;
  // Only the first stage is checked. A vertex stage placed later still gets the built-in one in
  // front of it.
  const bool ownVertex = !stages.empty() && stages.front().type == GL_VERTEX_SHADER;
  if (!ownVertex) {
    // The full-screen triangle of the built-in programs.
    std::string log;
    const ShaderStage stage{GL_VERTEX_SHADER, fullscreenStageFile};
    const GLuint shader = tryCompileStage(stage, shaderSource(fullscreenStageFile), nullptr, log);
    if (!shader) {
      error = std::string(fullscreenStageFile) + ": program " + name +
              ": the built-in vertex stage does not compile\n" + log;
      return false;
    }
    build.stages.push_back(shader);
    glAttachShader(object, shader);
  }
  for (const OwnStage& own : stages) {
    std::string log;
    const ShaderStage stage{own.type, own.file.c_str()};
    const GLuint shader = tryCompileStage(stage, own.joined.text.c_str(), nullptr, log);
    if (!shader) {
      std::string place;
      // When mapShaderLog leaves place empty, the message falls back to naming the stage's own
      // file.
      const std::string placed = mapShaderLog(own.joined, log, 0, &place);
      error = (place.empty() ? own.file : place) + ": program " + name + ": the " + stageKindName(own.type) +
              " stage " + own.file + " does not compile\n" + placed;
      return false;
    }
    build.stages.push_back(shader);
    glAttachShader(object, shader);
  }
  glLinkProgram(object);
  GLint status = GL_FALSE;
  glGetProgramiv(object, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    // The message names the last stage's file, or only the program name when there are no stages.
    error = (stages.empty() ? name : stages.back().file) + ": program " + name + " does not link\n" + infoLog(object);
    return false;
  }
  if (!findParameters(name, build, error)) return false;
  build.general = ProgramVariant{object, 0, {}};
  return true;
}

void installOwnPrograms(std::vector<OwnProgramBuild>&& builds) {
  std::vector<OwnProgramBuild>& current = installed();
  // Clearing destroys the previous show's builds, which releases their GL objects.
  current.clear();
  for (OwnProgramBuild& build : builds) current.push_back(std::move(build));
  // What is left in builds is empty moved-from entries; clearing them frees nothing in GL.
  builds.clear();
  // Locations are refreshed only after every build is in place, using indices counted from
  // programCount.
  for (int32_t k = 0; k < static_cast<int32_t>(current.size()); ++k) refreshUniformLocations(programCount + k);
}

int32_t ownProgramCount() { return static_cast<int32_t>(installed().size()); }

const OwnProgramBuild* ownProgram(int32_t program) {
  // For example, program = programCount + 2 gives k = 2. Indices of built-in programs give a
  // negative k and return null.
  const int32_t k = program - programCount;
  if (k < 0 || k >= ownProgramCount()) return nullptr;
  return &installed()[static_cast<std::size_t>(k)];
}

ParameterRows programRows(int32_t program) {
  // Built-in indices read the constant tables. The show's programs point into their own vectors,
  // which stay valid only until the next install.
  if (program >= 0 && program < programCount) return parameterRows(program);
  const OwnProgramBuild* own = ownProgram(program);
  if (!own) return ParameterRows{nullptr, 0, nullptr, 0};
  return ParameterRows{own->slots.data(), static_cast<int32_t>(own->slots.size()), own->units.data(),
                       static_cast<int32_t>(own->units.size())};
}
