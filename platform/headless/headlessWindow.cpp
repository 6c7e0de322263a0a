// Headless backend: EGL on Mesa's surfaceless platform with a pbuffer of the
// requested size, so that framebuffer 0 exists and can be read back. No
// events arrive; the message box only exists on the desktop.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/backend.h"

namespace platform {
namespace headless {

constexpr unsigned glBack = 0x0405;  // GL_BACK

// Process-wide state filled by open and cleared by close; the other functions read it after open
// has succeeded.
struct EglState {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
  // Kept for drawableSize; the pbuffer's size is fixed when it is created.
  int width = 0, height = 0;
};
EglState egl;

// The surfaceless platform needs no window system. Its entry point is an extension fetched at run
// time, and a missing one means no display.
EGLDisplay surfacelessDisplay() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// Asks for one pbuffer-capable desktop-GL RGBA config with 8 bits per channel and at least
// depthBits of depth; success needs exactly one config back.
bool chooseConfig(int depthBits, EGLConfig& config) {
  const EGLint attributes[] = {EGL_SURFACE_TYPE,
                               EGL_PBUFFER_BIT,
                               EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_BIT,
                               EGL_RED_SIZE,
                               8,
                               EGL_GREEN_SIZE,
                               8,
                               EGL_BLUE_SIZE,
                               8,
                               EGL_ALPHA_SIZE,
                               8,
                               EGL_DEPTH_SIZE,
                               depthBits,
                               EGL_NONE};
  EGLint count = 0;
  return eglChooseConfig(egl.display, attributes, &config, 1, &count) && count == 1;
}

// Both open and createContextAttribs go through here, so every context uses egl.config on the one
// display.
EGLContext createContext(EGLContext share, int major, int minor, bool core) {
  const EGLint attributes[] = {
      EGL_CONTEXT_MAJOR_VERSION,
      major,
      EGL_CONTEXT_MINOR_VERSION,
      minor,
      EGL_CONTEXT_OPENGL_PROFILE_MASK,
      core ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
      EGL_NONE};
  return eglCreateContext(egl.display, egl.config, share, attributes);
}

// Returns false, so callers can write return fail(...).
bool fail(std::string& error, const char* what) {
  error = std::string("headless OpenGL: ") + what;
  return false;
}

bool open(const WindowRequest& request, std::string& error) {
  egl.display = surfacelessDisplay();
  if (egl.display == EGL_NO_DISPLAY || !eglInitialize(egl.display, nullptr, nullptr))
    return fail(error, "no EGL display on Mesa's surfaceless platform");
  if (!eglBindAPI(EGL_OPENGL_API)) return fail(error, "EGL cannot bind desktop OpenGL");
  // A 32-bit depth buffer is tried first, then 24 when no config offers 32.
  if (!chooseConfig(32, egl.config) && !chooseConfig(24, egl.config))
    return fail(error, "no RGBA pbuffer configuration with a depth buffer");
  const EGLint surfaceAttributes[] = {EGL_WIDTH, request.width, EGL_HEIGHT, request.height, EGL_NONE};
  egl.surface = eglCreatePbufferSurface(egl.display, egl.config, surfaceAttributes);
  if (egl.surface == EGL_NO_SURFACE) return fail(error, "cannot create the pbuffer surface");
  // A compatibility profile, so fixed-function calls such as display lists work next to 4.3 ones.
  egl.context = createContext(EGL_NO_CONTEXT, 4, 3, false);
  if (egl.context == EGL_NO_CONTEXT) return fail(error, "no OpenGL 4.3 compatibility context");
  // Drawing and reading both use the pbuffer.
  if (!eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.context))
    return fail(error, "cannot make the context current");
  egl.width = request.width;
  egl.height = request.height;
  return true;
}

// Gives the display back. Its renderer's worker threads end here, before
// the process's own exit handlers run, rather than while they run.
void close() {
  // Does nothing when open never got a display, or after an earlier close.
  if (egl.display == EGL_NO_DISPLAY) return;
  eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(egl.display);
  eglReleaseThread();
  // Back to the empty state, so a later open starts from scratch.
  egl = EglState{};
}

void* getProcAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

void swapBuffers() { eglSwapBuffers(egl.display, egl.surface); }

// A pbuffer has a single colour buffer, which is what the last frame drew into.
unsigned presentedColorBuffer() { return glBack; }

void drawableSize(int& width, int& height) {
  width = egl.width;
  height = egl.height;
}

bool pollEvent(Message&) { return false; }

void showMessageBox(const char*, const char*) {}

void hideCursor() {}

// The first argument is unused, since every context takes egl.config. A null share maps to
// EGL_NO_CONTEXT, and a failed creation maps back to null.
void* createContextAttribs(void*, void* shareContext, const int* attributes) {
  const ContextRequest request = readContextAttributes(attributes);
  EGLContext created =
      createContext(shareContext ? shareContext : EGL_NO_CONTEXT, request.major, request.minor, request.core);
  return created == EGL_NO_CONTEXT ? nullptr : created;
}

int choosePixelFormat(void*, const int* intAttributes, const float*, unsigned maxFormats, int* formats,
                      unsigned* formatCount) {
  // Always pbuffer and desktop GL. The loop stops once n reaches 14 and adds at most one pair per
  // pass, so n ends at most 14 and request[n] = EGL_NONE stays within the 16 slots.
  EGLint request[16] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT};
  int n = 4;
  // The list is read as key/value pairs ending at a zero key; unrecognised keys are skipped.
  for (const int* a = intAttributes; a && a[0] && n < 14; a += 2) {
    if (a[0] == wgl::colorBits) request[n++] = EGL_BUFFER_SIZE, request[n++] = a[1];
    if (a[0] == wgl::alphaBits) request[n++] = EGL_ALPHA_SIZE, request[n++] = a[1];
    if (a[0] == wgl::depthBits) request[n++] = EGL_DEPTH_SIZE, request[n++] = a[1];
  }
  request[n] = EGL_NONE;
  EGLConfig configs[64];
  EGLint count = 0;
  // The formats written are EGL config ids in the order EGL returns them, at most 64 and at most
  // maxFormats.
  if (!eglChooseConfig(egl.display, request, configs, 64, &count)) return 0;
  unsigned written = 0;
  for (EGLint i = 0; i < count && written < maxFormats; ++i) {
    EGLint id = 0;
    eglGetConfigAttrib(egl.display, configs[i], EGL_CONFIG_ID, &id);
    formats[written++] = id;
  }
  *formatCount = written;
  // Also returns 1 when nothing matched, with formatCount 0.
  return 1;
}

// EGL_TRUE becomes 1, anything else 0.
int swapInterval(int interval) { return eglSwapInterval(egl.display, interval) == EGL_TRUE; }

}  // namespace headless

const WindowBackend& headlessBackend() {
  // Built once; each headless function is placed in the slot of WindowBackend that matches its
  // role.
  static const WindowBackend backend{headless::open,
                                     headless::getProcAddress,
                                     headless::swapBuffers,
                                     headless::presentedColorBuffer,
                                     headless::drawableSize,
                                     headless::pollEvent,
                                     headless::showMessageBox,
                                     headless::hideCursor,
                                     headless::createContextAttribs,
                                     headless::choosePixelFormat,
                                     headless::swapInterval,
                                     headless::close};
  return backend;
}

}  // namespace platform
