// The song's meter and tempo map through open, working copy, take merge, cut
// pass and save: every time signature and every tempo stays at its tick, the
// song's time before its first tempo keeps the default tempo, and a saved song
// opened and saved again gives the same bytes. Checked with midicsv (the
// events as listed) and mido (tests/tools/mido_meter.py: the map a player
// hears), on small songs of every kind of meter change and on real songs.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Take.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongWriting.h"
#include "tests/midi/MeterMap.h"

namespace engine {
namespace {

using namespace engine::testing;
namespace fs = std::filesystem;

// A time signature or a tempo as midicsv lists it: tick, then the numerator
// and denominator code, or the microseconds per quarter.
using Entry = std::tuple<long, long, long>;
struct Listed {
  std::vector<Entry> signatures, tempos;
};

// The time signatures and tempos of a song file in merge order (by tick, then
// track, then order in the track), as midicsv lists them.
Listed ListedMap(const fs::path& file) {
  struct Line {
    long tick, track, order;
    bool signature;
    Entry entry;
  };
  std::vector<Line> lines;
  std::istringstream csv(testsupport::MidiToCsv(file));
  std::string line;
  for (long order = 0; std::getline(csv, line); ++order) {
    std::istringstream fields(line);
    std::string track, tick, type, a, b;
    std::getline(fields, track, ',');
    std::getline(fields, tick, ',');
    std::getline(fields, type, ',');
    std::getline(fields, a, ',');
    std::getline(fields, b, ',');
    const bool signature = type == " Time_signature";
    if (!signature && type != " Tempo") continue;
    const long t = std::stol(tick);
    lines.push_back({t, std::stol(track), order, signature, {t, std::stol(a), signature ? std::stol(b) : 0}});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& x, const Line& y) {
    return std::tie(x.tick, x.track) < std::tie(y.tick, y.track);
  });
  Listed out;
  for (const Line& l : lines) (l.signature ? out.signatures : out.tempos).push_back(l.entry);
  return out;
}

// What a save keeps of a song's list: the same list, with the song's start
// (4/4, 500000 microseconds a quarter) said at tick 0 where the song says
// nothing there.
std::vector<Entry> Kept(std::vector<Entry> list, Entry start) {
  if (list.empty() || std::get<0>(list.front()) != 0) list.insert(list.begin(), start);
  return list;
}

void ExpectSameMap(const fs::path& original, const fs::path& written) {
  const Listed want = ListedMap(original), got = ListedMap(written);
  EXPECT_EQ(got.signatures, Kept(want.signatures, {0, 4, 2})) << written.filename();
  EXPECT_EQ(got.tempos, Kept(want.tempos, {0, 500000, 0})) << written.filename();
  std::string out;
  EXPECT_EQ(testsupport::RunPythonTool("mido_meter.py", {original.string(), written.string()}, &out), 0)
      << out;
}

// A song for csvmidi: its meter and tempos in the first track (or, with
// `spread`, every other one in the second track, as some files have them),
// notes on part 1 on every beat and on part 2 on every bar line.
struct MeterSong {
  std::string name;
  int division = 96;
  std::vector<metermap::Signature> meter;
  std::vector<std::pair<long, long>> tempos;  // tick, microseconds per quarter
  bool spread = false;

  std::string Csv() const {
    // Lines by tick, each track's in the order they are made at one tick.
    using Lines = std::vector<std::pair<long, std::string>>;
    Lines first, second, bars;
    long end = 0;
    for (std::size_t i = 0; i < meter.size(); ++i) {
      const auto& s = meter[i];
      const long t = static_cast<long>(s.tick);
      (spread && i % 2 == 1 ? second : first)
          .emplace_back(t, std::to_string(t) + ", Time_signature, " + std::to_string(s.num) + ", " +
                               std::to_string(s.denCode) + ", 24, 8");
      end = std::max(end, t);
    }
    for (std::size_t i = 0; i < tempos.size(); ++i) {
      const auto [t, us] = tempos[i];
      (spread && i % 2 == 0 ? second : first)
          .emplace_back(t, std::to_string(t) + ", Tempo, " + std::to_string(us));
      end = std::max(end, t);
    }
    end += 8L * division;
    const metermap::Meter m(division, meter);
    for (long t = 0; t < end; ++t) {
      const metermap::BarBeatTick p = m.At(t);
      if (p.tick != 0) continue;
      second.emplace_back(t, std::to_string(t) + ", Note_on_c, 0, 60, 100");
      second.emplace_back(t + 1, std::to_string(t + 1) + ", Note_off_c, 0, 60, 0");
      if (p.beat != 0) continue;
      bars.emplace_back(t, std::to_string(t) + ", Note_on_c, 1, 72, 90");
      bars.emplace_back(t + 1, std::to_string(t + 1) + ", Note_off_c, 1, 72, 0");
    }
    const auto text = [](Lines lines) {
      std::stable_sort(lines.begin(), lines.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::string out;
      for (const auto& l : lines) out += l.second + "\n";
      return out;
    };
    return SongCsv({text(first), text(second), text(bars)}, division);
  }
};

std::vector<MeterSong> Songs() {
  std::vector<MeterSong> songs = {
      // 4/4, a bar of 2/4, 4/4 again, with tempo changes, the first after tick 0.
      {"a 2/4 bar",
       96,
       {{0, 4, 2}, {18432 / 5, 2, 2}, {18432 / 5 + 192, 4, 2}},
       {{960, 400000}, {4000, 600000}}},
      {"first tempo at bar 3", 480, {{0, 3, 2}}, {{2880, 300000}}},
      {"first tempo at bar 3, no time signature", 480, {}, {{3840, 750000}, {5760, 500000}}},
      {"first time signature at bar 2", 120, {{480, 6, 3}, {1200, 5, 3}}, {{0, 500000}}},
      {"meter changes inside bars", 192, {{0, 2, 1}, {1000, 7, 4}, {1333, 3, 2}, {2222, 12, 3}}, {}},
      {"two at one tick", 96, {{0, 4, 2}, {0, 3, 2}, {576, 6, 3}, {576, 2, 2}}, {{0, 500000}, {0, 450000}}},
      {"in two tracks",
       24,
       {{0, 5, 3}, {60, 3, 2}, {132, 7, 4}, {174, 4, 2}},
       {{0, 600000}, {60, 300000}},
       true},
      {"division 15360", 15360, {{0, 6, 3}, {46080, 2, 2}, {76800, 4, 2}}, {{15360, 500001}}},
  };
  std::mt19937 rng(7);
  for (int n = 0; n < 10; ++n) {
    const int division = std::vector<int>{24, 96, 120, 384, 960, 15360}[rng() % 6];
    MeterSong s;
    s.name = "generated " + std::to_string(n);
    s.division = division;
    s.meter = metermap::RandomMeter(rng, division, 2 + n % 5, 24);
    const long last = s.meter.empty() ? 0 : static_cast<long>(s.meter.back().tick);
    for (int t = static_cast<int>(rng() % 4); t > 0; --t)
      s.tempos.emplace_back(rng() % 3 == 0 ? 0 : static_cast<long>(rng() % (last + 1)),
                            200000 + static_cast<long>(rng() % 800000));
    std::stable_sort(s.tempos.begin(), s.tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    s.spread = n % 3 == 0;
    songs.push_back(std::move(s));
  }
  return songs;
}

class SongMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalVar();
    Inizializzazione_variabili_globali();
  }
  void TearDown() override { CloseMidifile(); }

