/*
 * Copies the names of the server's MIDI input ports into strings, so that libjack's own array can
 * be freed before the sorted list is returned.
 */
#include "platform/JackListing.h"

#include <algorithm>

#include "platform/MidiOut.h"

namespace platform::jack {

std::vector<std::string> InputPorts(jack_client_t* client) {
  std::vector<std::string> names;
  if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
    for (const char** p = ports; *p; ++p) names.emplace_back(*p);
    jack_free(ports);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

}  // namespace platform::jack
