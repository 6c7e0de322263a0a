#include "platform/terminal.h"

#include <io.h>
#include <stdio.h>
#include <windows.h>

namespace platform {

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

// Started from Explorer, the player has no console: a debugger or a viewer
// of debug output still sees its messages.
void copyToDebugger(const char* line) { OutputDebugStringA(line); }

}  // namespace platform
