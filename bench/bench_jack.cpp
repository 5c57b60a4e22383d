// Lateness of playback on a real MIDI server: a JACK server of our own (dummy
// backend, not real time, synchronous) and our receiver client on it. The
// player plays a dense song through the JACK device and the receiver stamps
// every message as it arrives; the figures are said above BM_JackLateness.
// --song_seconds=S sets the playing time (default 8; 1.5 in a short run).
// When no JACK server can be started each run is skipped with a message.

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMain.h"
#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/OutputPort.h"
#include "midi/Player.h"
#include "platform/MidiOut.h"
#include "tests/jack/DeviceNumber.h"
#include "tests/jack/JackSession.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

double g_seconds = 8.0;
bool g_serverFailed = false;  // once no server starts, the later runs skip at once

constexpr int kPPQN = 480;
constexpr std::int64_t kTempoUs = 500000;  // per quarter: 120 beats a minute
constexpr int kChannels = 8;
constexpr int kStep = kPPQN / 8;    // eight chords a beat on every channel
constexpr int kLength = kStep / 2;  // each note lasts half a step
constexpr int kStagger = 7;         // ticks between the channels' chords

void AppendVlq(Bytes& out, std::uint32_t v) {
  Bytes b{static_cast<std::uint8_t>(v & 0x7F)};
  while (v >>= 7) b.insert(b.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
  out.insert(out.end(), b.begin(), b.end());
}

void AppendChunk(Bytes& file, const Bytes& body) {
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  const auto n = static_cast<std::uint32_t>(body.size());
  file.insert(file.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  file.insert(file.end(), body.begin(), body.end());
}

// Per status byte and note number: the song times (µs) of its occurrences, in
// song order.
using Expected = std::map<std::pair<int, int>, std::deque<std::int64_t>>;

std::int64_t TickUs(std::int64_t tick) {
  return tick * kTempoUs / kPPQN;
}

// A format-1 song `ticks` long: a tempo track, then one track per channel
// playing two-note chords every kStep ticks, the channels kStagger ticks apart
// (the first at tick 0). `expected` gets the song time of every message.
Bytes DenseSong(std::int64_t ticks, Expected& expected, int& events) {
  Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kChannels + 1, kPPQN >> 8, kPPQN & 0xFF};
  Bytes tempo{0,
              0xFF,
              0x51,
              3,
              kTempoUs >> 16,
              (kTempoUs >> 8) & 0xFF,
              kTempoUs & 0xFF,
              0,
              0xFF,
              0x58,
              4,
              4,
              2,
              24,
              8,
              0,
              0xFF,
              0x2F,
              0};
  AppendChunk(file, tempo);
  events = 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    Bytes body;
    std::int64_t last = 0;
    int n = 0;
    const auto on = static_cast<std::uint8_t>(0x90 | ch);
    const auto off = static_cast<std::uint8_t>(0x80 | ch);
    for (std::int64_t t = ch * kStagger; t + kStep < ticks; t += kStep, ++n) {
      const auto low = static_cast<std::uint8_t>(36 + (n * 5 + ch * 3) % 48);
      const auto high = static_cast<std::uint8_t>(low + 7);
      AppendVlq(body, static_cast<std::uint32_t>(t - last));
      body.insert(body.end(), {on, low, 100, 0, on, high, 90});
      AppendVlq(body, kLength);
      body.insert(body.end(), {off, low, 0, 0, off, high, 0});
      last = t + kLength;
      for (const std::uint8_t note : {low, high}) {
        expected[{on, note}].push_back(TickUs(t));
        expected[{off, note}].push_back(TickUs(t + kLength));
      }
      events += 4;
    }
    body.insert(body.end(), {0, 0xFF, 0x2F, 0});
    AppendChunk(file, body);
  }
  return file;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::min(i == 0 ? 0 : i - 1, v.size() - 1)];
}

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Cycles the server reports as overrun by a client that had not finished in
// time: a message in such a cycle may never reach the receiver.
int Xruns(const fs::path& log) {
  std::ifstream in(log);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.find("was not finished") != std::string::npos;
  return n;
}

