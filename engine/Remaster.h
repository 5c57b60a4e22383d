#pragma once
// The remaster writer: builds the song that Save writes from the open working
// copy. The held song header and the song-wide settings become set-up messages
// on the first ticks, from tick 0 on: the global block (initialisation, drum
// remix, scale tuning, effects and masters, harmonizer), then one block per
// part the song uses, every part's block starting from the same tick. The
// song's own events follow at the ticks they have in the working copy, each
// part's key shift added to its notes and its velocity processing applied to
// its note-ons; at a tick shared with the set-up they come after it, in the
// working copy's order.
//
// The save road: OpenMidifile(working copy, Reset_Ch = false), NewMidiContainer(),
// save_midifile_con_header_statico(), TMIDI_Out_File(target).save(*MIDI_Container,
// Midi_Res, MIDI_MT_HEADER_LE.tim_num, MIDI_MT_HEADER_LE.tim_den), CloseMidifile().

#include <memory>
#include <vector>

#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"

namespace engine {

// The set-up block under construction, in ticks from 0. Messages are placed at
// STEP_COUNTER; at one tick, a message placed with Insert goes before those
// already there, one placed with Append right after the message placed last
// (or after every message of its tick when the last one stands elsewhere).
class TSetupBlock {
 public:
  void Insert(std::unique_ptr<TMIDI_Event> event);
  void Append(std::unique_ptr<TMIDI_Event> event);
  // Moves the block into `container` (its events come before the song's).
  void MoveInto(TMIDI_Container& container);

  std::size_t size() const { return events_.size(); }

 private:
  std::vector<std::unique_ptr<TMIDI_Event>> events_;
  std::size_t last_index_ = 0;
};

// Builds the current container (MIDI_Container, new and empty) from the held
// header, the song-wide settings and the open working copy. Loads the held
// header into the edited set-up first (Carica_header), and fills the
// container's tempo and measure and Master_track from the working copy.
void save_midifile_con_header_statico();

// The blocks. Each places its messages from STEP_COUNTER on.
void SalvaParametriGlobali(TSetupBlock& block);
void Salva_parametri_comuni(TSetupBlock& block, int Part);
void Salva_parametri_voce(TSetupBlock& block, int Part);
void Salva_parametri_DrumSet(TSetupBlock& block, int Part);

// Copies one event of the working copy into `container` at its tick (after
// whatever the container holds at that tick).
void Save_midi_data(const SmfEvent& e, TMIDI_Container& container);

}  // namespace engine
