#pragma once
// The rings of live events: the output port appends every channel message it
// handles (from the player's thread and from live edits), and the main window
// drains them on the user-interface thread for its meters and controls;
// Buffer_SysEx_MIDI holds the System Exclusive messages shown on the display.
// A full ring drops its oldest entry and counts the drop. Appends and the
// drain may run at once: each is one short step under the ring's lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/EventData.h"

namespace engine {

inline constexpr int kLiveRingEntries = 1024;

// A ring of kLiveRingEntries entries: w_index is the next entry to write,
// r_index the next to read; equal indexes mean empty, so at most 1023 entries
// are pending.
template <typename T>
class LiveRing {
 public:
  // Appends one entry; when the ring is full the oldest pending entry is dropped.
  void Push(const T& entry);
  // Takes the oldest pending entry; false when the ring is empty.
  bool Pop(T& entry);
  // Appends every pending entry, oldest first, to `out`; returns how many.
  std::size_t DrainTo(std::vector<T>& out);

  bool Empty() const;
  std::size_t Pending() const;
  // Entries dropped because the ring was full.
  std::uint64_t Dropped() const;

  // The indexes, 1..1024, and the entry at a 1-based index.
  int w_index() const;
  int r_index() const;
  T Entry(int index) const;

  // Both indexes back to 1, the ring empty, the drop count 0.
  void Reset();

 private:
  mutable std::mutex mutex_;
  std::array<T, kLiveRingEntries> entries_{};
  int w_ = 0;  // 0-based here
  int r_ = 0;
  std::uint64_t dropped_ = 0;
};

using LiveEventRing = LiveRing<TEventData>;
using SysExDisplayRing = LiveRing<std::string>;

extern template class LiveRing<TEventData>;
extern template class LiveRing<std::string>;

// The application-wide rings.
LiveEventRing& Buffer_Eventi_MIDI();
SysExDisplayRing& Buffer_SysEx_MIDI();

}  // namespace engine