// A folder of its own for the server's and the receiver's files, removed at
// the end.
struct Scratch {
  fs::path path = fs::temp_directory_path() / ("lb-bench-jack-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(path); }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// BM_JackLateness/<period>/<timer> runs the server with <period> frames per
// cycle at 48000 Hz and the player's periodic timer every <timer> ms, and
// reports, in ms unless said otherwise:
//   late_p50_ms, late_p99_ms, late_max_ms
//               lateness of each message: the time of the frame it arrived
//               on at the receiver minus (start + its song time), where start
//               is the monotonic clock read just before Play is pressed. The
//               device places each message on the frame of its due time plus
//               its constant latency, which covers both waits: for
//               the player's next timer tick (up to one timer interval, and
//               a late wake) and for the server's next cycle (up to one
//               period);
//   jitter_ms   late_p99_ms minus the lateness's 1st percentile: how much the
//               lateness varies from message to message;
//   latency_ms  the device's constant latency: one cycle plus one timer
//               interval plus the player's allowance for a late timer wake;
//   first_ms    the lateness of the song's first message (song time 0): the
//               constant offset of the run, the first timer tick plus the
//               wait for the cycle after it;
//   cycle_ms    the server's cycle, period / 48000 Hz;
//   events      messages the song plays (the receiver must get each once);
//   early       messages that arrived before their song time (must be 0);
//   lost        messages of the song that never arrived (must be 0);
//   unmatched   messages that arrived but are not the song's (must be 0);
//   xruns       cycles the server's log reports as overrun by a client that
//               had not finished (a message in such a cycle can be lost);
//   player_cpu_pct  CPU time of this process (the player's timer thread and
//               the device's JACK client thread; the benchmark's own thread
//               only waits) over the playing time, in percent of one core.
//
// The server does not run in real time (it needs no privileges) and runs
// synchronously: a client that a busy machine wakes late delays the cycle
// instead of missing it, so a late wake shows as lateness, never as a loss.
void BM_JackLateness(benchmark::State& state) {
  const int period = static_cast<int>(state.range(0));
  const int timerMs = static_cast<int>(state.range(1));
  for (auto _ : state) {
    if (g_serverFailed) {
      state.SkipWithError("no JACK server could be started (jackd missing or refused); skipped");
      break;
    }
    Scratch scratch;
    jacktest::JackServer server(scratch.path, period, /*synchronous=*/true);
    if (!server.ready()) {
      g_serverFailed = true;
      state.SkipWithError("no JACK server could be started (jackd missing or refused); skipped");
      break;
    }
    jacktest::Receiver receiver(scratch.path, "lb-bench");
    const std::optional<unsigned> device =
        receiver.ready() ? jacktest::DeviceNumber(receiver.deviceName()) : std::nullopt;
    if (!device) {
      state.SkipWithError("the receiver did not come up on the JACK server; skipped");
      break;
    }

    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    Expected expected;
    int events = 0;
    const auto songTicks = static_cast<std::int64_t>(g_seconds * 1e6 * kPPQN / kTempoUs);
    midi::TMidiData song;
    song.OpenFromMemory(DenseSong(songTicks, expected, events));
    midi::TTrackOutputs outputs;
    outputs.SetDefaultOutputPort(*device);
    outputs.SetMidiData(&song);
    try {
      outputs.SetActive(true);
    } catch (const midi::EMidiOutputPort& e) {
      const std::string why = std::string("the JACK device did not open: ") + e.what();
      state.SkipWithError(why.c_str());
      break;
    }
    midi::TMidiPlayer player;
    player.SetTimerResolution(timerMs);
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    player.OnStop = [&](bool) {
      std::lock_guard lock(m);
      ended = true;
      cv.notify_all();
    };
    player.SetTrackOutputs(&outputs);
    // The device's connection to the receiver reaches the server's graph
    // within a cycle or two of the open; the song starts once it is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const double cpuBefore = CpuSeconds();
    const std::int64_t startUs = NowUs();
    player.SetPlay(true);
    {
      std::unique_lock lock(m);
      cv.wait_for(lock, std::chrono::duration<double>(g_seconds * 2 + 5), [&] { return ended; });
    }
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = static_cast<double>(NowUs() - startUs) * 1e-6;
    player.Stop();
    const auto received = receiver.WaitFor(
        [&](const auto& got) { return static_cast<int>(got.size()) >= events; }, std::chrono::seconds(2));
    outputs.SetActive(false);

    std::vector<double> late;
    late.reserve(received.size());
    int early = 0, unmatched = 0, lost = 0;
    double first = 0;
    for (const auto& r : received) {
      const auto it = r.bytes.size() == 3 ? expected.find({r.bytes[0], r.bytes[1]}) : expected.end();
      if (it == expected.end() || it->second.empty()) {
        ++unmatched;
        continue;
      }
      // The occurrence of this message nearest to its arrival; earlier ones
      // that never came are lost (the same note comes back only after many
      // beats, so a lost one does not make the next look late).
      auto& times = it->second;
      const std::int64_t at = r.timeUs - startUs;
      while (times.size() > 1 && std::llabs(times[1] - at) < std::llabs(times[0] - at)) {
        times.pop_front();
        ++lost;
      }
      const std::int64_t songUs = times.front();
      times.pop_front();
      const double l = static_cast<double>(at - songUs) / 1000.0;
      if (l < 0) ++early;
      if (songUs == 0) first = l;
      late.push_back(l);
    }
    for (const auto& [key, left] : expected) lost += static_cast<int>(left.size());

    state.SetIterationTime(wall);
    state.counters["events"] = events;
    state.counters["early"] = early;
    state.counters["lost"] = lost;
    state.counters["unmatched"] = unmatched;
    state.counters["first_ms"] = first;
    state.counters["late_p50_ms"] = Percentile(late, 0.5);
    state.counters["late_p99_ms"] = Percentile(late, 0.99);
    state.counters["jitter_ms"] = Percentile(late, 0.99) - Percentile(late, 0.01);
    state.counters["latency_ms"] =
        period * 1000.0 / 48000.0 + timerMs + static_cast<double>(midi::TMidiPlayer::kLateWake.count());
    state.counters["late_max_ms"] = Percentile(late, 1.0);
    state.counters["xruns"] = Xruns(server.log());
    state.counters["cycle_ms"] = period * 1000.0 / 48000.0;
    state.counters["player_cpu_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
    if (!ended) state.SkipWithError("the song did not end");
  }
  engine::Buffer_Eventi_MIDI().Reset();
}
// {frames per cycle, the player's timer interval in ms}: the program's 4 ms
// timer at a common period and at a small one, then a 1 ms timer at both.
BENCHMARK(BM_JackLateness)
    ->Args({256, 4})
    ->Args({64, 4})
    ->Args({256, 1})
    ->Args({64, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunPlayingBenchmarks(argc, argv, "song_seconds", 0.5, 1.5, g_seconds);
}
