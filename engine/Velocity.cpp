/*
 * Maps a note-on velocity through a part's mode and centre; the status-byte overload looks these
 * up and passes them to the arithmetic one.
 */
#include "engine/Velocity.h"

#include <algorithm>

#include "engine/GlobalVar.h"

namespace engine {

std::uint8_t ComprimiNota(std::uint8_t velocity, std::uint8_t mode, std::uint8_t offset) noexcept {
  const int o = offset;
  const int v = velocity;
  int result = o;
  if (mode <= 2) {
    static constexpr int kDivisor[] = {6, 4, 2};
    const int d = kDivisor[mode];
    // Division truncates, so small distances vanish: in mode 1 with centre 64, velocity 100 gives
    // 64 + 36 / 4 = 73, but 61 gives 64.
    result = v >= o ? o + (v - o) / d : o - (o - v) / d;
  } else if (mode == kVelocityUnchanged) {
    result = v;
  } else if (mode <= 6) {
    static constexpr int kFactor[] = {2, 4, 6};
    const int m = kFactor[mode - 4];
    result = v >= o ? o + (v - o) * m : o - (o - v) * m;
  }
  return static_cast<std::uint8_t>(std::clamp(result, 1, 127));
}

std::uint8_t ComprimiNota(std::uint8_t velocity, std::uint8_t status) noexcept {
  const TParte& part = Parte[(status & 0x0F) + 1];
  return ComprimiNota(velocity, part.CompExp_index, part.VelOffset_value);
}

}  // namespace engine
