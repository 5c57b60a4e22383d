#pragma once
// The number the program's device layer lists for an output device, by name.

#include <optional>
#include <string>

#include "platform/MidiOut.h"

namespace jacktest {

// The number of the device named `name` in the layer's list now, if listed.
inline std::optional<unsigned> DeviceNumber(const std::string& name) {
  const unsigned count = platform::midiOutGetNumDevs();
  for (unsigned d = 0; d < count; ++d) {
    platform::MIDIOUTCAPS caps;
    if (platform::midiOutGetDevCaps(d, caps) == platform::MMSYSERR_NOERROR && caps.szPname == name) return d;
  }
  return std::nullopt;
}

}  // namespace jacktest
