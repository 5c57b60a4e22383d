#pragma once
// The remaster writer: builds the song that Save writes from the open working
// copy. The held song header and the song-wide settings become set-up messages
// on the first ticks, from tick 0 on: the global block (initialisation, drum
// remix, scale tuning, effects and masters, harmonizer), then one block per
// part the song uses, every part's block starting from the same tick. The
// song's own events follow at the ticks they have in the working copy, each
// part's key shift added to its notes and its velocity processing applied to
// its note-ons; at a tick shared with the set-up they come after it, in the
// working copy's order. The song's own set-up messages that the block
// supersedes (SetupBlock.h) are left out.
//
// The save road: OpenMidifile(working copy, Reset_Ch = false), NewMidiContainer(),
// save_midifile_con_header_statico(), TMIDI_Out_File(target).save(*MIDI_Container,
// Midi_Res, MIDI_MT_HEADER_LE.tim_num, MIDI_MT_HEADER_LE.tim_den), CloseMidifile().

#include <memory>
#include <vector>

#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "engine/SetupBlock.h"

namespace engine {

// Builds the current container (MIDI_Container, new and empty) from the held
// header, the song-wide settings and the open working copy. Loads the held
// header into the edited set-up first (Carica_header), and fills the
// container's tempo and measure and Master_track from the working copy.
void save_midifile_con_header_statico();

// Copies one event of the working copy into `container` at its tick (after
// whatever the container holds at that tick).
void Save_midi_data(const SmfEvent& e, TMIDI_Container& container);

}  // namespace engine
