#include "tests/support/allocationCounter.h"

#include <atomic>
#include <cstdint>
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
std::atomic<std::size_t> refusedFrom{0};

// False when the allocation is to be refused.
bool note(std::size_t bytes) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t limit = refusedFrom.load(std::memory_order_relaxed);
  return limit == 0 || bytes < limit;
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) { return note(size) ? __libc_malloc(size) : nullptr; }
void* calloc(std::size_t count, std::size_t size) {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) bytes = SIZE_MAX;
  return note(bytes) ? __libc_calloc(count, size) : nullptr;
}
void* realloc(void* block, std::size_t size) { return note(size) ? __libc_realloc(block, size) : nullptr; }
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

namespace allocationFailure {
void refuseFrom(std::size_t bytes) { refusedFrom = bytes; }
}  // namespace allocationFailure
