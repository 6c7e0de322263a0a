#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gl/glFunctions.h"
#include "platform/messages.h"
#include "programs/ownPrograms.h"
#include "programs/programTable.h"
#include "programs/variants.h"
#include "shaders/shaderSources.h"

namespace {

// The general build of each program as a variant with nothing compiled in,
// then the specialised builds made so far. A project has a handful per
// program; past the limit, new value sets draw with the general build.
constexpr int32_t maxVariants = 16;
struct CachedVariant {
  int32_t keyCount;  // the values asked for, which may be more than were compiled in
  SpecialisedValue key[maxSpecialised];
  ProgramVariant variant;
};
ProgramVariant generalVariants[programCount];
CachedVariant variants[programCount][maxVariants];
int32_t variantCounts[programCount];

GLuint patternObjects[programCount];

// The build of a program's pixel pattern: its general stages, with the
// fragment stage compiled again as PATTERN_PASS; false when it does not build.
bool buildPattern(int32_t program, BuildFault& fault) {
  patternObjects[program] = 0;
  if (!pixelPattern(program)) return true;
  const uint32_t first = firstStage(program);
  const GLuint object = glCreateProgram();
  for (int32_t s = 0; s < stageCounts[program]; ++s) {
    const ShaderStage& stage = stageTable[first + static_cast<uint32_t>(s)];
    if (stage.type != GL_FRAGMENT_SHADER) {
      glAttachShader(object, generalStage(program, s));
      continue;
    }
    const GLuint pattern = compileStage(program, stage, shaderSource(stage.file), "#define PATTERN_PASS\n", fault);
    if (!pattern) {
      glDeleteProgram(object);
      return false;
    }
    glAttachShader(object, pattern);
    glDeleteShader(pattern);  // goes with the program
  }
  if (!linkProgram(program, object, fault)) {
    glDeleteProgram(object);
    return false;
  }
  patternObjects[program] = object;
  return true;
}

// A scalar uniform's declaration in a stage's source:
// "layout(location = N) uniform float|int NAME[ = DEFAULT];".
struct ScalarUniform {
  std::size_t at = 0, end = 0;  // the declaration, up to its ';'
  int32_t location = 0;
  std::string type, name, initialiser;  // initialiser empty without a default
};

// The next scalar uniform declared from `from` on; false when there is none.
bool nextScalarUniform(const std::string& source, std::size_t from, ScalarUniform& found) {
  const std::string layout = "layout(location = ";
  for (std::size_t at = source.find(layout, from); at != std::string::npos; at = source.find(layout, at + 1)) {
    char* numberEnd = nullptr;
    const long location = std::strtol(source.c_str() + at + layout.size(), &numberEnd, 10);
    const std::size_t afterNumber = static_cast<std::size_t>(numberEnd - source.c_str());
    const std::size_t end = source.find(';', afterNumber);
    if (end == std::string::npos) return false;
    for (const char* type : {"float", "int"}) {
      const std::string uniform = std::string(") uniform ") + type + " ";
      if (source.compare(afterNumber, uniform.size(), uniform) != 0) continue;
      std::size_t nameEnd = afterNumber + uniform.size();
      while (nameEnd < end && (std::isalnum(static_cast<unsigned char>(source[nameEnd])) || source[nameEnd] == '_'))
        ++nameEnd;
      if (nameEnd == afterNumber + uniform.size()) break;
      found.at = at;
      found.end = end;
      found.location = static_cast<int32_t>(location);
      found.type = type;
      found.name = source.substr(afterNumber + uniform.size(), nameEnd - afterNumber - uniform.size());
      const std::size_t equals = source.find('=', nameEnd);
      found.initialiser = equals < end ? source.substr(equals + 1, end - equals - 1) : std::string();
      return true;
    }
  }
  return false;
}

// Declares the uniform as a constant of that initialiser instead.
void declareConstant(std::string& source, const ScalarUniform& uniform, const std::string& initialiser) {
  source.replace(
      uniform.at, uniform.end - uniform.at,
      "const " + uniform.type + " " + uniform.name + " =" + (initialiser[0] == ' ' ? "" : " ") + initialiser);
}

// The source with the uniform at `location` declared as a constant of `value`
// instead; false when the source declares no scalar float or int uniform there.
bool compileIn(std::string& source, const SpecialisedValue& value) {
  ScalarUniform uniform;
  for (std::size_t from = 0; nextScalarUniform(source, from, uniform); from = uniform.end)
    if (uniform.location == value.location) break;
  if (uniform.location != value.location) return false;
  char literal[64];
  if (uniform.type == "float") {
    if (!std::isfinite(value.value.f)) return false;
    // Nine significant digits give back the very same float.
    std::snprintf(literal, sizeof literal, "%.9g", static_cast<double>(value.value.f));
    if (!std::strpbrk(literal, ".e")) std::strcat(literal, ".0");
  } else {
    std::snprintf(literal, sizeof literal, "%d", value.value.i);
  }
  declareConstant(source, uniform, literal);
  return true;
}

// Whether a node may set the uniform at `location` of the program.
bool fed(int32_t program, int32_t location) {
  for (int32_t set : nodeSetLocations)
    if (set == location) return true;
  const ParameterRows rows = parameterRows(program);
  for (int32_t s = 0; s < rows.slotCount; ++s)
    if (rows.slots[s].location == location) return true;
  return false;
}

// Turns the scalar uniforms with a declared default that nothing feeds into
// constants of that default (without one, the driver's zero is left to it).
void compileInDefaults(int32_t program, std::string& source) {
  ScalarUniform uniform;
  for (std::size_t from = 0; nextScalarUniform(source, from, uniform);) {
    from = uniform.at + 1;
    if (uniform.initialiser.empty() || uniform.location <= 0 || fed(program, uniform.location)) continue;
    declareConstant(source, uniform, uniform.initialiser);
  }
}

bool sameKey(const CachedVariant& cached, const SpecialisedValue* values, int32_t count) {
  if (cached.keyCount != count) return false;
  for (int32_t k = 0; k < count; ++k)
    if (cached.key[k].location != values[k].location || cached.key[k].value.u != values[k].value.u) return false;
  return true;
}

// Links the program again from its general stages, with the fragment stage
// compiled from `source`; 0 when that fails.
GLuint linkSpecialised(int32_t program, const std::string& source) {
  const uint32_t first = firstStage(program);
  GLuint shaders[maxStagesPerProgram] = {};
  for (int32_t s = 0; s < stageCounts[program]; ++s) {
    const ShaderStage& stage = stageTable[first + static_cast<uint32_t>(s)];
    shaders[s] = generalStage(program, s);
    if (stage.type != GL_FRAGMENT_SHADER) continue;
    std::string log;
    shaders[s] = tryCompileStage(stage, source.c_str(), nullptr, log);
    if (!shaders[s]) {
      platform::sayWithDetails(platform::MessageLevel::Warning, log.c_str(),
                               "program %d: a specialised build does not compile; the general one draws:", program);
      return 0;
    }
  }
  const GLuint object = glCreateProgram();
  for (int32_t s = 0; s < stageCounts[program]; ++s) {
    glAttachShader(object, shaders[s]);
    // The build's own stage goes with the build; the shared ones stay.
    if (shaders[s] != generalStage(program, s)) glDeleteShader(shaders[s]);
  }
  glLinkProgram(object);
  GLint status = GL_FALSE;
  glGetProgramiv(object, GL_LINK_STATUS, &status);
  if (status == GL_TRUE) return object;
  platform::say(platform::MessageLevel::Warning, "program %d: a specialised build does not link; the general one draws",
                program);
  glDeleteProgram(object);
  return 0;
}

}  // namespace

