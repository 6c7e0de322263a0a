// The OpenGL entry points beyond OpenGL 1.1, reached through one table that
// loadGlFunctions fills once at start-up. Code calls them by their usual
// names; each name below is a macro for its table entry.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/platform.h"

// Table order is fixed: entry i belongs to name i, and the first three are
// the window system's extension functions (this layer's counterparts on Linux).
#define BRANTIVO_GL_FUNCTIONS(X)                                                         \
  X(wglCreateContextAttribsARB, platform::CreateContextAttribsFn)                        \
  X(wglChoosePixelFormatARB, platform::ChoosePixelFormatFn)                              \
  X(wglSwapIntervalEXT, platform::SwapIntervalFn)                                        \
  X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                                   \
  X(glBlendEquation, PFNGLBLENDEQUATIONPROC)                                             \
  X(glDetachShader, PFNGLDETACHSHADERPROC)                                               \
  X(glCreateShader, PFNGLCREATESHADERPROC)                                               \
  X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                             \
  X(glShaderSource, PFNGLSHADERSOURCEPROC)                                               \
  X(glCompileShader, PFNGLCOMPILESHADERPROC)                                             \
  X(glAttachShader, PFNGLATTACHSHADERPROC)                                               \
  X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                                 \
  X(glUseProgram, PFNGLUSEPROGRAMPROC)                                                   \
  X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                       \
  X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                                 \
  X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                               \
  X(glGetProgramBinary, PFNGLGETPROGRAMBINARYPROC)                                       \
  X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                     \
  X(glProgramParameteri, PFNGLPROGRAMPARAMETERIPROC)                                     \
  X(glGetActiveUniform, PFNGLGETACTIVEUNIFORMPROC)                                       \
  X(glGetUniformfv, PFNGLGETUNIFORMFVPROC)                                               \
  X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                   \
  X(glUniform1i, PFNGLUNIFORM1IPROC)                                                     \
  X(glUniform1iv, PFNGLUNIFORM1IVPROC)                                                   \
  X(glUniform2i, PFNGLUNIFORM2IPROC)                                                     \
  X(glUniform2iv, PFNGLUNIFORM2IVPROC)                                                   \
  X(glUniform3i, PFNGLUNIFORM3IPROC)                                                     \
  X(glUniform3iv, PFNGLUNIFORM3IVPROC)                                                   \
  X(glUniform4i, PFNGLUNIFORM4IPROC)                                                     \
  X(glUniform4iv, PFNGLUNIFORM4IVPROC)                                                   \
  X(glUniform1ui, PFNGLUNIFORM1UIPROC)                                                   \
  X(glUniform1uiv, PFNGLUNIFORM1UIVPROC)                                                 \
  X(glUniform2ui, PFNGLUNIFORM2UIPROC)                                                   \
  X(glUniform2uiv, PFNGLUNIFORM2UIVPROC)                                                 \
  X(glUniform3ui, PFNGLUNIFORM3UIPROC)                                                   \
  X(glUniform3uiv, PFNGLUNIFORM3UIVPROC)                                                 \
  X(glUniform4ui, PFNGLUNIFORM4UIPROC)                                                   \
  X(glUniform4uiv, PFNGLUNIFORM4UIVPROC)                                                 \
  X(glUniform1f, PFNGLUNIFORM1FPROC)                                                     \
  X(glUniform1fv, PFNGLUNIFORM1FVPROC)                                                   \
  X(glUniform2f, PFNGLUNIFORM2FPROC)                                                     \
  X(glUniform2fv, PFNGLUNIFORM2FVPROC)                                                   \
  X(glUniform3f, PFNGLUNIFORM3FPROC)                                                     \
  X(glUniform3fv, PFNGLUNIFORM3FVPROC)                                                   \
  X(glUniform4f, PFNGLUNIFORM4FPROC)                                                     \
  X(glUniform4fv, PFNGLUNIFORM4FVPROC)                                                   \
  X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)                                       \
  X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                                       \
  X(glTexImage3D, PFNGLTEXIMAGE3DPROC)                                                   \
  X(glGenBuffers, PFNGLGENBUFFERSPROC)                                                   \
  X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                             \
  X(glBufferData, PFNGLBUFFERDATAPROC)                                                   \
  X(glBindBuffer, PFNGLBINDBUFFERPROC)                                                   \
  X(glBindBufferBase, PFNGLBINDBUFFERBASEPROC)                                           \
  X(glMapBuffer, PFNGLMAPBUFFERPROC)                                                     \
  X(glUnmapBuffer, PFNGLUNMAPBUFFERPROC)                                                 \
  X(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC)                                           \
  X(glClearBufferData, PFNGLCLEARBUFFERDATAPROC)                                         \
  X(glClearBufferSubData, PFNGLCLEARBUFFERSUBDATAPROC)                                   \
  X(glCopyBufferSubData, PFNGLCOPYBUFFERSUBDATAPROC)                                     \
  X(glClearBufferfv, PFNGLCLEARBUFFERFVPROC)                                             \
  X(glClearBufferiv, PFNGLCLEARBUFFERIVPROC)                                             \
  X(glClearBufferuiv, PFNGLCLEARBUFFERUIVPROC)                                           \
  X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                                           \
  X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                             \
  X(glTexBuffer, PFNGLTEXBUFFERPROC)                                                     \
  X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                   \
  X(glTexStorage2D, PFNGLTEXSTORAGE2DPROC)                                               \
  X(glTexStorage3D, PFNGLTEXSTORAGE3DPROC)                                               \
  X(glBlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC)                             \
  X(glTexSubImage3D, PFNGLTEXSUBIMAGE3DPROC)                                             \
  X(glVertexAttrib2f, PFNGLVERTEXATTRIB2FPROC)                                           \
  X(glCopyImageSubData, PFNGLCOPYIMAGESUBDATAPROC)                                       \
  X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                           \
  X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                         \
  X(glFramebufferTexture, PFNGLFRAMEBUFFERTEXTUREPROC)                                   \
  X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                               \
  X(glFramebufferTexture3D, PFNGLFRAMEBUFFERTEXTURE3DPROC)                               \
  X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                         \
  X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                         \
  X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                       \
  X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                       \
  X(glDrawBuffers, PFNGLDRAWBUFFERSPROC)                                                 \
  X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                                 \
  X(glPointParameterfv, PFNGLPOINTPARAMETERFVPROC)                                       \
  X(glPointParameterf, PFNGLPOINTPARAMETERFPROC)                                         \
  X(glBindFragDataLocation, PFNGLBINDFRAGDATALOCATIONPROC)                               \
  X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                                         \
  X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                 \
  X(glVertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC)                               \
  X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                         \
  X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                       \
  X(glGetAttribLocation, PFNGLGETATTRIBLOCATIONPROC)                                     \
  X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                                         \
  X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                             \
  X(glDeleteShader, PFNGLDELETESHADERPROC)                                               \
  X(glDrawElementsIndirect, PFNGLDRAWELEMENTSINDIRECTPROC)                               \
  X(glGenTransformFeedbacks, PFNGLGENTRANSFORMFEEDBACKSPROC)                             \
  X(glDeleteTransformFeedbacks, PFNGLDELETETRANSFORMFEEDBACKSPROC)                       \
  X(glBindTransformFeedback, PFNGLBINDTRANSFORMFEEDBACKPROC)                             \
  X(glIsTransformFeedback, PFNGLISTRANSFORMFEEDBACKPROC)                                 \
  X(glBeginTransformFeedback, PFNGLBEGINTRANSFORMFEEDBACKPROC)                           \
  X(glEndTransformFeedback, PFNGLENDTRANSFORMFEEDBACKPROC)                               \
  X(glPauseTransformFeedback, PFNGLPAUSETRANSFORMFEEDBACKPROC)                           \
  X(glResumeTransformFeedback, PFNGLRESUMETRANSFORMFEEDBACKPROC)                         \
  X(glTransformFeedbackVaryings, PFNGLTRANSFORMFEEDBACKVARYINGSPROC)                     \
  X(glPatchParameteri, PFNGLPATCHPARAMETERIPROC)                                         \
  X(glGenQueries, PFNGLGENQUERIESPROC)                                                   \
  X(glDeleteQueries, PFNGLDELETEQUERIESPROC)                                             \
  X(glBeginQuery, PFNGLBEGINQUERYPROC)                                                   \
  X(glEndQuery, PFNGLENDQUERYPROC)                                                       \
  X(glQueryCounter, PFNGLQUERYCOUNTERPROC)                                               \
  X(glGetQueryObjectiv, PFNGLGETQUERYOBJECTIVPROC)                                       \
  X(glGetQueryObjectuiv, PFNGLGETQUERYOBJECTUIVPROC)                                     \
  X(glGetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VPROC)                                 \
  X(glBindImageTexture, PFNGLBINDIMAGETEXTUREPROC)                                       \
  X(glDispatchCompute, PFNGLDISPATCHCOMPUTEPROC)                                         \
  X(glDispatchComputeIndirect, PFNGLDISPATCHCOMPUTEINDIRECTPROC)                         \
  X(glMemoryBarrier, PFNGLMEMORYBARRIERPROC)                                             \
  X(glValidateProgram, PFNGLVALIDATEPROGRAMPROC)                                         \
  X(glDebugMessageControlARB, PFNGLDEBUGMESSAGECONTROLARBPROC)                           \
  X(glDebugMessageCallbackARB, PFNGLDEBUGMESSAGECALLBACKARBPROC)                         \
  X(glDebugMessageInsertARB, PFNGLDEBUGMESSAGEINSERTARBPROC)                             \
  X(glGetFramebufferAttachmentParameteriv, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC) \
  X(glGetnTexImageARB, PFNGLGETNTEXIMAGEARBPROC)

