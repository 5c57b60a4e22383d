#pragma once
// The remaster writer: builds the song that Save writes from the open working
// copy. The held set-up becomes the set-up block on the first ticks
// (SetupBlock.h); the song's own events follow at their ticks, with each
// part's key shift and velocity processing, after the block at a shared tick.
// The song's set-up messages the block supersedes are left out. Steps of a
// save: OpenMidifile(working copy, false), NewMidiContainer(),
// save_midifile_con_header_statico(), TMIDI_Out_File(target).save(...),
// CloseMidifile().

#include <memory>
#include <vector>

#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "engine/SetupBlock.h"

namespace engine {

// Builds the current container (MIDI_Container, new and empty) from the held
// header, the song-wide settings and the open working copy. Loads the held
// header into the edited set-up first (Carica_header), and fills the
// container's tempo and measure, Master_track and Meter_track from the working
// copy.
void save_midifile_con_header_statico();

}  // namespace engine