  // Open, then save; the working copy and the saved song are left as `stem`
  // with "-copy.mid" and ".mid".
  fs::path OpenAndSave(const fs::path& song, const std::string& stem) {
    const fs::path copy = dir / (stem + "-copy.mid"), saved = dir / (stem + ".mid");
    EXPECT_TRUE(OpenToWorkingCopy(song, copy));
    EXPECT_TRUE(Remaster(copy, saved));
    return saved;
  }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

TEST_F(SongMeterTest, EveryTimeSignatureAndTempoStaysAtItsTickThroughOpenAndSaves) {
  for (const MeterSong& song : Songs()) {
    SCOPED_TRACE(song.name);
    const fs::path original = dir / "original.mid";
    testsupport::CsvToMidi(song.Csv(), original);
    const fs::path first = OpenAndSave(original, "first");
    ExpectSameMap(original, dir / "first-copy.mid");
    ExpectSameMap(original, first);
    const fs::path second = OpenAndSave(first, "second");
    ExpectSameMap(original, second);
    EXPECT_EQ(testsupport::ReadBytes(second), testsupport::ReadBytes(first));
    EXPECT_EQ(testsupport::ReadBytes(dir / "second-copy.mid"),
              testsupport::ReadBytes(dir / "first-copy.mid"));
  }
}

// A take merge and a cut pass rewrite the working copy: its meter and tempo
// map stay.
TEST_F(SongMeterTest, TakeMergeAndCutPassKeepTheMap) {
  for (const MeterSong& song : Songs()) {
    SCOPED_TRACE(song.name);
    const fs::path original = dir / "original.mid", copy = dir / "temp.mid";
    testsupport::CsvToMidi(song.Csv(), original);
    ASSERT_TRUE(OpenToWorkingCopy(original, copy));

    Add_Element(song.division, TEventData::Make(0xB0, 7, 80));
    ASSERT_TRUE(OpenMidifile(copy, false));
    NewMidiContainer();
    MergeMidifile();
    WriteCurrentContainer(copy);
    CloseMidifile();
    ClearTake();
    ExpectSameMap(original, copy);

    Cut_event_flag[1] = true;
    Cut_filter[1].Volume = true;
    ASSERT_TRUE(OpenMidifile(copy, false));
    NewMidiContainer();
    Keep_event = false;
    CutEventOn = true;
    static_cast<void>(ClearMidifile());
    CutEventOn = false;
    WriteCurrentContainer(copy);
    CloseMidifile();
    Cut_event_flag[1] = false;
    ExpectSameMap(original, copy);
    EXPECT_EQ(testsupport::MidiToCsv(copy).find("Control_c, 0, 7, 80"), std::string::npos);  // the cut ran
  }
}

// The system's songs: open, save, open, save gives the same bytes twice, and
// every saved song keeps the original's time signatures and tempos.
TEST_F(SongMeterTest, RealSongsKeepTheirMapAndSaveToAFixedPoint) {
  const std::vector<fs::path> songs = testsupport::SampleSongs();
  if (songs.empty()) GTEST_SKIP() << "no sample songs installed";
  for (const fs::path& song : songs) {
    SCOPED_TRACE(song.filename().string());
    const fs::path first = OpenAndSave(song, "first");
    const fs::path second = OpenAndSave(first, "second");
    ExpectSameMap(song, first);
    ExpectSameMap(song, second);
    EXPECT_EQ(testsupport::ReadBytes(second), testsupport::ReadBytes(first));
  }
}

}  // namespace
}  // namespace engine
