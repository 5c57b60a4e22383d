#pragma once
// The set-up analyser: for every set-up message the track merge meets, what it
// does to the set-up model and whether it stays in the song. A value the song
// has not set yet takes the first message's value; opening a song, the set-up
// regions then decide (TakeSetUpRegionReads): each key takes the value in
// effect at its region's end, and exactly the messages read there leave the
// song. Controllo_Parametri_mancanti gives every value still absent its
// default.

#include <cstdint>
#include <string_view>

#include "engine/GlobalVar.h"
#include "engine/MidiEvents.h"
#include "engine/SetupBlock.h"

namespace engine {

// One System Exclusive message (the bytes after F0, F7 included) read from
// track `Track` (1-based): stores what it recognises and says whether the
// message enters the song, in open mode or, while CutEventOn, by the cut
// rules of the track's filter (a track above 16 has no filter).
bool Analisi_SysEx(std::string_view sMIDI, int Track);

// One controller `controller` with `value` on part `Part` (1..16) at `tick`:
// applies the model rules and says whether it enters the song in open mode.
// The modulation, wah, portamento and mode controllers (CC1, CC84, CC65,
// CC126, CC127), reset-alls and the data entries of drum notes touch no
// model value here: opening a song, TakeSetUpRegionReads reads the song's
// set-up once the whole song is read.
bool Analisi_Controller(int Part, std::uint8_t controller, std::uint8_t value, Tick tick = 0);

// One program change on part `Part`: takes it when ProgCh is absent, then
// SeFMPch; says whether it enters the song in open mode (ProgCh was set).
bool Analisi_ProgramChange(int Part, std::uint8_t program);

// The part an effect routing message (the bytes after F0) routes, or 0 for
// any other message. A routing message goes on its part's channel, so that
// a saved song keeps it among the part's chorus sends, which carry the
// levels of the effects it routes.
int RoutedPart(std::string_view sMIDI);

// Stores the value latched in the part's NRPN latch into the field its NRPN
// number selects.
void Setta_parametro_NRPN(int Part);

// Derives the drum, live-drum, harmonizer, preset and FM flags of a part from
// its bank and program.
void SeFMPch(int Part);

// Gives every set-up value still absent its default.
void Controllo_Parametri_mancanti();

// Puts every channel's NRPN latch to "nothing selected".
void ClearNrpnLatch();

// Starts reading a song (at every open): the NRPN latches cleared, no switch,
// routing, routed level or part mode of any part taken yet, no message
// waiting for its set-up region.
void StartSongRead();

// Once a song is read in open mode into `song`: reads the song's set-up
// regions (RegionFollower, SetupBlock.h) into the model and returns the
// layout whose regions it read, by which the removal pass takes out exactly
// the messages read. For every key the set-up block writes or carries, the
// model takes the value in effect at its region's end; where the region
// holds no message for a bank, program, volume, pan, expression, reverb,
// chorus, parameter message or NRPN value, the song's first message for it
// (the merge's reading). The regions are those of the block the reading
// gives. The mode of a part (mono, legato or poly) is read from its mode and
// portamento switches up to the tick of the block's mono pair, and is mono
// or legato only when they leave the part so there. Drum notes are read
// only from their regions. The values left absent stay absent.
SetupLayout TakeSetUpRegionReads(const TMIDI_Container& song);

}  // namespace engine
