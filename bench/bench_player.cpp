// Timing of playback on the recording backend, which stamps every message as
// it is sent. BM_PlaybackTiming plays a synthetic song on the system timer and
// reports, in ms, how late messages went out against their ideal time
// (median, 99th percentile, maximum; the 4 ms grid included), how many went
// out early (must be 0), and the player thread's CPU share. BM_TimerJitter
// runs the 4 ms timer alone. --player_seconds=S sets the playing time
// (default 5; 0.5 on a short run).

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMain.h"
#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/Player.h"
#include "platform/Timer.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/engine/ProgramStart.h"

namespace {

// Turns clock stamps into counters in two ways. BM_PlaybackTiming builds a song as file bytes in
// memory together with a table of the ticks at which its messages are due, lets the player send it
// to the recorder, then pairs what was recorded with the table. BM_TimerJitter leaves the player
// out: Stamp, called by the timer, fills a JitterLog that is reduced once the timer is killed.
// main settles g_seconds before either runs, and both size their work from it.
double g_seconds = 5.0;

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kPPQN = 960;
constexpr std::int64_t kTempoUs = 500000;  // per quarter
constexpr int kParts = 4;
// At 960 ticks to 500000 µs a tick is about 0.521 ms, so 23 ticks are 11.98 ms. That is not a
// whole number of 4 ms timer periods, so the notes slowly shift against the timer's grid.
constexpr int kStep = 23;  // ticks between the notes of a part (about 12 ms)

void Append(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
  out.insert(out.end(), bytes);
}

// Takes seven bits at a time from the low end and puts each group in front, with the high bit set
// on all but the last byte: 200 becomes 0x81 0x48.
void AppendVlq(Bytes& out, std::uint32_t v) {
  Bytes b{static_cast<std::uint8_t>(v & 0x7F)};
  while (v >>= 7) b.insert(b.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
  out.insert(out.end(), b.begin(), b.end());
}

void AppendChunk(Bytes& file, const Bytes& body) {
  Append(file, {'M', 'T', 'r', 'k'});
  const auto n = static_cast<std::uint32_t>(body.size());
  Append(file, {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  file.insert(file.end(), body.begin(), body.end());
}

struct Expected {
  // Per status byte and note: the ticks of its occurrences, in song order.
  std::map<std::pair<int, int>, std::deque<std::int64_t>> ticks;
};

// The song, `ticks` long, and the tick of every message it plays.
Bytes SyntheticSong(std::int64_t ticks, Expected& expected) {
  Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kParts + 1, kPPQN >> 8, kPPQN & 0xFF};
  Bytes tempo;
  Append(tempo, {0, 0xFF, 0x51, 3, kTempoUs >> 16, (kTempoUs >> 8) & 0xFF, kTempoUs & 0xFF});
  Append(tempo, {0, 0xFF, 0x58, 4, 4, 2, 24, 8, 0, 0xFF, 0x2F, 0});
  AppendChunk(file, tempo);
  for (int part = 0; part < kParts; ++part) {
    Bytes body;
    std::int64_t last = 0;
    int n = 0;
    for (std::int64_t t = part * 5; t + kStep < ticks; t += kStep, ++n) {
      const auto on = static_cast<std::uint8_t>(0x90 | part);
      const auto off = static_cast<std::uint8_t>(0x80 | part);
      // Notes stay within 36 to 95. The same one returns after 12 steps (12 * 5 = 60), that is 276
      // ticks or 143.75 ms, long after its release at 11 ticks.
      const auto note = static_cast<std::uint8_t>(36 + (n * 5 + part * 3) % 60);
      AppendVlq(body, static_cast<std::uint32_t>(t - last));
      Append(body, {on, note, 100});
      AppendVlq(body, kStep / 2);
      Append(body, {off, note, 0});
      last = t + kStep / 2;
      expected.ticks[{on, note}].push_back(t);
      expected.ticks[{off, note}].push_back(t + kStep / 2);
    }
    Append(body, {0, 0xFF, 0x2F, 0});
    AppendChunk(file, body);
  }
  return file;
}

// Nearest rank, on a copy so the caller's order is kept: for five values p = 0.5 gives ceil(2.5) -
// 1 = 2, the middle one, and p = 1 the largest. p must be above 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_PlaybackTiming(benchmark::State& state) {
  engine::ResetGlobalVar();
  engine::Inizializza_Valori_Parti(0);
  const auto songTicks = static_cast<std::int64_t>(g_seconds * 1e6 * kPPQN / kTempoUs);
  for (auto _ : state) {
    platform::RecordingMidiOut rec{{"bench"}};
    Expected expected;
    midi::TMidiData song;
    song.OpenFromMemory(SyntheticSong(songTicks, expected));
    midi::TTrackOutputs outputs;
    outputs.SetMidiData(&song);
    outputs.SetActive(true);
    midi::TMidiPlayer player;
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    player.OnStop = [&](bool) {
      std::lock_guard lock(m);
      ended = true;
      cv.notify_all();
    };
    player.SetTrackOutputs(&outputs);
    // Anything recorded while the outputs were opened is not part of the song and must not be
    // paired with it.
    rec.clear();

    // The player takes its start from the clock a little after this.
    const auto start = Clock::now();
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = Clock::now();
    player.SetPlay(true);
    {
      std::unique_lock lock(m);
      // ended is set under the same lock and tested before waiting, so a stop that came first is
      // not missed. For a 5 s song the wait gives up after 15 s, and the run is then marked as
      // failed below.
      cv.wait_for(lock, std::chrono::duration<double>(g_seconds * 2 + 5), [&] { return ended; });
    }
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    player.Stop();

    std::vector<double> late;
    int early = 0, unmatched = 0;
    for (const auto& s : rec.sent()) {
      if (s.bytes.size() != 3) continue;
      auto it = expected.ticks.find({s.bytes[0], s.bytes[1]});
      if (it == expected.ticks.end() || it->second.empty()) {
        ++unmatched;
        continue;
      }
      // Occurrences are taken strictly in order, so the pairing rests on none being lost: after a
      // gap the next one would be held against a tick 276 too early and look 143.75 ms late.
      const std::int64_t tick = it->second.front();
      it->second.pop_front();
      // Tick 23 is due about 11979167 ns after the start. As start is read before the player reads
      // its own, the gap between the two counts as lateness.
      const double idealNs = static_cast<double>(tick) * kTempoUs * 1000.0 / kPPQN;
      const double sentNs = std::chrono::duration<double, std::nano>(s.time - start).count();
      const double l = (sentNs - idealNs) / 1e6;
      if (l < 0) ++early;
      late.push_back(l);
    }
    state.SetIterationTime(wall);
    state.counters["messages"] = static_cast<double>(late.size());
    state.counters["unmatched"] = unmatched;
    state.counters["early"] = early;
    state.counters["late_p50_ms"] = Percentile(late, 0.5);
    state.counters["late_p99_ms"] = Percentile(late, 0.99);
    state.counters["late_max_ms"] = Percentile(late, 1.0);
    state.counters["player_cpu_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
    if (!ended) state.SkipWithError("the song did not end");
  }
  engine::Buffer_Eventi_MIDI().Reset();
}
BENCHMARK(BM_PlaybackTiming)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

struct JitterLog {
  std::vector<Clock::time_point> times;
  std::atomic<std::size_t> n{0};
};

void Stamp(platform::UINT, platform::UINT, platform::DWORD_PTR user, platform::DWORD_PTR,
           platform::DWORD_PTR) {
  auto& log = *reinterpret_cast<JitterLog*>(user);
  const std::size_t i = log.n.load(std::memory_order_relaxed);
  if (i < log.times.size()) {
    // The stamp is written before the new count is published, so a reader that sees n also sees
    // the n entries below it. Only this callback writes n, hence the relaxed load.
    log.times[i] = Clock::now();
    log.n.store(i + 1, std::memory_order_release);
  }
}

void BM_TimerJitter(benchmark::State& state) {
  constexpr auto kPeriod = std::chrono::milliseconds(4);
  for (auto _ : state) {
    JitterLog log;
    // Sized in advance so the callback never allocates: 5 s make 1250 periods, plus 16 spare.
    // Stamps beyond that are dropped.
    log.times.resize(static_cast<std::size_t>(g_seconds * 1000 / 4) + 16);
    const auto start = Clock::now();
    const platform::UINT id = platform::timeSetEvent(
        4, 0, &Stamp, reinterpret_cast<platform::DWORD_PTR>(&log), platform::TIME_PERIODIC);
    std::this_thread::sleep_for(std::chrono::duration<double>(g_seconds));
    platform::timeKillEvent(id);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());

    const std::size_t n = log.n.load(std::memory_order_acquire);
    std::vector<double> wake, periods;
    int skipped = 0;
    std::int64_t lastK = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto since = log.times[i] - start;
      const std::int64_t k = since / kPeriod;  // the deadline it woke for (or after)
      // A stamp at 8.3 ms gives k = 2 and a wake delay of 0.3 ms. If the next comes at 17.1 ms, k
      // is 4 and one deadline was skipped. The delay thus stays below 4 ms; a longer one shows as
      // a skip.
      wake.push_back(std::chrono::duration<double, std::milli>(since - k * kPeriod).count());
      skipped += static_cast<int>(std::max<std::int64_t>(k - lastK - 1, 0));
      lastK = k;
      if (i > 0)
        periods.push_back(std::chrono::duration<double, std::milli>(log.times[i] - log.times[i - 1]).count());
    }
    double sum = 0, sq = 0, worst = 0;
    for (const double p : periods) {
      sum += p;
      sq += p * p;
      worst = std::max(worst, std::abs(p - 4.0));
    }
    // With fewer than two stamps there are no periods, and the 1 avoids a division by zero.
    const double count = static_cast<double>(std::max<std::size_t>(periods.size(), 1));
    const double mean = sum / count;
    state.counters["callbacks"] = static_cast<double>(n);
    state.counters["skipped"] = skipped;
    state.counters["wake_p50_ms"] = Percentile(wake, 0.5);
    state.counters["wake_p99_ms"] = Percentile(wake, 0.99);
    state.counters["wake_max_ms"] = Percentile(wake, 1.0);
    state.counters["period_mean_ms"] = mean;
    // Rounding can take the variance a hair below zero when the periods are nearly equal, and sqrt
    // would then give NaN.
    state.counters["period_sd_ms"] = std::sqrt(std::max(sq / count - mean * mean, 0.0));
    state.counters["period_maxdev_ms"] = worst;
  }
}
BENCHMARK(BM_TimerJitter)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A --player_seconds below 0.1 is raised to 0.1.
  return bench::RunPlayingBenchmarks(argc, argv, "player_seconds", 0.1, 0.5, g_seconds);
}
