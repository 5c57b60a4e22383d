#pragma once
// Memory for the large buffers of a song (its file image, its event records,
// its encoded tracks): taken straight from the system in huge pages where the
// system offers them, so that a buffer of megabytes is faulted in a few
// times instead of once for every 4 KiB. A program's first song pays for all
// the memory it touches; on a virtual machine each fault costs far more than
// the bytes it brings.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace platform {

// From this size on a buffer is large (smaller ones come from the heap).
inline constexpr std::size_t kLargeFrom = std::size_t{1} << 20;

// `bytes` (at least kLargeFrom) of memory, aligned to a huge page and marked
// for huge pages. Its contents are unspecified: memory let go by FreeLarge
// is kept for the next buffers that fit in it (a few), new memory is
// cleared by the system as it is first touched. Throws std::bad_alloc.
void* AllocateLarge(std::size_t bytes);
// Lets go of what AllocateLarge(bytes) gave.
void FreeLarge(void* p, std::size_t bytes) noexcept;

// The memory this process may take at most: the computer's physical memory,
// or less where the process's own limits (its address space, its data) or
// its control group's limit say so.
std::uint64_t UsableMemory();

// An allocator for containers that may grow large: from kLargeFrom bytes on
// the memory comes from AllocateLarge. Elements made without a value are
// default-initialised, not cleared: a buffer written whole is not written
// twice.
template <typename T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (n * sizeof(T) < kLargeFrom) return std::allocator<T>().allocate(n);
    return static_cast<T*>(AllocateLarge(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < kLargeFrom)
      std::allocator<T>().deallocate(p, n);
    else
      FreeLarge(p, n * sizeof(T));
  }

  template <typename U>
  void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const LargeAllocator&, const LargeAllocator&) noexcept { return true; }
};

}  // namespace platform
