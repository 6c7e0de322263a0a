// Private to platform/win32/: the show window's device context, which the
// outline fonts are built on.
#pragma once

#include <windows.h>

namespace platform {

// Null until openWindow succeeded.
HDC win32DeviceContext();

}  // namespace platform
