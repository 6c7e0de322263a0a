#include "tests/support/allocationCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the sanitizer owns the allocator, and a malloc of
// our own would be called by its start-up before it can serve it. The
// sanitizer build wraps instead (-Wl,--wrap): only the calls made by code
// linked into the test program (ours and the stb decoders) pass through here.
#define BRANTIVO_REPLACE(name) __wrap_##name
#define BRANTIVO_ALLOCATOR(name) __real_##name
#else
// glibc's own entry points, so that the replacements below can forward.
#define BRANTIVO_REPLACE(name) name
#define BRANTIVO_ALLOCATOR(name) __libc_##name
extern "C" void __libc_free(void* block);
#endif
extern "C" {
void* BRANTIVO_ALLOCATOR(malloc)(std::size_t size);
void* BRANTIVO_ALLOCATOR(calloc)(std::size_t count, std::size_t size);
void* BRANTIVO_ALLOCATOR(realloc)(void* block, std::size_t size);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> countedFrom{0};
std::atomic<std::size_t> refusedFrom{0};

// False when the allocation is to be refused.
bool note(std::size_t bytes) {
  if (counting.load(std::memory_order_relaxed) && bytes >= countedFrom.load(std::memory_order_relaxed))
    allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t limit = refusedFrom.load(std::memory_order_relaxed);
  return limit == 0 || bytes < limit;
}
}  // namespace

extern "C" {
void* BRANTIVO_REPLACE(malloc)(std::size_t size) { return note(size) ? BRANTIVO_ALLOCATOR(malloc)(size) : nullptr; }
void* BRANTIVO_REPLACE(calloc)(std::size_t count, std::size_t size) {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) bytes = SIZE_MAX;
  return note(bytes) ? BRANTIVO_ALLOCATOR(calloc)(count, size) : nullptr;
}
void* BRANTIVO_REPLACE(realloc)(void* block, std::size_t size) {
  return note(size) ? BRANTIVO_ALLOCATOR(realloc)(block, size) : nullptr;
}
#if !defined(__SANITIZE_ADDRESS__)
void free(void* block) { __libc_free(block); }
#endif
}

namespace allocationCounter {
void start(std::size_t atLeastBytes) {
  allocations = 0;
  countedFrom = atLeastBytes;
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
