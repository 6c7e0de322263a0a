// The standard error stream as the backend sees it: whether it is an
// interactive terminal (for self-updating lines), and the debugger's output
// where the system has one.
#pragma once

namespace platform {

bool standardErrorIsTerminal();

// Hands a finished message line to an attached debugger too (Windows);
// elsewhere nothing.
void copyToDebugger(const char* line);

}  // namespace platform
