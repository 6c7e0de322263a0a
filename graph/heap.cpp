/*
 * Wraps calloc so that a caller either gets a zero-filled block or the sizes and purpose are
 * reported through platform::fatalError.
 */
#include "graph/heap.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

void* allocateZeroed(std::size_t count, std::size_t size, const char* what) {
  void* block = std::calloc(count, size);
  if (block) return block;
  char text[200];
  std::snprintf(text, sizeof text, "out of memory: %zu x %zu bytes for %s", count, size, what);
  platform::fatalError(text);
}
