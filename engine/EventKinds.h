#pragma once
// The words a song's events are made of: the song position in ticks, the
// channel of an event, the kinds of event the container holds, and the
// variable-length quantity of the Standard MIDI File format.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Absolute song position in ticks. 64 bits, so that summing the deltas of
// any file cannot overflow.
using Tick = std::int64_t;

// Channel numbers of events count 1..16 (MIDI channel 0..15).
using TMIDI_Range = std::uint8_t;

// Note_On: the three-byte channel messages (note on and off, key pressure,
// controller, pitch bend); Patch: the two-byte ones (program change, channel
// pressure); Meta: a meta event; Sys: a System Exclusive message or an
// escape packet.
enum class EventKind : std::uint8_t { Note_On, Patch, Meta, Sys };

// Variable-length quantity of the Standard MIDI File format: 7 bits a byte,
// most significant group first, top bit set on all but the last byte.
std::size_t VarLenSize(std::uint32_t value);
void WriteVarLen(std::vector<std::uint8_t>& out, std::uint32_t value);
// Puts `value` at `p`, which has room for its VarLenSize bytes (at most
// five); returns the end.
inline std::uint8_t* PutVarLen(std::uint8_t* p, std::uint32_t value) {
  if (value < 0x80) {
    *p++ = static_cast<std::uint8_t>(value);
    return p;
  }
  std::uint8_t groups[5];
  std::size_t n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) *p++ = static_cast<std::uint8_t>(groups[--n] | 0x80);
  *p++ = groups[0];
  return p;
}

}  // namespace engine
