// Desktop backend on SDL2: a full-screen (or windowed) show window with a
// compatibility-profile context, its events, and SDL's message box.
#include <SDL.h>

#include "platform/backend.h"

namespace platform {
namespace sdl {

// The GL enum that presentedColorBuffer hands out as the colour buffer of the presented frame.
constexpr unsigned glFront = 0x0404;  // GL_FRONT

// The one window and context of the process: open fills both, close empties them, and every other
// function works on whatever is there, null before open.
struct SdlState {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};
SdlState sdl;

// Resets SDL's GL attributes first so nothing set earlier, such as the other depth or
// createContextAttribs' sharing flag, carries over; the values count only at the next creation.
void setContextAttributes(int depthBits, int major, int minor, bool core) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      core ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

bool open(const WindowRequest& request, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display for the show window: ") + SDL_GetError();
    return false;
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (!request.windowed) flags |= SDL_WINDOW_FULLSCREEN;  // switches the display mode
  // 32-bit depth first; drivers that refuse it get 24.
  for (int depthBits : {32, 24}) {
    setContextAttributes(depthBits, 4, 3, false);
    sdl.window = SDL_CreateWindow("Brantivo", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, request.width,
                                  request.height, flags);
    // A failed window skips to the next depth; a failed context destroys its window, so a non-null
    // window after the loop always has a context. Example: 32 bits gives a window but no context,
    // it goes, then 24 succeeds and breaks.
    if (!sdl.window) continue;
    sdl.context = SDL_GL_CreateContext(sdl.window);
    if (sdl.context) break;
    SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
  }
  if (!sdl.window) {
    error = std::string("cannot create the show window with an OpenGL 4.3 compatibility context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(sdl.window, sdl.context);
  return true;
}

void* getProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

void swapBuffers() { SDL_GL_SwapWindow(sdl.window); }

unsigned presentedColorBuffer() { return glFront; }

void drawableSize(int& width, int& height) { SDL_GL_GetDrawableSize(sdl.window, &width, &height); }

// Only the listed keys get codes of their own; every other key reads as keyOther.
int keyCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_TAB: return keyTab;
    case SDLK_ESCAPE: return keyEscape;
    case SDLK_SPACE: return keySpace;
    case SDLK_PAGEUP: return keyPageUp;
    case SDLK_PAGEDOWN: return keyPageDown;
    case SDLK_HOME: return keyHome;
    case SDLK_LEFT: return keyLeft;
    case SDLK_RIGHT: return keyRight;
    case SDLK_l: return keyL;
    default: return keyOther;
  }
}

bool pollEvent(Message& message) {
  SDL_Event event;
  if (!SDL_PollEvent(&event)) return false;
  // Cleared per event, so an untranslated event comes back true with a default Message and no
  // stale key; a caller loops until false.
  message = Message{};
  // Closing the window and SDL's quit request both become Destroy.
  if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
    message.kind = MessageKind::Destroy;
  } else if (event.type == SDL_KEYDOWN) {
    message.kind = MessageKind::KeyDown;
    message.key = keyCode(event.key.keysym.sym);
    message.repeat = event.key.repeat != 0;
  }
  return true;
}

void showMessageBox(const char* text, const char* caption) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, sdl.window);
}

void hideCursor() { SDL_ShowCursor(SDL_DISABLE); }

// SDL shares with whatever context is current, so the share context is made current first, and the
// caller's current context is put back afterwards. Null when SDL fails; the version and profile
// set here stay for later creations.
void* createContextAttribs(void*, void* shareContext, const int* attributes) {
  const ContextRequest request = readContextAttributes(attributes);
  SDL_GLContext current = SDL_GL_GetCurrentContext();
  if (shareContext) SDL_GL_MakeCurrent(sdl.window, shareContext);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, shareContext ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, request.major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.minor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      request.core ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GLContext created = SDL_GL_CreateContext(sdl.window);
  SDL_GL_MakeCurrent(sdl.window, current);
  return created;
}

// The window has exactly one pixel format, number 1; it matches a request
// when it offers at least the colour, alpha and depth bits asked for.
int choosePixelFormat(void*, const int* intAttributes, const float*, unsigned maxFormats, int* formats,
                      unsigned* formatCount) {
  int have[3] = {};
  SDL_GL_GetAttribute(SDL_GL_BUFFER_SIZE, &have[0]);
  SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &have[1]);
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &have[2]);
  bool matches = true;
  // Pairs of key and value up to a zero key; other keys are ignored. Example: colorBits 32 and
  // depthBits 24 against 32, 8, 24 match, so one format, number 1, comes back.
  for (const int* a = intAttributes; a && a[0]; a += 2) {
    if (a[0] == wgl::colorBits) matches &= have[0] >= a[1];
    if (a[0] == wgl::alphaBits) matches &= have[1] >= a[1];
    if (a[0] == wgl::depthBits) matches &= have[2] >= a[1];
  }
  *formatCount = matches && maxFormats > 0 ? 1 : 0;
  if (*formatCount) formats[0] = 1;
  // Returns 1 even when nothing matches; the count of 0 says so.
  return 1;
}

int swapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

// Destroying a full-screen window is what makes SDL put the desktop's mode
// back; shutting the video subsystem down balances open's start of it.
void close() {
  // Releases the context before deleting it, and deletes it before the window it was made on.
  SDL_GL_MakeCurrent(sdl.window, nullptr);
  SDL_GL_DeleteContext(sdl.context);
  SDL_DestroyWindow(sdl.window);
  sdl = SdlState{};
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace sdl

// Initialised by position: the functions must stay in the order of WindowBackend's fields.
const WindowBackend& sdlBackend() {
  static const WindowBackend backend{
      sdl::open,         sdl::getProcAddress, sdl::swapBuffers, sdl::presentedColorBuffer, sdl::drawableSize,
      sdl::pollEvent,    sdl::showMessageBox, sdl::hideCursor,  sdl::createContextAttribs, sdl::choosePixelFormat,
      sdl::swapInterval, sdl::close};
  return backend;
}

bool desktopMode(DisplayMode& mode) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_DisplayMode current;
  if (SDL_GetDesktopDisplayMode(0, &current) != 0) return false;
  // Bits per pixel as SDL counts them, so 24 for RGB888, where enumDisplayMode reports the 32 of
  // its storage.
  mode = DisplayMode{current.w, current.h, static_cast<int>(SDL_BITSPERPIXEL(current.format))};
  return true;
}

}  // namespace platform
