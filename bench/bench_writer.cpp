// Writing songs: a large song read and analysed, written as the working copy,
// then read again and written as the remastered song with its set-up block,
// key shifts and velocity processing. Reports song events per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "engine/MidiFileOut.h"
#include "engine/Remaster.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A format-1 song of `tracks` tracks with `perTrack` events each: notes in
// pairs, controllers, pitch bends and now and then a System Exclusive message,
// with running status as files usually have it.
Bytes BuildSong(int tracks, int perTrack) {
  Bytes song{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<std::uint8_t>(tracks), 0x01, 0xE0};
  for (int t = 0; t < tracks; ++t) {
    const auto ch = static_cast<std::uint8_t>(t % 16);
    Bytes body;
    if (t == 0) body.insert(body.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    for (int i = 0; i < perTrack; ++i) {
      const auto key = static_cast<std::uint8_t>(36 + (i * 7 + t) % 60);
      switch (i % 8) {
        case 0:
          body.insert(body.end(), {0x10, static_cast<std::uint8_t>(0x90 | ch), key, 100});
          break;
        case 1:
          body.insert(body.end(), {0x00, key, 90});  // running status
          break;
        case 2:
          body.insert(body.end(),
                      {0x20, static_cast<std::uint8_t>(0xB0 | ch), 7, static_cast<std::uint8_t>(i % 128)});
          break;
        case 3:
          body.insert(body.end(),
                      {0x00, static_cast<std::uint8_t>(0xE0 | ch), 0, static_cast<std::uint8_t>(i % 128)});
          break;
        case 4:
          body.insert(body.end(),
                      {0x00, 0xF0, 0x05, 0x43, 0x10, 0x4C, static_cast<std::uint8_t>(i % 100), 0xF7});
          break;
        default:
          body.insert(body.end(), {0x08, static_cast<std::uint8_t>(0x80 | ch), key, 0});
          break;
      }
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    song.insert(song.end(), {'M', 'T', 'r', 'k'});
    Put32(song, static_cast<std::uint32_t>(body.size()));
    song.insert(song.end(), body.begin(), body.end());
  }
  return song;
}

void WriteCurrent(const fs::path& file) {
  engine::TMIDI_Out_File(file).save(*engine::MIDI_Container, engine::Midi_Res,
                                    engine::MIDI_MT_HEADER_LE.tim_num, engine::MIDI_MT_HEADER_LE.tim_den);
}

// The open road to the working copy, then the save road.
void BM_ReadWorkingCopyRemaster(benchmark::State& state) {
  const int tracks = 8;
  const int perTrack = static_cast<int>(state.range(0)) / tracks;
  const Bytes song = BuildSong(tracks, perTrack);
  const fs::path folder = fs::temp_directory_path();
  const fs::path workingCopy = folder / "bench_writer_temp.mid";
  const fs::path saved = folder / "bench_writer_saved.mid";
  for (auto _ : state) {
    engine::Inizializza_Valori_Parti(engine::kMarkAbsent);
    engine::OpenMidifileFromBytes(song, true);
    engine::NewMidiContainer();
    engine::Keep_event = true;
    engine::CutEventOn = false;
    engine::ClearMidifile();
    engine::Controllo_Parametri_mancanti();
    for (int part = 1; part <= engine::kParts; ++part) {
      engine::Parte[part].KeyShift_value = static_cast<std::int8_t>(part % 5 - 2);
      engine::Parte[part].CompExp_index = static_cast<std::uint8_t>(part % 7);
    }
    engine::Salva_header();
    WriteCurrent(workingCopy);
    engine::CloseMidifile();

    engine::OpenMidifile(workingCopy, false);
    engine::NewMidiContainer();
    engine::save_midifile_con_header_statico();
    WriteCurrent(saved);
    engine::CloseMidifile();
    benchmark::DoNotOptimize(engine::MIDI_Container->get_size());
  }
  fs::remove(workingCopy);
  fs::remove(saved);
  state.SetItemsProcessed(state.iterations() * tracks * perTrack);
}
BENCHMARK(BM_ReadWorkingCopyRemaster)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The file writer alone: the bytes of the working copy of a read song.
void BM_EncodeWorkingCopy(benchmark::State& state) {
  const int tracks = 8;
  const int perTrack = static_cast<int>(state.range(0)) / tracks;
  engine::Inizializza_Valori_Parti(engine::kMarkAbsent);
  engine::OpenMidifileFromBytes(BuildSong(tracks, perTrack), true);
  engine::NewMidiContainer();
  engine::Keep_event = true;
  engine::CutEventOn = false;
  engine::ClearMidifile();
  engine::CloseMidifile();
  for (auto _ : state) {
    const Bytes file = engine::TMIDI_Out_File::Encode(*engine::MIDI_Container, engine::Midi_Res, 4, 2);
    benchmark::DoNotOptimize(file.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(engine::MIDI_Container->get_size()));
}
BENCHMARK(BM_EncodeWorkingCopy)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
