// The whole song round trip on a large song, beside midicsv reading the same
// file: File > Open (read, merge, analyse the set-up), the working copy, Save
// (the working copy read again, the remastered song built and written).
// Cold benchmarks run each round trip in a fresh child process (`--road`, or
// `--open` for the open alone) and midicsv after it; the counters give both
// median times, their ratio (above 1: we are faster), page faults and peak
// memory. Warm benchmarks repeat it in this process. The song: 17 tracks,
// about 1,000,000 events in 3.2 MB; cold only, one as dense in controllers.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSong.h"
#include "engine/MidiFileOut.h"
#include "engine/Remaster.h"

namespace {

using bench::Bytes;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void PutVarLen(Bytes& out, std::uint32_t v) {
  engine::WriteVarLen(out, v);
}

void AddTrack(Bytes& song, const Bytes& body) {
  song.insert(song.end(), {'M', 'T', 'r', 'k'});
  bench::Put32(song, static_cast<std::uint32_t>(body.size()));
  song.insert(song.end(), body.begin(), body.end());
}

// The large song of the round-trip benchmark.
Bytes BuildRoadSong() {
  constexpr int kChannels = 16;
  constexpr int kPerChannel = 62'500;
  constexpr int kTempoChanges = 200;
  constexpr std::uint16_t kDivision = 480;
  Bytes song{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kChannels + 1, kDivision >> 8, kDivision & 0xFF};

  // Each channel track advances about 8 ticks an event: the song is about
  // 500,000 ticks long, the tempo changes spread over it.
  Bytes tempo{0x00, 0xFF, 0x58, 0x04, 3, 2, 24, 8, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
  const std::uint32_t step = 500'000 / kTempoChanges;
  for (int i = 1; i <= kTempoChanges; ++i) {
    const std::uint32_t t = 400'000 + static_cast<std::uint32_t>(i % 7) * 25'000;
    PutVarLen(tempo, step);
    tempo.insert(tempo.end(), {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(t >> 16),
                               static_cast<std::uint8_t>(t >> 8), static_cast<std::uint8_t>(t)});
  }
  tempo.insert(tempo.end(), {0x00, 0xFF, 0x2F, 0x00});
  AddTrack(song, tempo);

  for (int c = 0; c < kChannels; ++c) {
    const auto ch = static_cast<std::uint8_t>(c);
    Bytes body;
    // The channel's set-up on tick 0: bank, program, volume, pan, reverb,
    // chorus, expression.
    body.insert(body.end(), {0x00, static_cast<std::uint8_t>(0xB0 | ch), 0, 0, 0x00, 32, 0});
    body.insert(body.end(), {0x00, static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(c * 5)});
    body.insert(body.end(), {0x00, static_cast<std::uint8_t>(0xB0 | ch), 7, 100, 0x00, 10, 64, 0x00, 91, 40,
                             0x00, 93, 0, 0x00, 11, 127});
    int written = 9;
    std::uint8_t running = static_cast<std::uint8_t>(0xB0 | ch);
    const auto status = [&](std::uint8_t s) {
      if (s != running) body.push_back(s);
      running = s;
    };
    for (int i = 0; written < kPerChannel; ++i) {
      const auto key = static_cast<std::uint8_t>(36 + (i * 7 + c * 3) % 60);
      switch (i % 16) {
        case 14:  // a controller
          body.push_back(0x04);
          status(static_cast<std::uint8_t>(0xB0 | ch));
          body.insert(body.end(),
                      {static_cast<std::uint8_t>(i % 3 == 0 ? 1 : 11), static_cast<std::uint8_t>(i % 128)});
          break;
        case 15:  // a pitch bend, now and then a pressure, program, text or System Exclusive
          body.push_back(0x00);
          if (i % 1024 == 15) {
            body.insert(body.end(), {0xF0, 0x05, 0x43, 0x10, 0x4C, static_cast<std::uint8_t>(i % 100), 0xF7});
            running = 0;
          } else if (i % 512 == 31) {
            body.insert(body.end(), {0xFF, 0x01, 0x04, 'f', 'i', 'l', 'l'});
            running = 0;
          } else if (i % 256 == 47) {
            status(static_cast<std::uint8_t>(0xC0 | ch));
            body.push_back(static_cast<std::uint8_t>(i % 128));
          } else if (i % 64 == 63) {
            status(static_cast<std::uint8_t>(0xD0 | ch));
            body.push_back(static_cast<std::uint8_t>(i % 128));
          } else {
            status(static_cast<std::uint8_t>(0xE0 | ch));
            body.insert(body.end(), {0, static_cast<std::uint8_t>(i % 128)});
          }
          break;
        default:  // notes: on, then off as a note-on of velocity 0
          body.push_back(i % 2 == 0 ? 0x10 : 0x00);
          status(static_cast<std::uint8_t>(0x90 | ch));
          body.insert(body.end(), {key, static_cast<std::uint8_t>(i % 2 == 0 ? 100 : 0)});
          break;
      }
      ++written;
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    AddTrack(song, body);
  }
  return song;
}

// A song as dense in controllers and bends as in notes: in every nine
// events of a channel four notes (two on, two off), three pitch bends, a
// modulation and an expression; about 1,000,000 events (111,000 of each
// controller, 333,000 bends, 444,000 notes).
Bytes BuildControllerSong() {
  constexpr int kChannels = 16;
  constexpr int kPerChannel = 62'500;
  constexpr std::uint16_t kDivision = 480;
  Bytes song{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kChannels + 1, kDivision >> 8, kDivision & 0xFF};
  AddTrack(song, {0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF,
                  0x2F, 0x00});
  for (int c = 0; c < kChannels; ++c) {
    const auto ch = static_cast<std::uint8_t>(c);
    Bytes body;
    body.insert(body.end(), {0x00, static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(c * 5)});
    std::uint8_t running = 0;
    const auto status = [&](std::uint8_t s) {
      if (s != running) body.push_back(s);
      running = s;
    };
    for (int i = 1; i < kPerChannel; ++i) {
      const auto v = static_cast<std::uint8_t>((i * 5 + c) % 128);
      switch (i % 9) {
        case 0:
        case 2:
        case 4:
        case 6: {  // notes: on, then off as a note-on of velocity 0
          const auto key = static_cast<std::uint8_t>(36 + (i / 9 * 7 + c * 3 + (i % 9) / 4) % 60);
          body.push_back(i % 9 < 4 ? 0x00 : 0x08);
          status(static_cast<std::uint8_t>(0x90 | ch));
          body.insert(body.end(), {key, static_cast<std::uint8_t>(i % 9 < 4 ? 100 : 0)});
          break;
        }
        case 7:
          body.push_back(0x02);
          status(static_cast<std::uint8_t>(0xB0 | ch));
          body.insert(body.end(), {1, v});
          break;
        case 8:
          body.push_back(0x00);
          status(static_cast<std::uint8_t>(0xB0 | ch));
          body.insert(body.end(), {11, v});
          break;
        default:  // 1, 3, 5: bends
          body.push_back(0x01);
          status(static_cast<std::uint8_t>(0xE0 | ch));
          body.insert(body.end(), {v, static_cast<std::uint8_t>(64 + (i % 9) - 3)});
          break;
      }
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    AddTrack(song, body);
  }
  return song;
}

void WriteFile(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void OpenSong(const fs::path& file) {
  engine::Inizializza_Valori_Parti(engine::kMarkAbsent);
  bench::MustRead(engine::OpenMidifile(file, true));
  engine::NewMidiContainer();
  engine::Keep_event = true;
  engine::CutEventOn = false;
  bench::MustRead(engine::ClearMidifile());
  engine::Controllo_Parametri_mancanti();
}

void WriteCurrent(const fs::path& file, bool workingCopy) {
  using Durability = engine::TMIDI_Out_File::Durability;
  engine::TMIDI_Out_File(file, workingCopy ? Durability::Scratch : Durability::Kept)
      .save(*engine::MIDI_Container, engine::Midi_Res, engine::MIDI_MT_HEADER_LE.tim_num,
            engine::MIDI_MT_HEADER_LE.tim_den);
}

// The whole round trip as the program runs it: open, working copy, save.
void Road(const fs::path& song, const fs::path& workingCopy, const fs::path& saved) {
  OpenSong(song);
  engine::Salva_header();
  WriteCurrent(workingCopy, true);
  engine::CloseMidifile();

  bench::MustRead(engine::OpenMidifile(workingCopy, false));
  engine::NewMidiContainer();
  engine::save_midifile_con_header_statico();
  WriteCurrent(saved, false);
  engine::CloseMidifile();
}

fs::path Self() {
  return fs::read_symlink("/proc/self/exe");
}

// What a child took: its wall time in milliseconds (negative when it could
// not run) and its minor page faults.
struct ChildRun {
  double ms = -1;
  double faults = 0;
};

// Runs `args` as a child. The child is spawned without a copy of this
// process's page tables: after a fork every page of this (large) process
// would be shared copy-on-write, and the round trip's next writes into its own
// memory would pay for copying them.
ChildRun RunChild(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return {};
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
          static_cast<double>(usage.ru_minflt)};
}

// The peak resident memory (VmHWM) of `args` run as a child, in MiB; 0 when
// it cannot be measured. A child's ru_maxrss would count the pages of this
// large process that the fork handed it, so the child is stopped as it exits
// and its own high-water mark read from /proc.
double PeakOfChild(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return 0;
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(127);
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  double peak = 0;
  int status = 0;
  // Stopped after the exec: ask to stop again at its exit.
  if (::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
      if ((status >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string word;
        while (in >> word)
          if (word == "VmHWM:" && in >> peak) peak /= 1024.0;
        ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        continue;
      }
      const int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
      ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
  }
  while (!WIFEXITED(status) && !WIFSIGNALED(status) && ::waitpid(pid, &status, 0) == pid) {
  }
  return peak;
}

bool MidicsvPresent() {
  return std::system("command -v midicsv >/dev/null 2>&1") == 0;
}

long MinorFaults() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A folder of its own for the songs of a round trip, removed with it.
struct Files {
  static inline int made = 0;
  fs::path folder =
      fs::temp_directory_path() / ("bench_road_" + std::to_string(::getpid()) + "_" + std::to_string(made++));
  fs::path song = folder / "song.mid";
  fs::path workingCopy = folder / "temp.mid";
  fs::path saved = folder / "saved.mid";
  Files() { fs::create_directories(folder); }
  ~Files() { fs::remove_all(folder); }
};

fs::path Largest(const std::vector<fs::path>& songs) {
  return *std::max_element(songs.begin(), songs.end(), [](const fs::path& a, const fs::path& b) {
    return fs::file_size(a) < fs::file_size(b);
  });
}

// The peak memory of ours (`childMode`) and of midicsv on the largest of
// `songs`, each in a fresh process.
void PeakCounters(benchmark::State& state, const std::vector<fs::path>& songs, const std::string& childMode,
                  bool midicsv) {
  const fs::path largest = Largest(songs);
  state.counters["ours_peak_MiB"] = PeakOfChild({Self().string(), childMode, largest.string()});
  if (midicsv) state.counters["midicsv_peak_MiB"] = PeakOfChild({"midicsv", largest.string(), "/dev/null"});
}

// Cold: each iteration runs ours (`childMode` on each of `songs`, a fresh
// child each) and then midicsv on the same songs, a child each; counters
// for both. A child starts as the program does: with no working copy (the
// program deletes it when it closes). It saves over a song as large as the
// one it saves, as a user does who saves a song under its own name.
void ColdSideBySide(benchmark::State& state, const std::vector<fs::path>& songs,
                    const std::string& childMode) {
  const bool midicsv = MidicsvPresent();
  const Files files;
  std::vector<double> oursMs, oursFaults, theirsMs, theirsFaults;
  for (auto _ : state) {
    double ms = 0, faults = 0;
    for (const fs::path& song : songs) {
      fs::copy_file(song, files.saved, fs::copy_options::overwrite_existing);
      const ChildRun run = RunChild({Self().string(), childMode, song.string(), "1", files.saved.string()});
      if (run.ms < 0) {
        state.SkipWithError("the road failed in a child");
        return;
      }
      ms += run.ms;
      faults += run.faults;
    }
    state.SetIterationTime(ms / 1000.0);
    oursMs.push_back(ms);
    oursFaults.push_back(faults);
    if (std::getenv("LB_BENCH_TRACE")) std::fprintf(stderr, "cold %.2f ms, %.0f faults\n", ms, faults);
    if (midicsv) {
      double theirs = 0, theirFaults = 0;
      for (const fs::path& song : songs) {
        const ChildRun run = RunChild({"midicsv", song.string(), "/dev/null"});
        theirs += run.ms;
        theirFaults += run.faults;
      }
      theirsMs.push_back(theirs);
      theirsFaults.push_back(theirFaults);
    }
  }
  state.counters["ours_ms"] = Median(oursMs);
  state.counters["ours_faults"] = Median(oursFaults);
  if (midicsv) {
    state.counters["midicsv_ms"] = Median(theirsMs);
    state.counters["midicsv_faults"] = Median(theirsFaults);
    state.counters["x_midicsv"] = Median(theirsMs) / Median(oursMs);
  } else {
    state.SetLabel("midicsv not installed: ours only");
  }
  PeakCounters(state, songs, childMode, midicsv);
}

// Warm: times `ours` and midicsv on `songs` once per iteration, ours in this
// process; counters for both.
template <typename Ours>
void WarmSideBySide(benchmark::State& state, const std::vector<fs::path>& songs, const std::string& childMode,
                    Ours ours) {
  const bool midicsv = MidicsvPresent();
  std::vector<double> oursMs, oursFaults, theirsMs;
  for (auto _ : state) {
    const long faults = MinorFaults();
    const auto start = Clock::now();
    for (const fs::path& song : songs) ours(song);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.SetIterationTime(ms / 1000.0);
    oursMs.push_back(ms);
    oursFaults.push_back(static_cast<double>(MinorFaults() - faults));
    if (std::getenv("LB_BENCH_TRACE")) std::fprintf(stderr, "warm %.2f ms\n", ms);
    if (midicsv) {
      double total = 0;
      for (const fs::path& song : songs) total += RunChild({"midicsv", song.string(), "/dev/null"}).ms;
      theirsMs.push_back(total);
    }
  }
  state.counters["ours_ms"] = Median(oursMs);
  state.counters["ours_faults"] = Median(oursFaults);
  if (midicsv) {
    state.counters["midicsv_ms"] = Median(theirsMs);
    state.counters["x_midicsv"] = Median(theirsMs) / Median(oursMs);
  } else {
    state.SetLabel("midicsv not installed: ours only");
  }
  PeakCounters(state, songs, childMode, midicsv);
}

// The large song, written once for all the benchmarks of a run.
const Files& RoadFiles() {
  static const Files files;
  static const bool written = (WriteFile(files.song, BuildRoadSong()), true);
  static_cast<void>(written);
  return files;
}

void BM_SongRoadCold(benchmark::State& state) {
  ColdSideBySide(state, {RoadFiles().song}, "--road");
  state.counters["MB"] = static_cast<double>(fs::file_size(RoadFiles().song)) / 1e6;
}
BENCHMARK(BM_SongRoadCold)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

void BM_OpenAndAnalyseCold(benchmark::State& state) {
  ColdSideBySide(state, {RoadFiles().song}, "--open");
}
BENCHMARK(BM_OpenAndAnalyseCold)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

// The song dense in controllers and bends, written once for all the
// benchmarks of a run.
const Files& ControllerFiles() {
  static const Files files;
  static const bool written = (WriteFile(files.song, BuildControllerSong()), true);
  static_cast<void>(written);
  return files;
}

void BM_ControllerSongRoadCold(benchmark::State& state) {
  ColdSideBySide(state, {ControllerFiles().song}, "--road");
  state.counters["MB"] = static_cast<double>(fs::file_size(ControllerFiles().song)) / 1e6;
}
BENCHMARK(BM_ControllerSongRoadCold)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

void BM_ControllerSongOpenAndAnalyseCold(benchmark::State& state) {
  ColdSideBySide(state, {ControllerFiles().song}, "--open");
}
BENCHMARK(BM_ControllerSongOpenAndAnalyseCold)
    ->UseManualTime()
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond);

void BM_SongRoadWarm(benchmark::State& state) {
  const Files& files = RoadFiles();
  WarmSideBySide(state, {files.song}, "--road",
                 [&](const fs::path& s) { Road(s, files.workingCopy, files.saved); });
}
BENCHMARK(BM_SongRoadWarm)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_OpenAndAnalyseWarm(benchmark::State& state) {
  WarmSideBySide(state, {RoadFiles().song}, "--open", [](const fs::path& s) {
    OpenSong(s);
    engine::CloseMidifile();
  });
}
BENCHMARK(BM_OpenAndAnalyseWarm)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// The songs of Debian's openttd-openmsx package.
std::vector<fs::path> CollectionSongs() {
  std::vector<fs::path> songs;
  const fs::path folder = "/usr/share/games/openttd/baseset/openmsx";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".mid") songs.push_back(entry.path());
  std::sort(songs.begin(), songs.end());
  return songs;
}

void BM_CollectionRoadCold(benchmark::State& state) {
  const std::vector<fs::path> songs = CollectionSongs();
  if (songs.empty()) {
    state.SkipWithError("openttd-openmsx is not installed");
    return;
  }
  ColdSideBySide(state, songs, "--road");
  state.counters["songs"] = static_cast<double>(songs.size());
}
BENCHMARK(BM_CollectionRoadCold)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_CollectionRoadWarm(benchmark::State& state) {
  const std::vector<fs::path> songs = CollectionSongs();
  if (songs.empty()) {
    state.SkipWithError("openttd-openmsx is not installed");
    return;
  }
  const Files files;
  WarmSideBySide(state, songs, "--road", [&](const fs::path& s) { Road(s, files.workingCopy, files.saved); });
  state.counters["songs"] = static_cast<double>(songs.size());
}
BENCHMARK(BM_CollectionRoadWarm)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

// `bench_road --road <song>` and `--open <song>` run one round trip or one open and
// exit: the cold benchmarks time them in a process of their own. A count
// after the song repeats it, for a profiler; a file after the count is where
// the round trip saves the song (by default a folder of its own, as the working
// copy). `--song <file>` writes the large song to profile it with,
// `--controller-song <file>` the song dense in controllers.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--song") == 0) {
    WriteFile(argv[2], BuildRoadSong());
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--controller-song") == 0) {
    WriteFile(argv[2], BuildControllerSong());
    return 0;
  }
  if (argc >= 3 && argc <= 5 &&
      (std::strcmp(argv[1], "--road") == 0 || std::strcmp(argv[1], "--open") == 0)) {
    const Files files;
    const int times = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 1;
    const fs::path saved = argc == 5 ? fs::path(argv[4]) : files.saved;
    for (int i = 0; i < times; ++i) {
      if (std::strcmp(argv[1], "--road") == 0)
        Road(argv[2], files.workingCopy, saved);
      else
        OpenSong(argv[2]);
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
