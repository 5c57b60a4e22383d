#pragma once
// The rings of live events. The output port appends every channel message it
// handles to Buffer_Eventi_MIDI, from the player's timer thread while a song
// plays and from the user-interface thread for live edits; the main window
// drains it on the user-interface thread to move its meters and controls.
// Buffer_SysEx_MIDI is the matching ring of System Exclusive messages shown on
// the display (the bytes are held by value).
//
// Each ring has 1024 entries with a write index w_index (next entry to write)
// and a read index r_index (next entry to read), both counting 1..1024 and
// wrapping back to 1; the ring is empty when they are equal, so it holds at
// most 1023 entries. When it is full, an append drops the oldest entry (the
// reader skips it) and counts the drop: nothing is lost silently, and the
// newest events are always there.
//
// Appends and the drain may run at once on different threads: each is one
// short step under the ring's lock, which never allocates for TEventData.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/EventData.h"

namespace engine {

inline constexpr int kLiveRingEntries = 1024;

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
