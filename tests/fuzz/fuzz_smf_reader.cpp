// Reads arbitrary bytes as a song: open mode, then the cut pass over the same
// bytes, then the walk the save and the take merge use, writing every event,
// then the remastered song with key shifts and velocity processing, encoded.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "engine/MidiFileOut.h"
#include "engine/Remaster.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongBytes.h"

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetGlobalVar();
  const std::vector<std::uint8_t> bytes(data, data + size);

  // Open mode.
  Inizializza_Valori_Parti(kMarkAbsent);
  if (!engine::testing::OpenMidifileBytes(bytes, true)) return 0;
  NewMidiContainer();
  Keep_event = true;
  CutEventOn = false;
  static_cast<void>(ClearMidifile());
  Controllo_Parametri_mancanti();

  // Cut mode, with filters chosen from the file's last byte.
  const std::uint8_t choice = size ? data[size - 1] : 0;
  for (int part = 1; part <= kParts; ++part) {
    Cut_event_flag[part] = (choice >> (part % 8)) & 1;
    Cut_filter[part] = TFilter{.Volume = (choice & 1) != 0,
                               .program_Ch = (choice & 2) != 0,
                               .Key_aft = (choice & 4) != 0,
                               .wheel = (choice & 8) != 0,
                               .Text = (choice & 16) != 0,
                               .SysEx = (choice & 32) != 0};
  }
  NewMidiContainer();
  Keep_event = false;
  CutEventOn = true;
  static_cast<void>(ClearMidifile());

  // The copy walk, every event written as the file writer would.
  std::vector<std::uint8_t> out;
  ForEachMidiEvent([&](const SmfEvent& e) {
    const auto event = MakeEvent(e, static_cast<TMIDI_Range>(e.track <= 16 ? e.track : 1));
    event->write_event(out);
  });
  for (const auto& e : *MIDI_Container) e->write_event(out);

  // The save steps over the same song, parts shifted and their velocities
  // processed as the file's last byte says.
  for (int part = 1; part <= kParts; ++part) {
    Parte[part].KeyShift_value = static_cast<std::int8_t>(choice % 64 - 32 + part);
    Parte[part].CompExp_index = static_cast<Byte>((choice + part) % 8);
    Parte[part].VelOffset_value = static_cast<Byte>(choice & 0x7F);
  }
  Salva_header();
  NewMidiContainer();
  save_midifile_con_header_statico();
  out = engine::testing::SavedSongBytes(*MIDI_Container, Midi_Res, MIDI_MT_HEADER_LE.tim_num,
                                        MIDI_MT_HEADER_LE.tim_den);
  CloseMidifile();
  return 0;
}
