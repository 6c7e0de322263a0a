/*
 * Counts GL calls by standing between the player and the driver on both paths it uses.
 * countGlTableCalls saves each function-table slot in realEntries and writes a per-slot trampoline
 * in its place; each trampoline bumps tableCounts and forwards to the saved entry. The OpenGL 1.1
 * functions are defined here with C linkage, so the program's calls bind to these wrappers, which
 * bump directCounts and forward to the driver's symbol. glCallCounts sums the two count arrays,
 * resetGlCallCounts zeroes them and printGlCallBreakdown lists them.
 */
#include "benchmarks/glCallCounter.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "gl/glFunctions.h"
#include "tools/toolMessages.h"

namespace {

// Indexed by table slot: the calls made through slot k are counted in tableCounts[k].
uint64_t tableCounts[glFunctionCount];
// What each slot held before its trampoline replaced it; the trampoline calls through this.
void* realEntries[glFunctionCount];

// Each table entry's pointer type in the table's order, so tuple element k is slot k's type. The
// trailing void only absorbs the last comma and is never used, because indices stop at
// glFunctionCount.
#define BRANTIVO_TYPE_OF(name, type) type,
using EntryTypes = std::tuple<BRANTIVO_GL_FUNCTIONS(BRANTIVO_TYPE_OF) void>;
#undef BRANTIVO_TYPE_OF

// Left undefined: only the function-pointer specialization below exists, so a slot type that is
// not a plain function pointer fails to compile.
template <int index, class Fn>
struct CountingEntry;

template <int index, class R, class... A>
struct CountingEntry<index, R (*)(A...)> {
  // Takes exactly the slot's parameters and returns its result, so its address can stand in the
  // slot and callers see no difference.
  static R call(A... arguments) {
    ++tableCounts[index];
    return reinterpret_cast<R (*)(A...)>(realEntries[index])(arguments...);
  }
};

// The fold runs once per slot: save the real entry, then overwrite it. A second call would save
// the trampolines as the real entries, and each would then call itself.
template <int... index>
void installTrampolines(std::integer_sequence<int, index...>) {
  // Treats the table as a plain array of glFunctionCount pointers. This holds only while its
  // members are all function pointers, laid out in the macro's order.
  void** entries = reinterpret_cast<void**>(&glFunctionTable);
  ((realEntries[index] = entries[index],
    entries[index] = reinterpret_cast<void*>(&CountingEntry<index, std::tuple_element_t<index, EntryTypes>>::call)),
   ...);
}

// The OpenGL 1.1 functions that the player calls directly.
#define BRANTIVO_DIRECT_GL(X)                                                                         \
  X(glBegin, void, (GLenum a), (a))                                                                   \
  X(glBindTexture, void, (GLenum a, GLuint b), (a, b))                                                \
  X(glBlendFunc, void, (GLenum a, GLenum b), (a, b))                                                  \
  X(glCallLists, void, (GLsizei a, GLenum b, const GLvoid* c), (a, b, c))                             \
  X(glClear, void, (GLbitfield a), (a))                                                               \
  X(glClearColor, void, (GLclampf a, GLclampf b, GLclampf c, GLclampf d), (a, b, c, d))               \
  X(glClearDepth, void, (GLclampd a), (a))                                                            \
  X(glColor4f, void, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))                      \
  X(glDeleteTextures, void, (GLsizei a, const GLuint* b), (a, b))                                     \
  X(glDepthMask, void, (GLboolean a), (a))                                                            \
  X(glDisable, void, (GLenum a), (a))                                                                 \
  X(glDrawArrays, void, (GLenum a, GLint b, GLsizei c), (a, b, c))                                    \
  X(glEnable, void, (GLenum a), (a))                                                                  \
  X(glEnd, void, (void), ())                                                                          \
  X(glGenTextures, void, (GLsizei a, GLuint * b), (a, b))                                             \
  X(glGetIntegerv, void, (GLenum a, GLint * b), (a, b))                                               \
  X(glListBase, void, (GLuint a), (a))                                                                \
  X(glLoadIdentity, void, (void), ())                                                                 \
  X(glMatrixMode, void, (GLenum a), (a))                                                              \
  X(glPopAttrib, void, (void), ())                                                                    \
  X(glPopMatrix, void, (void), ())                                                                    \
  X(glPushAttrib, void, (GLbitfield a), (a))                                                          \
  X(glPushMatrix, void, (void), ())                                                                   \
  X(glRotatef, void, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))                      \
  X(glScalef, void, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))                                     \
  X(glTexImage2D, void,                                                                               \
    (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h, const GLvoid* i), \
    (a, b, c, d, e, f, g, h, i))                                                                      \
  X(glTexParameteri, void, (GLenum a, GLenum b, GLint c), (a, b, c))                                  \
  X(glTranslatef, void, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))                                 \
  X(glVertex2f, void, (GLfloat a, GLfloat b), (a, b))                                                 \
  X(glViewport, void, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))

