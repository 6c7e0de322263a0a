/*
 * Fills the GL entry-point table from a lookup function and then checks that the context can
 * actually serve it. The names array is built by stringizing the same X list as the table, so name
 * i and slot i always match. Loading stops at the first failure: a missing entry point, a context
 * older than 4.3, or a required extension absent from the list.
 */
#include "gl/glFunctions.h"

#include <cstdio>
#include <cstring>

GlFunctionTable glFunctionTable;

const char* const glFunctionNames[glFunctionCount] = {
#define BRANTIVO_GL_NAME(name, type) #name,
    BRANTIVO_GL_FUNCTIONS(BRANTIVO_GL_NAME)
#undef BRANTIVO_GL_NAME
};

namespace {

// The extensions that stand behind the ARB-suffixed names of the table.
constexpr const char* requiredExtensions[] = {"GL_ARB_debug_output", "GL_ARB_robustness"};

bool hasExtension(const char* list, const char* name) {
  const std::size_t length = std::strlen(name);
  // Matches only whole space-separated words. Searching "GL_ARB_robustness" in
  // "GL_ARB_robustness_isolation GL_ARB_robustness": the first hit is followed by '_', so the
  // search skips ahead and accepts the second, which follows a space and ends at '\0'.
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool startsWord = p == list || p[-1] == ' ';
    const bool endsWord = p[length] == ' ' || p[length] == '\0';
    if (startsWord && endsWord) return true;
  }
  return false;
}

}  // namespace

GlLoadResult loadGlFunctions(GlLookup lookup) {
  GlLoadResult result;
  void** entries = reinterpret_cast<void**>(&glFunctionTable);
  for (int i = 0; i < glFunctionCount; ++i) {
    entries[i] = lookup(glFunctionNames[i]);
    if (!entries[i]) {
      result.missingName = glFunctionNames[i];
      return result;
    }
  }
  GLint major = 0, minor = 0;
  // A context too old to know these queries leaves both values at 0, so it counts as too old.
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major < 4 || (major == 4 && minor < 3)) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    result.problem =
        std::string("OpenGL 4.3 or newer is required; this context is ") + (version ? version : "of unknown version");
    return result;
  }
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  for (const char* name : requiredExtensions) {
    if (!extensions || !hasExtension(extensions, name)) {
      result.problem = std::string("the OpenGL driver lacks the extension ") + name;
      return result;
    }
  }
  result.ok = true;
  return result;
}
