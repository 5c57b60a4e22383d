#pragma once
// The player components the transport bar and the live display drive, owned
// by the main window. Everything else they ask of the program (whether a
// song is open, modal dialogs and help pages, the output device, the take
// recorder, the refreshes of the tool windows) goes through the service
// registry (editors/Services.h).

#include "midi/OutputPort.h"
#include "midi/Player.h"

namespace shell {

struct TransportLinks {
  midi::TMidiPlayer* player = nullptr;
  midi::TTrackOutputs* trackOutputs = nullptr;
  midi::TMidiOutputPort* port = nullptr;  // the main output port
};

}  // namespace shell
