#pragma once
// The set-up analyser: decides, for every set-up message the track merge
// meets, what it does to the set-up model and whether it stays in the song.
// A value the song has not set yet (kAbsent) takes the first message's value
// and that message leaves the song; a later message of the same kind stays.
// A later System Exclusive or NRPN value also replaces the model's value, a
// later controller or program change does not. After the merge,
// Controllo_Parametri_mancanti gives every value still absent its default.

#include <cstdint>
#include <string_view>

#include "engine/GlobalVar.h"

namespace engine {

// One System Exclusive message (the bytes after F0, F7 included) read from
// track `Track` (1-based): stores what it recognises and says whether the
// message enters the song, in open mode or, while CutEventOn, by the cut
// rules of the track's filter (a track above 16 has no filter).
bool Analisi_SysEx(std::string_view sMIDI, int Track);

// One controller `controller` with `value` on part `Part` (1..16): applies the model
// rules and says whether it enters the song in open mode.
bool Analisi_Controller(int Part, std::uint8_t controller, std::uint8_t value);

// One program change on part `Part`: takes it when ProgCh is absent, then
// SeFMPch; says whether it enters the song in open mode (ProgCh was set).
bool Analisi_ProgramChange(int Part, std::uint8_t program);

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
// routing or routed level of any part taken yet.
void StartSongRead();

}  // namespace engine
