// Reading a large song: the file checked, its tracks merged into the event
// container with the set-up analysed, the defaults given. Reports events per
// second.

#include <benchmark/benchmark.h>

#include "bench/BenchSong.h"

namespace {

void BM_ReadAndAnalyse(benchmark::State& state) {
  const int tracks = 8;
  const int perTrack = static_cast<int>(state.range(0)) / tracks;
  const bench::Bytes song = bench::BuildSong(tracks, perTrack);
  for (auto _ : state) {
    bench::ReadSong(song);
    benchmark::DoNotOptimize(engine::MIDI_Container->get_size());
  }
  engine::CloseMidifile();
  state.SetItemsProcessed(state.iterations() * tracks * perTrack);
}
BENCHMARK(BM_ReadAndAnalyse)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
