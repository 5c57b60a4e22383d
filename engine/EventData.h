#pragma once
// TEventData: one MIDI message in 5 bytes, the record the whole program
// exchanges (playback tracks, output ports, the ring of live events). Byte 0
// is the status (80..EF, F0 and F7, FF meta); bytes 1 and 2 the data bytes
// (0 when there is one); for F0, F7 and FF, bytes 1..4 instead hold the
// offset of the message's bytes in its track's byte store.

#include <cstdint>

namespace engine {

struct TEventData {
  std::uint8_t status = 0;
  std::uint8_t b2 = 0;
  std::uint8_t b3 = 0;
  std::uint8_t b4 = 0;
  std::uint8_t b5 = 0;

  // A channel message.
  static constexpr TEventData Make(std::uint8_t status, std::uint8_t b2, std::uint8_t b3 = 0) {
    return TEventData{status, b2, b3, 0, 0};
  }

  // The reference overlaying bytes 1..4 (little-endian).
  constexpr std::uint32_t sysex() const {
    return static_cast<std::uint32_t>(b2) | static_cast<std::uint32_t>(b3) << 8 |
           static_cast<std::uint32_t>(b4) << 16 | static_cast<std::uint32_t>(b5) << 24;
  }
  constexpr void set_sysex(std::uint32_t offset) {
    b2 = static_cast<std::uint8_t>(offset);
    b3 = static_cast<std::uint8_t>(offset >> 8);
    b4 = static_cast<std::uint8_t>(offset >> 16);
    b5 = static_cast<std::uint8_t>(offset >> 24);
  }

  constexpr bool IsChannelMessage() const { return status >= 0x80 && status < 0xF0; }
  constexpr std::uint8_t Kind() const { return status & 0xF0; }     // 80, 90, ... E0
  constexpr std::uint8_t Channel() const { return status & 0x0F; }  // 0..15

  friend constexpr bool operator==(const TEventData&, const TEventData&) = default;
};

static_assert(sizeof(TEventData) == 5);

}  // namespace engine
