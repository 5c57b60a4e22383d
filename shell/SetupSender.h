#pragma once
// The set-up sender: before the song plays from its first bar, the transport
// bar puts the instrument into the song's state. These four operations send
// the held part set-up and drum groups and the current song-wide settings
// through the live parameter sender, each value only when it differs from its
// default. User-interface thread only.

namespace shell {

// They send no initialisation, no drum remix and nothing of reverb 1; the
// harmonizer's mode and preset only when they are not at their defaults.
//
// Expected use (transport bar, song open, player at bar 1): the initialisation
// message and a 10 ms pause, InviaParametriGlobali, then for each part the song
// uses, chosen by the edited part record: a drum part gets
// Invia_parametri_DrumSet, else the harmonizer's part Invia_parametri_comuni,
// else Invia_parametri_voce; then the part modes and the basic set-ups.
//
// Part values come from the held header (Header_Parte, Header_ParteDrum,
// Header_ParteDrum2); song-wide values and the drum-note edits, which have no
// held copy, from the edited model.

// The song-wide block: scale tuning, balance, reverb 2, chorus, delay,
// distortion, equaliser and bass boost, vocal harmonizer.
void InviaParametriGlobali();

// The block of a drum part (1..16): the common block, the drum groups, the
// edited drum notes; all on the part's channel.
void Invia_parametri_DrumSet(int part);

// The common block of a part (1..16): expression, modulation, effect routing
// and the routed effects' levels.
void Invia_parametri_comuni(int part);

// The block of a voice part (1..16): the common block, envelope, vibrato and
// filter, wah, portamento, FM amplitudes, velocity processing.
void Invia_parametri_voce(int part);

// The use above, for the parts the song uses: with `firstBar`, the
// initialisation, the pause, the song-wide block and each part's block; then
// each part's mode and basic set-up.
void SendPlaySetUp(bool firstBar);

// The whole set-up the windows show, for an instrument that may have missed
// any of it: the use above at the first bar, for all 16 parts, with the
// edited part records and drum groups in place of the held ones (which stay
// as they are).
void SendShownSetUp();

}  // namespace shell
