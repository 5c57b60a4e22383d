/*
 * Bounds song file size by a memory figure, either set atomically or asked of the platform.
 */
#include "engine/SongLimits.h"

#include <algorithm>
#include <atomic>

#include "platform/LargeMemory.h"

namespace engine {

namespace {

std::atomic<std::uint64_t> songMemory{0};  // 0: the process's

}  // namespace

std::uint64_t SongMemory() {
  // Loaded once, so a concurrent reset cannot make this return 0.
  const std::uint64_t set = songMemory.load(std::memory_order_relaxed);
  return set != 0 ? set : platform::UsableMemory();
}

void SetSongMemory(std::uint64_t bytes) {
  songMemory.store(bytes, std::memory_order_relaxed);
}

std::uint64_t LargestSong() {
  // Dividing first cannot overflow: 4300 bytes at 43 per event allow 100 events, hence 200 file
  // bytes.
  return std::min(kLargestSongFile, SongMemory() / kHeldBytesPerEvent * kLeastEventBytes);
}

}  // namespace engine