// A zero-initialised global starts with every entry null. Its member layout, one per X entry in
// list order, is the order in which loadGlFunctions writes it through a void* array.
struct GlFunctionTable {
// The member names are spelt as the GL names. This compiles only because the redirecting #defines
// come below this struct; moved above it, each member name would become glFunctionTable.name and
// the struct would no longer compile.
#define BRANTIVO_GL_MEMBER(name, type) type name;
  BRANTIVO_GL_FUNCTIONS(BRANTIVO_GL_MEMBER)
#undef BRANTIVO_GL_MEMBER
};

// Must equal the number of X entries. With too small a count, glFunctionNames gets more
// initialisers than its size and fails to compile. With too large a count, the static_assert below
// fails.
constexpr int glFunctionCount = 125;
// The loader writes the table as glFunctionCount consecutive void* slots. That holds only while
// every listed type is a pointer of that size and the struct has no other members, so a wrong
// entry breaks the build here rather than corrupting the table at run time.
static_assert(sizeof(GlFunctionTable) == glFunctionCount * sizeof(void*));

// Every call through the macros below reads this table. Nothing may call an entry before
// loadGlFunctions has succeeded: after a failed load, the entry that was missing and every entry
// after it are null.
extern GlFunctionTable glFunctionTable;
// Entry i is the spelling of member i, made by stringizing the same X list. Since # does not
// expand its argument, the #defines below do not change these strings. The loader hands each
// string to the lookup.
extern const char* const glFunctionNames[glFunctionCount];