// One enumerator per direct function, in list order, so direct_glClear indexes both directCounts
// and directNames; directCount equals the number of functions.
enum DirectIndex {
#define BRANTIVO_DIRECT_INDEX(name, result, parameters, arguments) direct_##name,
  BRANTIVO_DIRECT_GL(BRANTIVO_DIRECT_INDEX)
#undef BRANTIVO_DIRECT_INDEX
      directCount
};

const char* const directNames[directCount] = {
#define BRANTIVO_DIRECT_NAME(name, result, parameters, arguments) #name,
    BRANTIVO_DIRECT_GL(BRANTIVO_DIRECT_NAME)
#undef BRANTIVO_DIRECT_NAME
};

uint64_t directCounts[directCount];

void* driverEntry(const char* name) {
  // RTLD_NEXT skips this program's own definition of the name and finds the next one in lookup
  // order, the driver's. A plain lookup would return the wrapper itself.
  void* entry = dlsym(RTLD_NEXT, name);
  if (!entry) {
    toolSay("glCallCounter", "the driver has no %s", name);
    std::abort();
  }
  return entry;
}

}  // namespace

// Definitions here take the place of the driver's for the whole program.
#define BRANTIVO_DIRECT_DEFINITION(name, result, parameters, arguments)                    \
  extern "C" result name parameters {                                                      \
    static const auto driver = reinterpret_cast<result(*) parameters>(driverEntry(#name)); \
    ++directCounts[direct_##name];                                                         \
    return driver arguments;                                                               \
  }
// Each wrapper looks up its driver entry once, on its first call, through the function-local
// static, then counts every call and forwards it.
BRANTIVO_DIRECT_GL(BRANTIVO_DIRECT_DEFINITION)
#undef BRANTIVO_DIRECT_DEFINITION

void countGlTableCalls() { installTrampolines(std::make_integer_sequence<int, glFunctionCount>()); }

GlCallCounts glCallCounts() {
  GlCallCounts counts;
  for (uint64_t n : tableCounts) counts.tableCalls += n;
  for (uint64_t n : directCounts) counts.directCalls += n;
  return counts;
}

// Only the counts are cleared; the trampolines and saved entries stay in place, so counting
// continues from zero.
void resetGlCallCounts() {
  std::fill(std::begin(tableCounts), std::end(tableCounts), 0);
  std::fill(std::begin(directCounts), std::end(directCounts), 0);
}

void printGlCallBreakdown() {
  std::vector<std::pair<uint64_t, const char*>> calls;
  for (int i = 0; i < glFunctionCount; ++i)
    if (tableCounts[i]) calls.emplace_back(tableCounts[i], glFunctionNames[i]);
  for (int i = 0; i < directCount; ++i)
    if (directCounts[i]) calls.emplace_back(directCounts[i], directNames[i]);
  // Reverse iterators sort in descending order: with counts glEnable 5 and glClear 2, glEnable is
  // listed first.
  std::sort(calls.rbegin(), calls.rend());
  for (const auto& [count, name] : calls)
    toolSay(nullptr, "  %-40s %llu", name, static_cast<unsigned long long>(count));
}
