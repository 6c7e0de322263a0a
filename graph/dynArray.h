// Growable array used throughout the engine: capacity starts at 1 and doubles.
// Storage comes zero-filled from the heap; record elements are constructed in
// all of it and copied deeply (nested arrays included) when it grows. Storage
// that cannot be had ends the process (graph/heap.h), so a push never writes
// past the block it has.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

#include "graph/heap.h"

template <class T>
struct DynArray {
  T* data = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;

  DynArray() { reserve(1); }
  explicit DynArray(int32_t n) {
    reserve(n > 0 ? n : 1);
    length = n > 0 ? n : 0;
  }
  DynArray(const DynArray& other) {
    reserve(1);
    assign(other);
  }
  DynArray& operator=(const DynArray& other) {
    assign(other);
    return *this;
  }
  ~DynArray() { release(data, capacity); }

  void reserve(int32_t n) {
    if (capacity >= n) return;
    T* grown = allocate(n);
    for (int32_t i = 0; i < length; ++i) grown[i] = data[i];
    release(data, capacity);
    data = grown;
    capacity = n;
  }

  void push(const T& value) {
    if (length + 1 >= capacity) reserve(2 * capacity);
    data[length] = value;
    length += 1;
  }

  T& get(int32_t i) { return data[i]; }
  const T& get(int32_t i) const { return data[i]; }
  T& operator[](int32_t i) { return data[i]; }
  const T& operator[](int32_t i) const { return data[i]; }

  void assign(const DynArray& other) {
    if (data == other.data) return;
    length = 0;
    reserve(other.length);
    for (int32_t i = 0; i < other.length; ++i) push(other.data[i]);
  }

  int32_t size() const { return length; }

 private:
  static T* allocate(int32_t n) {
    if (n <= 0) return nullptr;
    T* block = static_cast<T*>(allocateZeroed(static_cast<std::size_t>(n), sizeof(T), "a growable array"));
    for (int32_t i = 0; i < n; ++i) new (block + i) T();
    return block;
  }
  static void release(T* block, int32_t n) {
    if (!block) return;
    for (int32_t i = 0; i < n; ++i) block[i].~T();
    std::free(block);
  }
};
