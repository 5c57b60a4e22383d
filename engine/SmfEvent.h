#pragma once
// One event as a song file's track gives it, before it becomes an event of
// the container: what the track walk hands to every reader of a song.

#include <cstdint>
#include <string_view>

#include "engine/EventKinds.h"

namespace engine {

// One event as read from a track.
struct SmfEvent {
  Tick tick = 0;
  int track = 0;  // 1-based, in file order
  // 8x..Ex with the channel, F0 System Exclusive, F7 escape packet, FF meta
  std::uint8_t status = 0;
  std::uint8_t data1 = 0;  // channel messages: first data byte; meta: the type
  std::uint8_t data2 = 0;  // three-byte channel messages: second data byte
  // System Exclusive: the bytes after F0 (F7 included, as stored in the
  // file); escape packet: the bytes after its length, whatever they are;
  // meta: its data. Valid only during the callback.
  std::string_view bytes;
};

}  // namespace engine
