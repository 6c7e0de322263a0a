// Counts heap allocations (malloc, calloc, realloc, operator new) made by
// any code of the test process while counting is on.
#pragma once

#include <cstddef>

namespace allocationCounter {
void start();
std::size_t stop();  // allocations since start
}  // namespace allocationCounter
