// Private to platform/: what each window-system backend implements. The
// public functions of platform.h forward to the backend that openWindow chose.
#pragma once

#include "platform/platform.h"

namespace platform {

struct WindowBackend {
  bool (*open)(const WindowRequest& request, std::string& error);
  void* (*getProcAddress)(const char* name);
  void (*swapBuffers)();
  unsigned (*presentedColorBuffer)();
  void (*drawableSize)(int& width, int& height);
  bool (*pollEvent)(Message& message);  // one window-system event, if any
  void (*showMessageBox)(const char* text, const char* caption);
  void (*hideCursor)();
  CreateContextAttribsFn createContextAttribs;
  ChoosePixelFormatFn choosePixelFormat;
  SwapIntervalFn swapInterval;
  void (*close)();  // releases what open made; null when there is nothing to release
};

// The version and profile that a WGL-style context attribute list asks for.
struct ContextRequest {
  int major = 1;
  int minor = 0;
  bool core = false;
};
ContextRequest readContextAttributes(const int* attributes);

// Kept by openWindow for dispatchMessage (windowMessages.cpp).
void rememberWindowProcedure(WindowProcedure procedure);

const WindowBackend& sdlBackend();
const WindowBackend& headlessBackend();

}  // namespace platform
