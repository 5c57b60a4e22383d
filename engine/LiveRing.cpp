/*
 * Defines the ring's methods and its two shared instances. Pop and DrainTo advance r_, Push
 * advances w_ and, when full, r_ too; wrapping through Next keeps both in 0..1023. Each method
 * locks mutex_ for its own call only, so an Empty or Pending result can be stale before the caller
 * acts on it.
 */
#include "engine/LiveRing.h"

namespace engine {
namespace {

constexpr int Next(int i) {
  return i + 1 == kLiveRingEntries ? 0 : i + 1;
}

}  // namespace

template <typename T>
void LiveRing<T>::Push(const T& entry) {
  std::lock_guard lock(mutex_);
  const int next = Next(w_);
  // With r_ 0 and w_ 1023, next is 0: r_ moves to 1 and slot 1023 is filled.
  if (next == r_) {  // full: the oldest entry makes room
    r_ = Next(r_);
    ++dropped_;
  }
  entries_[static_cast<std::size_t>(w_)] = entry;
  w_ = next;
}

template <typename T>
bool LiveRing<T>::Pop(T& entry) {
  std::lock_guard lock(mutex_);
  if (r_ == w_) return false;
  entry = entries_[static_cast<std::size_t>(r_)];
  r_ = Next(r_);
  return true;
}

template <typename T>
std::size_t LiveRing<T>::DrainTo(std::vector<T>& out) {
  // Room for a full ring first: the writers never wait for an allocation.
  out.reserve(out.size() + kLiveRingEntries);
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (; r_ != w_; r_ = Next(r_), ++n) out.push_back(entries_[static_cast<std::size_t>(r_)]);
  return n;
}

template <typename T>
bool LiveRing<T>::Empty() const {
  std::lock_guard lock(mutex_);
  return r_ == w_;
}

template <typename T>
std::size_t LiveRing<T>::Pending() const {
  std::lock_guard lock(mutex_);
  // Adding the size keeps the difference positive after w_ wraps: w_ 2 and r_ 1020 give 6.
  return static_cast<std::size_t>((w_ - r_ + kLiveRingEntries) % kLiveRingEntries);
}

template <typename T>
std::uint64_t LiveRing<T>::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

template <typename T>
int LiveRing<T>::w_index() const {
  std::lock_guard lock(mutex_);
  return w_ + 1;
}

template <typename T>
int LiveRing<T>::r_index() const {
  std::lock_guard lock(mutex_);
  return r_ + 1;
}

template <typename T>
T LiveRing<T>::Entry(int index) const {
  std::lock_guard lock(mutex_);
  // A valid index reads its slot whether or not it is pending, so consumed entries stay readable.
  if (index < 1 || index > kLiveRingEntries) return T{};
  return entries_[static_cast<std::size_t>(index - 1)];
}

template <typename T>
void LiveRing<T>::Reset() {
  std::lock_guard lock(mutex_);
  // The slots keep their old contents.
  w_ = r_ = 0;
  dropped_ = 0;
}

// The template bodies are visible only here, so another entry type needs its own instantiation.
template class LiveRing<TEventData>;
template class LiveRing<std::string>;

LiveEventRing& Buffer_Eventi_MIDI() {
  static LiveEventRing ring;
  return ring;
}

SysExDisplayRing& Buffer_SysEx_MIDI() {
  static SysExDisplayRing ring;
  return ring;
}

}  // namespace engine
