// Counts heap allocations (malloc, calloc, realloc, operator new) made by
// any code of the test process while counting is on, and refuses large ones
// on request, as an exhausted heap would.
#pragma once

#include <cstddef>

namespace allocationCounter {
// Counts the allocations of at least `atLeastBytes` (all of them by default).
void start(std::size_t atLeastBytes = 0);
std::size_t stop();  // allocations since start
}  // namespace allocationCounter

namespace allocationFailure {
// From now on every allocation of at least bytes returns null; 0 stops refusing.
void refuseFrom(std::size_t bytes);
}  // namespace allocationFailure
