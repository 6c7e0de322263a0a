// Whether a standard stream is an interactive terminal (for self-updating lines).
#pragma once

namespace platform {

bool standardErrorIsTerminal();

}  // namespace platform
