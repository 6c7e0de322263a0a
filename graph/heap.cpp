#include "graph/heap.h"

#include <cstdio>
#include <cstdlib>

void* allocateZeroed(std::size_t count, std::size_t size, const char* what) {
  void* block = std::calloc(count, size);
  if (block) return block;
  std::fprintf(stderr, "brantivo: out of memory: %zu x %zu bytes for %s\n", count, size, what);
  std::exit(1);
}
