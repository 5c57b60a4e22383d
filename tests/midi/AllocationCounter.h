#pragma once
// Counts every allocation of the executable: replaces the global operator new
// and delete. Include it in exactly one source file of an executable.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace alloc_count {
inline std::atomic<std::size_t> allocations{0};
}  // namespace alloc_count

void* operator new(std::size_t size) {
  alloc_count::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // free() is the pair of the malloc() above
#endif
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
