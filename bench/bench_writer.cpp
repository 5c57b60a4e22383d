// Writing songs: a large song read and analysed, written as the working copy,
// then read again and written as the remastered song with its set-up block,
// key shifts and velocity processing. Reports song events per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

#include "bench/BenchSong.h"
#include "engine/MidiFileOut.h"
#include "engine/Remaster.h"

namespace {

using bench::Bytes;
namespace fs = std::filesystem;

void WriteCurrent(const fs::path& file) {
  engine::TMIDI_Out_File(file).save(*engine::MIDI_Container, engine::Midi_Res,
                                    engine::MIDI_MT_HEADER_LE.tim_num, engine::MIDI_MT_HEADER_LE.tim_den);
}

// The open steps up to the working copy, then the save steps.
void BM_ReadWorkingCopyRemaster(benchmark::State& state) {
  const int tracks = 8;
  const int perTrack = static_cast<int>(state.range(0)) / tracks;
  const Bytes song = bench::BuildSong(tracks, perTrack);
  const fs::path folder = fs::temp_directory_path();
  const fs::path workingCopy = folder / "bench_writer_temp.mid";
  const fs::path saved = folder / "bench_writer_saved.mid";
  for (auto _ : state) {
    bench::ReadSong(song);
    for (int part = 1; part <= engine::kParts; ++part) {
      engine::Parte[part].KeyShift_value = static_cast<std::int8_t>(part % 5 - 2);
      engine::Parte[part].CompExp_index = static_cast<std::uint8_t>(part % 7);
    }
    engine::Salva_header();
    WriteCurrent(workingCopy);
    engine::CloseMidifile();

    bench::MustRead(engine::OpenMidifile(workingCopy, false));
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

// The file writer alone: the working copy of a read song written as a
// scratch file, as the program writes it.
void BM_WriteWorkingCopy(benchmark::State& state) {
  const int tracks = 8;
  const int perTrack = static_cast<int>(state.range(0)) / tracks;
  bench::ReadSong(bench::BuildSong(tracks, perTrack));
  engine::CloseMidifile();
  const fs::path workingCopy = fs::temp_directory_path() / "bench_writer_scratch.mid";
  for (auto _ : state) {
    engine::TMIDI_Out_File(workingCopy, engine::TMIDI_Out_File::Durability::Scratch)
        .save(*engine::MIDI_Container, engine::Midi_Res, 4, 2);
  }
  fs::remove(workingCopy);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(engine::MIDI_Container->get_size()));
}
BENCHMARK(BM_WriteWorkingCopy)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
