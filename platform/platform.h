// Services the player needs from the system it runs on: a window with an
// OpenGL context, its message queue, buffer swaps, entry-point lookup and a
// message box. Portable code includes only this header; each backend folder
// (sdl/, headless/) implements it. Exactly one window exists per process.
#pragma once

#include <string>

namespace platform {

enum class Backend {
  Desktop,   // a real window on the desktop
  Headless,  // an offscreen surface of the same size; framebuffer 0 exists
};

struct Message;
// The show window's procedure: every message that dispatchWaitingMessages
// takes off the queue is handed to it, as the window class's procedure is.
using WindowProcedure = void (*)(const Message& message);

struct WindowRequest {
  Backend backend = Backend::Desktop;
  WindowProcedure procedure = nullptr;  // null: messages are only taken with peekMessage
  int width = 0;
  int height = 0;
  bool windowed = false;  // desktop only: a normal window instead of full screen
};

// One window-system message, reduced to what the show's window procedure tells apart.
enum class MessageKind { KeyDown, Destroy, Quit, Other };
// Key codes, the same on every backend (Windows' virtual-key codes); a key
// without one of these comes as keyOther.
constexpr int keyOther = 1;
constexpr int keyTab = 0x09;
constexpr int keyEscape = 0x1B;
constexpr int keySpace = 0x20;
constexpr int keyPageUp = 0x21;
constexpr int keyPageDown = 0x22;
constexpr int keyHome = 0x24;
constexpr int keyLeft = 0x25;
constexpr int keyRight = 0x27;
constexpr int keyL = 0x4C;

struct Message {
  MessageKind kind = MessageKind::Other;
  int key = 0;          // KeyDown only: one of the codes above, or another positive code
  bool repeat = false;  // KeyDown only: the key is held and repeats
};

struct DisplayMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
};

// Whether this build can open a window of that kind (the Windows build has
// no offscreen backend).
bool offersBackend(Backend backend);

// Switches the display to the requested size (desktop, not windowed), opens
// the show window and makes a double-buffered RGBA compatibility-profile
// context of version 4.3 or newer with a 32-bit depth buffer (24 where 32 is
// refused) current on the calling thread. On failure returns false and a
// one-line reason.
bool openWindow(const WindowRequest& request, std::string& error);

// Undoes openWindow: releases the context, destroys the window and gives the
// display its desktop mode back. Runs on every way out of a process that
// switched the mode: the player calls it on its normal end and on the close
// box, and openWindow registers it with atexit for every other exit. Safe to
// call again and without a window; later calls of this layer do nothing.
void closeWindow();

// True from an openWindow that switched the display mode (desktop, full
// screen) until closeWindow gave it back.
bool displayModeSwitched();

// Current desktop mode of the primary display, for when no size was chosen.
bool desktopMode(DisplayMode& mode);

// Entry point of the current context for a GL name; null when it is missing.
// The three WGL extension names of the function table resolve to the real
// functions on Windows and to this layer's own counterparts below elsewhere.
void* getProcAddress(const char* name);

// Presents the back buffer.
void swapBuffers();

// The colour buffer that holds the last presented frame (GL_FRONT or GL_BACK).
unsigned presentedColorBuffer();

// Drawable size of the window's framebuffer in pixels.
void drawableSize(int& width, int& height);

// Takes one waiting message off the queue; false when none is waiting.
bool peekMessage(Message& message);

// Hands every waiting message to the window procedure given to openWindow,
// for callers that keep the main thread busy (the loading screen).
void dispatchWaitingMessages();
// Hands one message to the window procedure given to openWindow.
void dispatchMessage(const Message& message);
// Queues a Quit message that a later peekMessage returns.
void postQuitMessage();

// A modal message box with one OK button; on the headless backend it does nothing.
void showMessageBox(const char* text, const char* caption);

void hideCursor();

// Whether fatalError may show a message box: true once the player knows it
// runs on the desktop (a headless run has nobody to click it).
void allowMessageBoxes(bool allowed);
// The one way out of a start-up failure: the window is destroyed first (so a
// switched display has the desktop's mode back), then the reason goes to
// stderr as one line ("brantivo: CAPTION: MESSAGE", or "brantivo: MESSAGE"
// for the caption "Brantivo"; with a colon and `details` on the lines after
// it when given, such as an info log), then a message box on the desktop, then exit code 1.
// It allocates nothing, so an exhausted heap can report itself.
[[noreturn]] void fatalError(const char* message, const char* caption = "Brantivo", const char* details = nullptr);

// The WGL extension entry points, with WGL's argument lists (device context
// and context handles are opaque here): the real ones on Windows, this
// layer's counterparts elsewhere. Attribute lists are zero-terminated
// key/value pairs using WGL's attribute numbers. 32-bit Windows calls them
// with the stdcall convention.
#if defined(_WIN32) && !defined(_WIN64)
#define BRANTIVO_WGL_CALL __stdcall
#else
#define BRANTIVO_WGL_CALL
#endif
using CreateContextAttribsFn = void*(BRANTIVO_WGL_CALL*)(void* deviceContext, void* shareContext,
                                                         const int* attributes);
using ChoosePixelFormatFn = int(BRANTIVO_WGL_CALL*)(void* deviceContext, const int* intAttributes,
                                                    const float* floatAttributes, unsigned maxFormats, int* formats,
                                                    unsigned* formatCount);
using SwapIntervalFn = int(BRANTIVO_WGL_CALL*)(int interval);

// WGL attribute numbers the counterparts understand.
namespace wgl {
constexpr int drawToWindow = 0x2001;
constexpr int supportOpengl = 0x2010;
constexpr int doubleBuffer = 0x2011;
constexpr int colorBits = 0x2014;
constexpr int alphaBits = 0x201B;
constexpr int depthBits = 0x2022;
constexpr int contextMajorVersion = 0x2091;
constexpr int contextMinorVersion = 0x2092;
constexpr int contextFlags = 0x2094;
constexpr int contextProfileMask = 0x9126;
constexpr int contextCoreProfileBit = 0x1;
constexpr int contextCompatibilityProfileBit = 0x2;
}  // namespace wgl

}  // namespace platform
