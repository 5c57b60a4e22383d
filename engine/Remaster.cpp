#include "engine/Remaster.h"

#include <algorithm>
#include <span>
#include <utility>

#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "engine/Velocity.h"

namespace engine {

namespace {

// Events of the working copy, placed after the set-up at their tick.
void CopyNote(const SmfEvent& e, TMIDI_Container& container) {
  const int part = (e.status & 0x0F) + 1;
  const auto shifted = ShiftKey(e.data1, Parte[part].KeyShift_value);
  if (!shifted) return;  // moved off the keyboard: the note and its note-off are dropped
  const bool noteOn = (e.status & 0xF0) == 0x90 && e.data2 > 0;
  const std::uint8_t velocity = noteOn ? ComprimiNota(e.data2, e.status) : 0;
  container.append_event(
      std::make_unique<TNote_On>(e.tick, static_cast<TMIDI_Range>(part), 0x90, *shifted, velocity));
}

}  // namespace

// ---- the song's events --------------------------------------------------------

void Save_midi_data(const SmfEvent& e, TMIDI_Container& container) {
  switch (e.status) {
    case 0xF0:
      container.append_event(MakeEvent(e));
      return;
    case 0xFF:
      // The tempo goes to the tempo track, the time signature is written there
      // too; other meta events stay in channel 1's track.
      if (TakeTempo(e, container) || TakeTimeSignature(e, container)) return;
      container.append_event(MakeEvent(e, 1));
      return;
    default:
      break;
  }
  const std::uint8_t kind = e.status & 0xF0;
  if (kind == 0x80 || kind == 0x90)
    CopyNote(e, container);
  else
    container.append_event(MakeEvent(e));
}

void save_midifile_con_header_statico() {
  Carica_header();
  Master_track.clear();
  fmidi_tempo_inserito = false;
  fmidi_signature_inserito = false;
  TMIDI_Container& container = MIDI_Container ? *MIDI_Container : NewMidiContainer();

  TSetupBlock block;
  BuildSetupBlock(block);
  const SetupLayout layout = CurrentSetupLayout();
  block.MoveInto(container);

  // The song's events, with its own set-up messages that the block supersedes
  // left out; they follow the block at the ticks they share with it.
  TMIDI_Container song;
  ForEachMidiEvent([&song](const SmfEvent& e) { Save_midi_data(e, song); });
  std::uint8_t beats = 0, denom = 0;
  song.get_measure(beats, denom);
  container.set_measure(beats, denom);
  if (fmidi_tempo_inserito) container.set_tempo(song.get_tempo());
  std::vector<const TMIDI_Event*> events;
  events.reserve(song.get_size());
  for (const auto& e : song) events.push_back(e.get());
  const std::vector<bool> superseded = SupersededEvents(events, layout);
  std::vector<TMIDI_Container::EventPtr> owned = song.release_events();
  for (std::size_t i = 0; i < owned.size(); ++i)
    if (!superseded[i]) container.append_event(std::move(owned[i]));
}

}  // namespace engine