bool startSpecialisedBuilds(int32_t program, GLuint object, BuildFault* fault) {
  BuildFault ignored;
  generalVariants[program] = ProgramVariant{object, 0, {}};
  variantCounts[program] = 0;
  return buildPattern(program, fault ? *fault : ignored);
}

void dropSpecialisedBuilds(int32_t program) {
  const GLuint general = generalVariants[program].object;
  for (int32_t v = 0; v < variantCounts[program]; ++v) {
    const GLuint object = variants[program][v].variant.object;
    if (object && object != general) glDeleteProgram(object);
  }
  variantCounts[program] = 0;
  generalVariants[program] = ProgramVariant{0, 0, {}};
  if (patternObjects[program]) glDeleteProgram(patternObjects[program]);
  patternObjects[program] = 0;
}

uint32_t patternProgramObject(int32_t programIndex) {
  if (programIndex < 0 || programIndex >= programCount) return 0;
  return patternObjects[programIndex];
}

const ProgramVariant& programVariant(int32_t programIndex, const SpecialisedValue* values, int32_t count) {
  static const ProgramVariant none{0, 0, {}};
  if (const OwnProgramBuild* own = ownProgram(programIndex)) return own->general;
  if (programIndex < 0 || programIndex >= programCount) return none;
  const ProgramVariant& general = generalVariants[programIndex];
  if (!general.object || !specialisable(programIndex)) return general;
  // Only the listed uniforms, in the order given.
  SpecialisedValue listed[maxSpecialised];
  int32_t listedCount = 0;
  for (int32_t k = 0; k < count && listedCount < maxSpecialised; ++k)
    if (specialises(programIndex, values[k].location)) listed[listedCount++] = values[k];
  if (listedCount == 0) return general;
  for (int32_t v = 0; v < variantCounts[programIndex]; ++v)
    if (sameKey(variants[programIndex][v], listed, listedCount)) return variants[programIndex][v].variant;
  if (variantCounts[programIndex] == maxVariants) return general;

  const uint32_t fragment = firstStage(programIndex) + static_cast<uint32_t>(stageCounts[programIndex]) - 1;
  // A stage file edited into a fault since the general build (--watch) has
  // no text: that build draws until a good save builds the program again.
  const char* text = shaderSource(stageTable[fragment].file);
  if (!text) return general;
  std::string source = text;
  ProgramVariant variant{0, 0, {}};
  for (int32_t k = 0; k < listedCount; ++k)
    if (compileIn(source, listed[k])) variant.values[variant.count++] = listed[k];
  if (variant.count) compileInDefaults(programIndex, source);
  variant.object = variant.count ? linkSpecialised(programIndex, source) : 0;
  // A set that compiles nothing in, or fails to build, is remembered too, so
  // that it is tried once.
  if (!variant.object) variant = general;
  CachedVariant& cached = variants[programIndex][variantCounts[programIndex]++];
  cached.keyCount = listedCount;
  for (int32_t k = 0; k < listedCount; ++k) cached.key[k] = listed[k];
  cached.variant = variant;
  return cached.variant;
}
