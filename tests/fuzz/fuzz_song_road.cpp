// A song's whole round trip on untrusted bytes: open (the set-up taken into
// the model, the header held), the working copy written and loaded into the
// playback store, the song saved from the working copy, the saved song opened
// again. The store must accept every working copy and the saved song, and the
// set-up read from the saved song must give the block of the held one (but
// for the parameters the song itself changes later with System Exclusive or
// NRPN messages, whose later value replaces the held one on reading).

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "engine/MidiFileOut.h"
#include "engine/Remaster.h"
#include "engine/SetupBlock.h"
#include "midi/MidiData.h"
#include "tests/engine/HeldBlock.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SetupKeys.h"
#include "tests/engine/SongBytes.h"

using namespace engine;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Opens a song as the song workflow does and returns its working copy.
bool OpenSong(const Bytes& song, Bytes& workingCopy) {
  Inizializza_Valori_Parti(kMarkAbsent);
  if (!engine::testing::OpenMidifileBytes(song, true)) return false;
  NewMidiContainer();
  Keep_event = true;
  CutEventOn = false;
  static_cast<void>(ClearMidifile());
  Controllo_Parametri_mancanti();
  Salva_header();
  workingCopy = engine::testing::SavedSongBytes(*MIDI_Container, Midi_Res, MIDI_MT_HEADER_LE.tim_num,
                                                MIDI_MT_HEADER_LE.tim_den);
  CloseMidifile();
  return true;
}

Bytes Save(const Bytes& workingCopy) {
  if (!engine::testing::OpenMidifileBytes(workingCopy, false)) __builtin_trap();  // the program's own file
  NewMidiContainer();
  save_midifile_con_header_statico();
  Bytes saved = engine::testing::SavedSongBytes(*MIDI_Container, Midi_Res, MIDI_MT_HEADER_LE.tim_num,
                                                MIDI_MT_HEADER_LE.tim_den);
  CloseMidifile();
  return saved;
}

void StoreAccepts(const Bytes& file) {
  midi::TMidiData store;
  try {
    store.OpenFromMemory(std::span(file.data(), file.size()));
  } catch (const std::exception&) {
    __builtin_trap();
  }
}

// The System Exclusive and NRPN parameters among a song's events.
std::set<SetupKey> SongParameters(const Bytes& file) {
  std::vector<std::unique_ptr<TMIDI_Event>> owned;
  if (!engine::testing::OpenMidifileBytes(file, false)) return {};
  ForEachMidiEvent([&](const SmfEvent& e) { owned.push_back(MakeEvent(e)); });
  CloseMidifile();
  std::vector<const TMIDI_Event*> events;
  for (const auto& e : owned) events.push_back(e.get());
  std::set<SetupKey> out;
  for (const auto& key : engine::testing::SetupKeysOf(events))
    if (key && (key->kind == SetupKey::Kind::Param || key->kind == SetupKey::Kind::Nrpn)) out.insert(*key);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetGlobalVar();
  PROGRAM_CONFIG = size ? data[0] % 3 : 0;
  const Bytes song(data, data + size);

  Bytes workingCopy;
  if (!OpenSong(song, workingCopy)) return 0;
  StoreAccepts(workingCopy);

  const Bytes saved = Save(workingCopy);
  StoreAccepts(saved);
  const std::set<SetupKey> later = SongParameters(workingCopy);
  const auto held = engine::testing::HeldBlockByChannel(later);

  Bytes again;
  if (!OpenSong(saved, again)) __builtin_trap();
  StoreAccepts(again);
  if (engine::testing::HeldBlockByChannel(later) != held) __builtin_trap();
  return 0;
}
