#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/backend.h"

namespace platform {
namespace {

const WindowBackend* active = nullptr;
bool quitPosted = false;
bool modeSwitched = false;

// Mesa's renderer asks for blocks of half a megabyte and more while it draws,
// and hands them back within the frame. glibc serves such blocks from its
// heaps once the first large block freed (a decoded picture, say) has raised
// its mmap threshold, and the heaps then keep the pages those blocks touched,
// a little more in the odd frame where a block lands further up: resident
// memory crept up by steps of 0.5 to 1 MB over hours. A fixed threshold (the
// default 128 KB, which also ends its raising) maps every larger block on its
// own and gives it back whole when freed.
void mapLargeBlocksAlone() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
}

}  // namespace

ContextRequest readContextAttributes(const int* attributes) {
  ContextRequest request;
  for (const int* a = attributes; a && a[0]; a += 2) {
    if (a[0] == wgl::contextMajorVersion) request.major = a[1];
    if (a[0] == wgl::contextMinorVersion) request.minor = a[1];
    if (a[0] == wgl::contextProfileMask) request.core = (a[1] & wgl::contextCoreProfileBit) != 0;
  }
  return request;
}

bool offersBackend(Backend) { return true; }

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Closing the window unloads Mesa's driver, and the leak check at exit can
// then no longer name the module of what the driver keeps until exit, so its
// suppression would not match. The sanitizer build keeps the driver loaded.
void keepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        const size_t length = name ? std::strlen(name) : 0;
        if (length > 7 && std::strcmp(name + length - 7, "_dri.so") == 0)
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#else
void keepGlDriverLoaded() {}
#endif

}  // namespace

bool openWindow(const WindowRequest& request, std::string& error) {
  mapLargeBlocksAlone();
  const WindowBackend& backend = request.backend == Backend::Headless ? headlessBackend() : sdlBackend();
  if (!backend.open(request, error)) return false;
  keepGlDriverLoaded();
  active = &backend;
  rememberWindowProcedure(request.procedure);
  modeSwitched = request.backend == Backend::Desktop && !request.windowed;
  static bool closedAtExit = false;
  if (!closedAtExit) std::atexit(closeWindow);
  closedAtExit = true;
  return true;
}

void closeWindow() {
  if (!active) return;
  if (active->close) active->close();
  active = nullptr;
  modeSwitched = false;
}

bool displayModeSwitched() { return modeSwitched; }

void* getProcAddress(const char* name) {
  if (!active) return nullptr;
  if (std::strcmp(name, "wglCreateContextAttribsARB") == 0)
    return reinterpret_cast<void*>(active->createContextAttribs);
  if (std::strcmp(name, "wglChoosePixelFormatARB") == 0) return reinterpret_cast<void*>(active->choosePixelFormat);
  if (std::strcmp(name, "wglSwapIntervalEXT") == 0) return reinterpret_cast<void*>(active->swapInterval);
  return active->getProcAddress(name);
}

void swapBuffers() {
  if (active) active->swapBuffers();
}

unsigned presentedColorBuffer() { return active ? active->presentedColorBuffer() : 0; }

void drawableSize(int& width, int& height) {
  width = height = 0;
  if (active) active->drawableSize(width, height);
}

bool peekMessage(Message& message) {
  // A posted quit waits behind nothing: the show must be able to end even
  // while the window system keeps sending events.
  if (quitPosted) {
    quitPosted = false;
    message = Message{MessageKind::Quit, 0};
    return true;
  }
  return active && active->pollEvent(message);
}

void postQuitMessage() { quitPosted = true; }

void showMessageBox(const char* text, const char* caption) {
  (active ? *active : sdlBackend()).showMessageBox(text, caption);
}

void hideCursor() {
  if (active) active->hideCursor();
}

}  // namespace platform
