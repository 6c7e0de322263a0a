#include "tests/support/allocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// glibc's own entry points, so that the replacements below can forward.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};

void note() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  note();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  note();
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  note();
  return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
}

namespace allocationCounter {
void start() {
  allocations = 0;
  counting = true;
}
std::size_t stop() {
  counting = false;
  return allocations;
}
}  // namespace allocationCounter
