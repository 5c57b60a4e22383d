#pragma once
// Small fixed arrays indexed from 1 (parts 1..16, drum groups, drum notes 1..127),
// and a copyable relaxed atomic for the few values the player's timer thread reads.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace engine {

// A fixed array of N elements indexed 1..N. Every index is checked: a wrong
// index stops the program instead of touching memory it does not own.
template <typename T, std::size_t N>
class OneBased {
 public:
  static constexpr int kFirst = 1;
  static constexpr int kLast = static_cast<int>(N);

  static constexpr bool InRange(int i) noexcept { return i >= kFirst && i <= kLast; }

  constexpr T& operator[](int i) noexcept {
    Check(i);
    return items_[static_cast<std::size_t>(i - 1)];
  }
  constexpr const T& operator[](int i) const noexcept {
    Check(i);
    return items_[static_cast<std::size_t>(i - 1)];
  }

  static constexpr std::size_t size() noexcept { return N; }
  constexpr auto begin() noexcept { return items_.begin(); }
  constexpr auto end() noexcept { return items_.end(); }
  constexpr auto begin() const noexcept { return items_.begin(); }
  constexpr auto end() const noexcept { return items_.end(); }
  constexpr void fill(const T& value) { items_.fill(value); }

  friend constexpr bool operator==(const OneBased&, const OneBased&) = default;

  std::array<T, N> items_{};  // public so that the type stays an aggregate

 private:
  static constexpr void Check(int i) noexcept {
    if (!InRange(i)) [[unlikely]] {
      std::fprintf(stderr, "OneBased: index %d outside 1..%d\n", i, kLast);
      std::abort();
    }
  }
};

// A value shared with the player's timer thread. It reads and writes like the
// plain value (p.Bank = 5; int b = p.Bank;) and copies like it, so the records
// holding it stay copyable. Accesses are relaxed: each value is independent,
// and a change made during playback takes effect at the next event.
template <typename T>
class Relaxed {
 public:
  constexpr Relaxed() noexcept : value_(T{}) {}
  constexpr Relaxed(T v) noexcept : value_(v) {}  // NOLINT: implicit on purpose
  Relaxed(const Relaxed& other) noexcept : value_(other.load()) {}
  Relaxed& operator=(const Relaxed& other) noexcept {
    store(other.load());
    return *this;
  }
  Relaxed& operator=(T v) noexcept {
    store(v);
    return *this;
  }
  operator T() const noexcept { return load(); }  // NOLINT: implicit on purpose

  T load() const noexcept { return value_.load(std::memory_order_relaxed); }
  void store(T v) noexcept { value_.store(v, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
};

}  // namespace engine
