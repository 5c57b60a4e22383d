#pragma once
// The two systems behind the machine's real output ports (see MidiOut.h).

#include <memory>

#include "platform/MidiOut.h"

namespace platform {

// The ALSA sequencer's output ports (through RtMidi), ordered by NaturalLess;
// empty when this user has no sequencer device.
std::shared_ptr<MidiOutBackend> MakeAlsaBackend();
// The MIDI input ports of the running JACK server, ordered by NaturalLess;
// empty when no server runs. No server is ever started.
std::shared_ptr<MidiOutBackend> MakeJackBackend();

}  // namespace platform
