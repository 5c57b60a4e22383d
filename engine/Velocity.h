#pragma once
// Per-part note processing shared by the remaster writer and the output port:
// velocity compression/expansion of note-ons and the key shift. Called on the
// player's timer thread too: no allocation, no locks.

#include <cstdint>
#include <optional>

namespace engine {

// Velocity modes (a part's CompExp_index).
inline constexpr std::uint8_t kVelocityUnchanged = 3;

// The velocity of a note-on (velocity above 0) after the part's processing,
// around the centre `offset`:
//   mode 0, 1, 2: compression, the distance from the centre divided by 6, 4, 2;
//   mode 3: unchanged;
//   mode 4, 5, 6: expansion, the distance multiplied by 2, 4, 6;
//   any other mode: the centre itself.
// The result stays a note-on: it is limited to 1..127.
std::uint8_t ComprimiNota(std::uint8_t velocity, std::uint8_t mode, std::uint8_t offset) noexcept;

// The same with the mode and centre of the part that plays on the status
// byte's channel (part = channel + 1), read from the model.
std::uint8_t ComprimiNota(std::uint8_t velocity, std::uint8_t status) noexcept;

// A note number moved by a key shift in semitones; nothing when the result
// falls outside 0..127, and the note is then dropped.
constexpr std::optional<std::uint8_t> ShiftKey(std::uint8_t note, int shift) noexcept {
  const int shifted = static_cast<int>(note) + shift;
  if (shifted < 0 || shifted > 127) return std::nullopt;
  return static_cast<std::uint8_t>(shifted);
}

}  // namespace engine
