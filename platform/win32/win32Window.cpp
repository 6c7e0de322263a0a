// The Win32 backend of platform.h: window class and window, the display mode
// switch, pixel format and WGL context, the message pump and the message box.
// The desktop's display mode comes back whenever the process ends, by every
// path: normal return, exit, a closed window or a crash.
#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform {
namespace {

constexpr const char* windowClassName = "Brantivo";
constexpr const char* windowTitle = "Brantivo";

struct Win32Window {
  HWND window = nullptr;
  HDC deviceContext = nullptr;
  HGLRC renderingContext = nullptr;
  bool displaySwitched = false;
  Message dispatched;  // what the window procedure made of the message being dispatched
};
Win32Window win;

void restoreDisplayMode() {
  if (!win.displaySwitched) return;
  win.displaySwitched = false;
  ChangeDisplaySettingsA(nullptr, 0);
}

LONG WINAPI restoreDisplayOnCrash(EXCEPTION_POINTERS*) {
  restoreDisplayMode();
  return EXCEPTION_CONTINUE_SEARCH;
}

// A program built for the GUI subsystem has no console; started from one, it
// writes its messages there.
struct ParentConsole {
  ParentConsole() {
    const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    if ((errors == nullptr || errors == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
      std::freopen("CONOUT$", "w", stdout);
      std::freopen("CONOUT$", "w", stderr);
    }
  }
};
ParentConsole parentConsole;

// Reports key-downs and the window's destruction to the pump; key-downs never
// reach DefWindowProcA.
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      restoreDisplayMode();
      win.dispatched = Message{MessageKind::Destroy, 0};
      return 0;
    case WM_KEYDOWN:
      if (win.dispatched.kind != MessageKind::Destroy)
        // Bit 30 of lParam: the key was already down, so this one repeats.
        win.dispatched = Message{MessageKind::KeyDown, static_cast<int>(wParam), ((lParam >> 30) & 1) != 0};
      return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

bool registerWindowClass(std::string& error) {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = windowClassName;
  if (RegisterClassExA(&windowClass)) return true;
  error = "cannot register the window class";
  return false;
}

// A temporary switch (CDS_FULLSCREEN) to 32 bits per pixel at the chosen size.
void switchDisplayMode(int width, int height) {
  static_assert(sizeof(DEVMODEA) == 156, "the display mode record of the design");
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  mode.dmBitsPerPel = 32;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  std::atexit(restoreDisplayMode);
  SetUnhandledExceptionFilter(restoreDisplayOnCrash);
  const LONG result = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
  win.displaySwitched = true;
  if (result != DISP_CHANGE_SUCCESSFUL)
    say(MessageLevel::Warning, "the display did not switch to %dx%d (code %ld); playing in the current mode", width,
        height, result);
}

HWND createShowWindow(const WindowRequest& request) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!request.windowed)
    return CreateWindowExA(0, windowClassName, windowTitle, WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, CW_USEDEFAULT,
                           CW_USEDEFAULT, request.width, request.height, nullptr, nullptr, instance, nullptr);
  // A normal window whose client area has the requested size.
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  RECT frame = {0, 0, request.width, request.height};
  AdjustWindowRect(&frame, style, FALSE);
  return CreateWindowExA(0, windowClassName, windowTitle, style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                         frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
}

bool createContext(std::string& error) {
  static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the pixel format record of the design");
  PIXELFORMATDESCRIPTOR descriptor = {};
  descriptor.nSize = sizeof descriptor;
  descriptor.nVersion = 1;
  descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  descriptor.iPixelType = PFD_TYPE_RGBA;
  descriptor.cColorBits = 32;
  descriptor.cAlphaBits = 8;
  descriptor.cDepthBits = 32;
  const int format = ChoosePixelFormat(win.deviceContext, &descriptor);
  if (format == 0 || !SetPixelFormat(win.deviceContext, format, &descriptor)) {
    error = "no double-buffered RGBA pixel format with a depth buffer";
    return false;
  }
  win.renderingContext = wglCreateContext(win.deviceContext);
  if (!win.renderingContext || !wglMakeCurrent(win.deviceContext, win.renderingContext)) {
    error = "cannot create an OpenGL rendering context";
    return false;
  }
  return true;
}

}  // namespace

HDC win32DeviceContext() { return win.deviceContext; }

bool offersBackend(Backend backend) { return backend == Backend::Desktop; }

bool openWindow(const WindowRequest& request, std::string& error) {
  if (request.backend != Backend::Desktop) {
    error = "this build draws only on the desktop";
    return false;
  }
  if (!registerWindowClass(error)) return false;
  if (!request.windowed) switchDisplayMode(request.width, request.height);
  win.window = createShowWindow(request);
  if (!win.window) {
    error = "cannot create the show window";
    return false;
  }
  win.deviceContext = GetDC(win.window);
  if (!createContext(error)) return false;
  ShowWindow(win.window, SW_SHOWNORMAL);
  UpdateWindow(win.window);
  rememberWindowProcedure(request.procedure);
  return true;
}

bool desktopMode(DisplayMode& mode) {
  DEVMODEA current = {};
  current.dmSize = sizeof current;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current)) return false;
  mode = {static_cast<int>(current.dmPelsWidth), static_cast<int>(current.dmPelsHeight),
          static_cast<int>(current.dmBitsPerPel)};
  return true;
}

// On Windows a null pointer really means that the driver lacks the function.
// The window stays until the process ends, as designed; what must not
// outlive the player is the switched display mode.
void closeWindow() { restoreDisplayMode(); }

bool displayModeSwitched() { return win.displaySwitched; }

void* getProcAddress(const char* name) { return reinterpret_cast<void*>(wglGetProcAddress(name)); }

void swapBuffers() { SwapBuffers(win.deviceContext); }

// Under wine on Mesa the window's front buffer reads back black, while the
// swap copies, so the back buffer still holds the frame just presented.
unsigned presentedColorBuffer() { return GL_BACK; }

void drawableSize(int& width, int& height) {
  RECT client = {};
  GetClientRect(win.window, &client);
  width = client.right - client.left;
  height = client.bottom - client.top;
}

bool peekMessage(Message& message) {
  MSG record = {};
  if (!PeekMessageA(&record, nullptr, 0, 0, PM_REMOVE)) return false;
  if (record.message == WM_QUIT) {
    message = Message{MessageKind::Quit, 0};
    return true;
  }
  win.dispatched = Message{};
  TranslateMessage(&record);
  DispatchMessageA(&record);
  message = win.dispatched;
  return true;
}

void postQuitMessage() { PostQuitMessage(0); }

void showMessageBox(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK); }

void hideCursor() { ShowCursor(FALSE); }

}  // namespace platform
