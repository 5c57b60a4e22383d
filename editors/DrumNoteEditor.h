#pragma once
// The single drum-instrument edit of the part editor's drum panel: the
// drum-instrument list and six dials for the chosen note NotaDrum. Each dial
// stores into DrumNotePar[NotaDrum], marks the note modified and sends the
// note's NRPN on the part SelectPart; nothing is stored or sent while no note
// has been chosen. User-interface thread only.

namespace editors {

class TFormPart;

// The single drum-instrument edit of the part editor's drum panel: the
// drum-instrument list (item i is note i + 17) and six dials for the chosen
// note NotaDrum: volume (even values only), pan (1..127), reverb, chorus,
// coarse and fine tuning. Each dial stores into DrumNotePar[NotaDrum], marks
// the note modified (a saved song then carries it) and sends the note's NRPN
// (CC99 quantity, CC98 note, CC6 value) on the part SelectPart. Nothing is
// stored or sent while no note has been chosen.
//
// Choosing an instrument in the list plays its note (velocity 100, no
// note-off) on the selected part's channel through the main output port and
// loads the dials for the note. Loading raises no echo guard: each dial that
// moves stores the note's value again, marks it and sends it.
//
// The part editor asks for AttachDrumNoteEditor once when it is made (through
// the tool-window service, which EditorLinks answers).

// Connects the drum panel's instrument list and dials of `form`.
void AttachDrumNoteEditor(TFormPart& form);

// The user chose item `item` of the part editor's drum-instrument list.
void DrumSetInstChange(int item);

// Loads the six dials of the part editor from DrumNotePar[note] (nothing
// while the part editor does not exist or for a note outside 1..127); every
// dial that moves runs its change step, so the note's values are sent.
void VisualizzaDialDrum(int note);

// Plays a note-on on the main output port (the live parameter sender's
// port), opening it when it is closed; channel 0..15, velocity 0 ends the
// note. Nothing when the port cannot be opened ("Unable to open port" is
// shown once until the port opens again).
void PortNoteOn(int channel, int note, int velocity);

}  // namespace editors
