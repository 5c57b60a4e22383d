#pragma once
// The listing of a JACK server's devices (see MidiOutJack.cpp).

#include <jack/jack.h>

#include <string>
#include <vector>

namespace platform::jack {

// The MIDI input ports of the running server, ordered by NaturalLess. On the
// server thread.
std::vector<std::string> InputPorts(jack_client_t* client);

}  // namespace platform::jack