// Outcome of loading the table, for the caller to report.
struct GlLoadResult {
  // True only when every entry was found, the context reports 4.3 or newer, and both required
  // extensions are listed. Otherwise exactly one of missingName and problem says why.
  bool ok = false;
  // Points into glFunctionNames, whose strings are literals that last for the whole program, so
  // the caller may keep the pointer.
  const char* missingName = nullptr;  // the first name without an entry point
  // Empty when ok is true and when loading stopped at a missing name. The version check runs
  // before the extension check, so a context that is both too old and short of an extension
  // reports only its version.
  std::string problem;                // set when the context is too old or lacks an extension
};

// Fills the table from the current context in table order and stops at the
// first missing entry; then checks the context version (4.3 or newer) and the
// extensions behind the ARB-suffixed names, since a lookup may hand back a
// dispatch stub for a name the driver does not implement.
using GlLookup = void* (*)(const char* name);
// The lookup is called once per name, in table order, and a null return counts as missing. A
// context must be current, because the version and extension checks call glGetIntegerv and
// glGetString directly.
GlLoadResult loadGlFunctions(GlLookup lookup = platform::getProcAddress);

// From here on, every use of these names in a file that includes this header becomes an access to
// glFunctionTable, in calls and declarations alike. The GL headers included above were read before
// these definitions and keep their own declarations. The three wgl names are the ones platform
// code calls on Linux as well.
#define wglCreateContextAttribsARB glFunctionTable.wglCreateContextAttribsARB
#define wglChoosePixelFormatARB glFunctionTable.wglChoosePixelFormatARB
#define wglSwapIntervalEXT glFunctionTable.wglSwapIntervalEXT
// A call such as glDeleteVertexArrays(1, &vao) becomes glFunctionTable.glDeleteVertexArrays(1,
// &vao), a call through the stored pointer. Taking &glDeleteVertexArrays yields the address of the
// table slot, not the address of a function.
#define glDeleteVertexArrays glFunctionTable.glDeleteVertexArrays
#define glBlendEquation glFunctionTable.glBlendEquation
#define glDetachShader glFunctionTable.glDetachShader
#define glCreateShader glFunctionTable.glCreateShader
#define glCreateProgram glFunctionTable.glCreateProgram
#define glShaderSource glFunctionTable.glShaderSource
#define glCompileShader glFunctionTable.glCompileShader
#define glAttachShader glFunctionTable.glAttachShader
#define glLinkProgram glFunctionTable.glLinkProgram
#define glUseProgram glFunctionTable.glUseProgram
#define glGetShaderInfoLog glFunctionTable.glGetShaderInfoLog
#define glGetShaderiv glFunctionTable.glGetShaderiv
#define glGetProgramiv glFunctionTable.glGetProgramiv
// glGetProgramBinary and glProgramParameteri are OpenGL 4.1 calls. The binary returned is in a
// format of the driver that made it, so it only loads back into a matching driver.
#define glGetProgramBinary glFunctionTable.glGetProgramBinary
#define glGetProgramInfoLog glFunctionTable.glGetProgramInfoLog
#define glProgramParameteri glFunctionTable.glProgramParameteri
#define glGetActiveUniform glFunctionTable.glGetActiveUniform
#define glGetUniformfv glFunctionTable.glGetUniformfv
#define glGetUniformLocation glFunctionTable.glGetUniformLocation
// The glUniform setters act on the program currently bound with glUseProgram. The setter's type
// must match the uniform's declared type, otherwise GL records GL_INVALID_OPERATION and leaves the
// value unchanged.
#define glUniform1i glFunctionTable.glUniform1i
#define glUniform1iv glFunctionTable.glUniform1iv
#define glUniform2i glFunctionTable.glUniform2i
#define glUniform2iv glFunctionTable.glUniform2iv
#define glUniform3i glFunctionTable.glUniform3i
#define glUniform3iv glFunctionTable.glUniform3iv
#define glUniform4i glFunctionTable.glUniform4i
#define glUniform4iv glFunctionTable.glUniform4iv
// The ui forms are OpenGL 3.0 and set uint and uvec uniforms. Setting such a uniform through an i
// or f setter is a type mismatch that GL refuses.
#define glUniform1ui glFunctionTable.glUniform1ui
#define glUniform1uiv glFunctionTable.glUniform1uiv
#define glUniform2ui glFunctionTable.glUniform2ui
#define glUniform2uiv glFunctionTable.glUniform2uiv
#define glUniform3ui glFunctionTable.glUniform3ui
#define glUniform3uiv glFunctionTable.glUniform3uiv
#define glUniform4ui glFunctionTable.glUniform4ui
#define glUniform4uiv glFunctionTable.glUniform4uiv
#define glUniform1f glFunctionTable.glUniform1f
#define glUniform1fv glFunctionTable.glUniform1fv
#define glUniform2f glFunctionTable.glUniform2f
#define glUniform2fv glFunctionTable.glUniform2fv
#define glUniform3f glFunctionTable.glUniform3f
#define glUniform3fv glFunctionTable.glUniform3fv
#define glUniform4f glFunctionTable.glUniform4f
#define glUniform4fv glFunctionTable.glUniform4fv
// With a transpose argument of GL_FALSE, the matrix setters read the floats column by column.
#define glUniformMatrix3fv glFunctionTable.glUniformMatrix3fv
#define glUniformMatrix4fv glFunctionTable.glUniformMatrix4fv
// glTexImage3D and glTexSubImage3D further down are OpenGL 1.2, so even they go through the table.
// The 2D calls such as glTexImage2D are 1.1 and are called directly.
#define glTexImage3D glFunctionTable.glTexImage3D
#define glGenBuffers glFunctionTable.glGenBuffers
#define glDeleteBuffers glFunctionTable.glDeleteBuffers
#define glBufferData glFunctionTable.glBufferData
#define glBindBuffer glFunctionTable.glBindBuffer
#define glBindBufferBase glFunctionTable.glBindBufferBase
#define glMapBuffer glFunctionTable.glMapBuffer
#define glUnmapBuffer glFunctionTable.glUnmapBuffer
#define glMapBufferRange glFunctionTable.glMapBufferRange
#define glClearBufferData glFunctionTable.glClearBufferData
#define glClearBufferSubData glFunctionTable.glClearBufferSubData
#define glCopyBufferSubData glFunctionTable.glCopyBufferSubData
// Unlike glClearBufferData above, these OpenGL 3.0 calls clear one draw buffer of the bound
// framebuffer. The two families share a prefix but not a target.
#define glClearBufferfv glFunctionTable.glClearBufferfv
#define glClearBufferiv glFunctionTable.glClearBufferiv
#define glClearBufferuiv glFunctionTable.glClearBufferuiv
#define glGenerateMipmap glFunctionTable.glGenerateMipmap
#define glActiveTexture glFunctionTable.glActiveTexture
#define glTexBuffer glFunctionTable.glTexBuffer
#define glDeleteFramebuffers glFunctionTable.glDeleteFramebuffers
// glTexStorage2D and glTexStorage3D (OpenGL 4.2) make immutable textures whose size and level
// count cannot change later, so a new size needs a new texture name.
#define glTexStorage2D glFunctionTable.glTexStorage2D
#define glTexStorage3D glFunctionTable.glTexStorage3D
#define glBlendEquationSeparate glFunctionTable.glBlendEquationSeparate
#define glTexSubImage3D glFunctionTable.glTexSubImage3D
#define glVertexAttrib2f glFunctionTable.glVertexAttrib2f
// glCopyImageSubData (OpenGL 4.3) copies texels between textures or renderbuffers directly,
// without binding either to a framebuffer.
#define glCopyImageSubData glFunctionTable.glCopyImageSubData
#define glCheckFramebufferStatus glFunctionTable.glCheckFramebufferStatus
#define glFramebufferRenderbuffer glFunctionTable.glFramebufferRenderbuffer
#define glFramebufferTexture glFunctionTable.glFramebufferTexture
#define glFramebufferTexture2D glFunctionTable.glFramebufferTexture2D
#define glFramebufferTexture3D glFunctionTable.glFramebufferTexture3D
#define glBindFramebuffer glFunctionTable.glBindFramebuffer
#define glGenFramebuffers glFunctionTable.glGenFramebuffers
#define glBindRenderbuffer glFunctionTable.glBindRenderbuffer
#define glGenRenderbuffers glFunctionTable.glGenRenderbuffers
#define glDrawBuffers glFunctionTable.glDrawBuffers
#define glRenderbufferStorage glFunctionTable.glRenderbufferStorage
// The point parameters are OpenGL 1.4, still past the 1.1 set reached directly, so they too go
// through the table.
#define glPointParameterfv glFunctionTable.glPointParameterfv
#define glPointParameterf glFunctionTable.glPointParameterf
// A location bound with glBindFragDataLocation takes effect only at the program's next
// glLinkProgram.
#define glBindFragDataLocation glFunctionTable.glBindFragDataLocation
#define glBindVertexArray glFunctionTable.glBindVertexArray
#define glVertexAttribPointer glFunctionTable.glVertexAttribPointer
#define glVertexAttribIPointer glFunctionTable.glVertexAttribIPointer
#define glEnableVertexAttribArray glFunctionTable.glEnableVertexAttribArray
#define glDisableVertexAttribArray glFunctionTable.glDisableVertexAttribArray
#define glGetAttribLocation glFunctionTable.glGetAttribLocation
#define glGenVertexArrays glFunctionTable.glGenVertexArrays
#define glDeleteProgram glFunctionTable.glDeleteProgram
#define glDeleteShader glFunctionTable.glDeleteShader
#define glDrawElementsIndirect glFunctionTable.glDrawElementsIndirect
#define glGenTransformFeedbacks glFunctionTable.glGenTransformFeedbacks
#define glDeleteTransformFeedbacks glFunctionTable.glDeleteTransformFeedbacks
#define glBindTransformFeedback glFunctionTable.glBindTransformFeedback
#define glIsTransformFeedback glFunctionTable.glIsTransformFeedback
#define glBeginTransformFeedback glFunctionTable.glBeginTransformFeedback
#define glEndTransformFeedback glFunctionTable.glEndTransformFeedback
#define glPauseTransformFeedback glFunctionTable.glPauseTransformFeedback
#define glResumeTransformFeedback glFunctionTable.glResumeTransformFeedback
#define glTransformFeedbackVaryings glFunctionTable.glTransformFeedbackVaryings
#define glPatchParameteri glFunctionTable.glPatchParameteri
// glQueryCounter and glGetQueryObjectui64v are the OpenGL 3.3 timer-query calls. Reading
// GL_QUERY_RESULT blocks until the GPU has finished the query, while GL_QUERY_RESULT_AVAILABLE
// does not.
#define glGenQueries glFunctionTable.glGenQueries
#define glDeleteQueries glFunctionTable.glDeleteQueries
#define glBeginQuery glFunctionTable.glBeginQuery
#define glEndQuery glFunctionTable.glEndQuery
#define glQueryCounter glFunctionTable.glQueryCounter
#define glGetQueryObjectiv glFunctionTable.glGetQueryObjectiv
#define glGetQueryObjectuiv glFunctionTable.glGetQueryObjectuiv
#define glGetQueryObjectui64v glFunctionTable.glGetQueryObjectui64v
// glBindImageTexture and glMemoryBarrier are OpenGL 4.2, and the two dispatch calls are 4.3.
// Writes from a compute dispatch are seen by later reads only after a matching glMemoryBarrier.
#define glBindImageTexture glFunctionTable.glBindImageTexture
#define glDispatchCompute glFunctionTable.glDispatchCompute
#define glDispatchComputeIndirect glFunctionTable.glDispatchComputeIndirect
#define glMemoryBarrier glFunctionTable.glMemoryBarrier
#define glValidateProgram glFunctionTable.glValidateProgram
// These are the GL_ARB_debug_output forms, not the core 4.3 glDebugMessage names. A non-null
// lookup alone does not prove the driver implements them, so loadGlFunctions also requires that
// extension in the context's list.
#define glDebugMessageControlARB glFunctionTable.glDebugMessageControlARB
#define glDebugMessageCallbackARB glFunctionTable.glDebugMessageCallbackARB
#define glDebugMessageInsertARB glFunctionTable.glDebugMessageInsertARB
// glGetFramebufferAttachmentParameteriv is OpenGL 3.0 and reads properties of what is attached to
// the bound framebuffer.
#define glGetFramebufferAttachmentParameteriv glFunctionTable.glGetFramebufferAttachmentParameteriv
// A GL_ARB_robustness call, checked for like the debug names. It takes the destination's size in
// bytes, and GL refuses a read-back larger than that size rather than writing past it.
#define glGetnTexImageARB glFunctionTable.glGetnTexImageARB
