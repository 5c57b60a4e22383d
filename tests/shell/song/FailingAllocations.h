#pragma once
// Replaces the global operator new of the executable so that a test can make
// one chosen allocation of the thread that arms it fail with std::bad_alloc,
// or count the allocations of a stretch of code. Include it in exactly one
// source file of an executable.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <thread>

namespace failing_alloc {

inline std::atomic<std::thread::id> thread{};
inline std::atomic<long> count{0};   // allocations of that thread since it armed
inline std::atomic<long> failAt{0};  // the one that fails (0: none)
inline std::atomic<bool> fired{false};

// From now on the allocations of this thread are counted, and the `n`-th
// fails (none when n is 0).
inline void Arm(long n) {
  count = 0;
  failAt = n;
  fired = false;
  thread = std::this_thread::get_id();
}
// Counting stops; the number counted.
inline long Disarm() {
  thread = std::thread::id{};
  return count;
}

}  // namespace failing_alloc

// Every form of new and delete is replaced, so that each allocation and its
// release meet the same pair (a sanitizer checks that they do).
void* operator new(std::size_t size) {
  if (failing_alloc::thread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    if (++failing_alloc::count == failing_alloc::failAt) {
      failing_alloc::fired = true;
      throw std::bad_alloc();
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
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
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
