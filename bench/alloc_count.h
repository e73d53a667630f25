// Counts the bytes the process holds on the heap and the most it held since the last reset,
// by replacing the global allocation functions. Include it in exactly one file of a benchmark.
#pragma once

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace alloc_count {
inline std::atomic<size_t> live{0}, peak{0};

// Bytes held now; the peak starts again from here.
inline size_t ResetPeak() {
  size_t now = live.load(std::memory_order_relaxed);
  peak.store(now, std::memory_order_relaxed);
  return now;
}
inline size_t Peak() { return peak.load(std::memory_order_relaxed); }

inline void* Take(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  size_t now = live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  size_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
  return p;
}
inline void Give(void* p) {
  if (!p) return;
  live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace alloc_count

void* operator new(size_t n) { return alloc_count::Take(n); }
void* operator new[](size_t n) { return alloc_count::Take(n); }
void operator delete(void* p) noexcept { alloc_count::Give(p); }
void operator delete[](void* p) noexcept { alloc_count::Give(p); }
void operator delete(void* p, size_t) noexcept { alloc_count::Give(p); }
void operator delete[](void* p, size_t) noexcept { alloc_count::Give(p); }
