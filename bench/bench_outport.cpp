// OutEvent throughput on the recording backend in its null-sink mode (it only
// counts), and the allocations per message, counted by a replaced global
// operator new and reported as the counter "allocs_per_msg".

#include <benchmark/benchmark.h>

#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/OutputPort.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/engine/ProgramStart.h"
#include "tests/midi/AllocationCounter.h"

namespace {

using engine::TEventData;

struct Setup {
  Setup() {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::Parte[1].KeyShift_value = 2;
    engine::Parte[1].CompExp_index = 1;
    rec.SetKeepMessages(false);
    port.SetActive(true);
  }
  platform::RecordingMidiOut rec{{"bench"}};
  midi::TMidiOutputPort port;
};

void Report(benchmark::State& state, std::size_t allocations, std::size_t messagesPerIteration) {
  const auto messages = static_cast<double>(state.iterations() * messagesPerIteration);
  state.SetItemsProcessed(static_cast<std::int64_t>(messages));
  state.counters["allocs_per_msg"] = static_cast<double>(allocations) / messages;
}

// A note played and released through the part hooks (key shift, velocity).
void BM_OutEventNotePair(benchmark::State& state) {
  Setup s;
  std::uint8_t note = 0;
  const std::size_t before = alloc_count::allocations.load();
  for (auto _ : state) {
    s.port.OutEvent(TEventData::Make(0x90, note, 100));
    s.port.OutEvent(TEventData::Make(0x80, note, 0));
    note = static_cast<std::uint8_t>((note + 1) & 0x7F);
  }
  Report(state, alloc_count::allocations.load() - before, 2);
  engine::Buffer_Eventi_MIDI().Reset();
}
BENCHMARK(BM_OutEventNotePair);

// Controller changes: the device cache is updated on each. With argument 1
// the output is silenced (a chase while the position is set): bookkeeping only.
void BM_OutEventControlChange(benchmark::State& state) {
  Setup s;
  engine::FPlay_first = state.range(0) != 0;
  std::uint8_t value = 0;
  const std::size_t before = alloc_count::allocations.load();
  for (auto _ : state) {
    s.port.OutEvent(TEventData::Make(0xB3, 7, value));
    value = static_cast<std::uint8_t>((value + 1) & 0x7F);
  }
  Report(state, alloc_count::allocations.load() - before, 1);
  engine::FPlay_first = false;
  engine::Buffer_Eventi_MIDI().Reset();
}
BENCHMARK(BM_OutEventControlChange)->ArgName("silenced")->Arg(0)->Arg(1);

// Two threads sending through ports of one device, as the player and live
// edits do.
void BM_OutEventTwoThreads(benchmark::State& state) {
  struct TwoPorts {
    TwoPorts() { second.SetActive(true); }
    Setup setup;
    midi::TMidiOutputPort second;
  };
  static TwoPorts two;  // made once, by whichever thread comes first
  midi::TMidiOutputPort& port = state.thread_index() == 0 ? two.setup.port : two.second;
  const auto status = static_cast<std::uint8_t>(0xB0 | state.thread_index());
  std::uint8_t value = 0;
  for (auto _ : state) {
    port.OutEvent(TEventData::Make(status, 7, value));
    value = static_cast<std::uint8_t>((value + 1) & 0x7F);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_OutEventTwoThreads)->Threads(2);

}  // namespace
