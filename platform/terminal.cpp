/*
 * POSIX answers for terminal.h: isatty on standard error, and no debugger to copy to.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace platform {

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void copyToDebugger(const char*) {}

}  // namespace platform
