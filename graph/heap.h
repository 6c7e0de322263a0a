// Zero-filled heap blocks for the graph and everything it holds. The player
// cannot run with part of its graph missing, so running out of memory here
// ends the process (one line on stderr, exit code 1) instead of handing back
// a null that later reads or writes would go past.
#pragma once

#include <cstddef>

// count × size zero-filled bytes; never null. what names the block in the
// message ("a node", "a growable array").
void* allocateZeroed(std::size_t count, std::size_t size, const char* what);
