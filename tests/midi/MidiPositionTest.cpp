#include <gtest/gtest.h>

#include <random>

#include "midi/MidiPosition.h"
#include "tests/midi/MeterMap.h"
#include "tests/midi/SmfBuilder.h"

using namespace midi;
using smf::Track;

namespace {

struct Pos {
  std::int64_t bar, beat, tick, ms;
  friend bool operator==(const Pos&, const Pos&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Pos& p) {
    return o << p.bar << ":" << p.beat << ":" << p.tick << " " << p.ms << "ms";
  }
};

Pos At(const TMidiPosition& p) {
  return {p.Bar(), p.Beat(), p.Tick(), p.Time()};
}

std::unique_ptr<TMidiData> Song(int division, const Track& track0) {
  auto song = std::make_unique<TMidiData>();
  song->OpenFromMemory(smf::File(division, {track0}));
  return song;
}

// Counts the moves, as the player's iterator sees them.
class CountingPosition : public TMidiPosition {
 public:
  void SkipToPosition() override { ++skips; }
  int skips = 0;
};

}  // namespace

TEST(MidiPosition, WithoutASongTheDefaultsStandForTheWholeSong) {
  TMidiPosition p;
  p.SetPosition(720);
  EXPECT_EQ(At(p), (Pos{1, 0, 0, 2400}));
  EXPECT_EQ(p.Tempo(), 600);
  EXPECT_EQ(p.TicksPerBar(), 720);
  p.SetTime(3000);  // without a song only the time moves
  EXPECT_EQ(p.Time(), 3000);
  EXPECT_EQ(p.Position(), 720);
}

TEST(MidiPosition, TicksBarsAndTimesFollowTheTempoAndSignatureMap) {
  // 180 ticks per quarter, 4/4 from 0; 3/4 at tick 200 (inside bar 0, so it
  // starts bar 1); 120 per minute (500 ms) from tick 560.
  const auto song = Song(180, Track().TimeSig(0, 4, 2).TimeSig(200, 3, 2).Tempo(360, 500000).End(1000));
  TMidiPosition p;
  p.SetMidiData(song.get());
  struct Case {
    std::int64_t tick;
    Pos expected;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0}},       {199, {0, 1, 19, 663}},
      {200, {1, 0, 0, 666}},    // an event at the target tick is taken
      {740, {2, 0, 0, 2366}},   // 200 + 540: one 3/4 bar later; 560*600/180 + 180*500/180
      {560, {1, 2, 0, 1866}},   // backwards: the walk starts again
      {1280, {3, 0, 0, 3866}},  // 1866 + 720 * 500 / 180
  };
  for (const auto& c : cases) {
    p.SetPosition(c.tick);
    EXPECT_EQ(At(p), c.expected) << "tick " << c.tick;
    EXPECT_EQ(p.Position(), c.tick);
  }
  EXPECT_EQ(p.BeatsPerBar(), 3);
  EXPECT_EQ(p.Tempo(), 500);

  p.SetBarPosition(2, 1, 10);
  EXPECT_EQ(p.Position(), 740 + 180 + 10);
  p.SetBarPosition(0, 0, 0);  // from a later position: back to the start
  EXPECT_EQ(At(p), (Pos{0, 0, 0, 0}));
  EXPECT_EQ(p.BeatsPerBar(), 4);
  EXPECT_EQ(p.Tempo(), 600);

  p.SetTime(2366);
  EXPECT_EQ(p.Position(), 740);
  p.SetTime(1867);  // backwards, across the tempo change
  EXPECT_EQ(At(p), (Pos{1, 2, 0, 1867}));
}

TEST(MidiPosition, TempoIsWholeMillisecondsAndBpmFollowsTheBeat) {
  for (std::uint32_t us : {500000u, 500001u, 500999u}) {
    const auto song = Song(96, Track().Tempo(0, us).End(960));
    TMidiPosition p;
    p.SetMidiData(song.get());
    p.SetPosition(96);
    EXPECT_EQ(p.Time(), 500) << us;
    EXPECT_EQ(p.Tempo(), 500) << us;
  }
  EXPECT_EQ(GetBPM(500, 2), 120);
  EXPECT_EQ(GetBPM(500, 3), 240);
  EXPECT_EQ(GetBPM(500, 1), 60);
  EXPECT_EQ(GetBPM(0, 2), 0);
}

TEST(MidiPosition, EventsThatWouldBreakTheArithmeticArePassedOver) {
  struct Case {
    const char* name;
    Track track;
  };
  const Case cases[] = {
      {"tempo 0", Track().Tempo(0, 0).End(2000)},
      {"tempo below a millisecond", Track().Tempo(0, 999).End(2000)},
      {"numerator 0", Track().TimeSig(0, 0, 2).End(2000)},
      {"denominator code 64", Track().TimeSig(0, 4, 64).End(2000)},
      {"a beat with no ticks", Track().TimeSig(0, 4, 10).End(2000)},  // 180 >> 8 = 0
      {"short meta data", Track().Meta(0, 0x51, {0x07}).Meta(0, 0x58, {3}).End(2000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto song = Song(180, c.track);
    TMidiPosition p;
    p.SetMidiData(song.get());
    p.SetPosition(720);
    EXPECT_EQ(At(p), (Pos{1, 0, 0, 2400}));
    p.SetTime(4800);
    EXPECT_EQ(p.Position(), 1440);
    p.SetBarPosition(1, 1, 0);
    EXPECT_EQ(p.Position(), 900);
  }
  // A song that gives no division counts with the default.
  const auto noDivision = Song(0, Track().End(720));
  TMidiPosition p;
  p.SetMidiData(noDivision.get());
  p.SetPosition(720);
  EXPECT_EQ(At(p), (Pos{1, 0, 0, 2400}));
  // Far positions stay sane.
  p.SetTime(std::numeric_limits<std::int64_t>::max());
  EXPECT_GT(p.Position(), 0);
  p.SetBarPosition(std::numeric_limits<std::int64_t>::max(), 0, 0);
  EXPECT_GT(p.Position(), 0);
}

TEST(MidiPosition, TimeAndTicksAgreeOverRandomTempoMaps) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    Track t;
    for (int i = 0; i < 12; ++i) {
      t.Tempo(rng() % 2000, 250000 + rng() % 1000000);
      if (rng() % 3 == 0) t.TimeSig(rng() % 500, static_cast<std::uint8_t>(1 + rng() % 7), 1 + rng() % 3);
    }
    const auto song = Song(96 + static_cast<int>(rng() % 900), t.End());
    TMidiPosition p;
    p.SetMidiData(song.get());
    std::int64_t lastTime = 0;
    for (std::int64_t tick = 0; tick < 30000; tick += 1 + rng() % 700) {
      p.SetPosition(tick);
      const std::int64_t ms = p.Time();
      ASSERT_GE(ms, lastTime) << "time runs backwards at tick " << tick;
      lastTime = ms;
      TMidiPosition q;
      q.SetMidiData(song.get());
      q.SetTime(ms);
      ASSERT_LE(q.Position(), tick);
      q.SetPosition(q.Position());
      // less than one tick apart (a tick lasts at most 1250 / division ms here)
      ASSERT_LE(ms - q.Time(), 1250 / p.PPQN() + 1) << "tick " << tick;
      // bar:beat:tick leads back to the same tick
      TMidiPosition r;
      r.SetMidiData(song.get());
      r.SetBarPosition(p.Bar(), p.Beat(), p.Tick());
      ASSERT_EQ(r.Position(), tick);
    }
  }
}

// Bars, beats and ticks follow every time signature of the song, as a
// sequencer counts them: meters of every kind (3/4, 6/8, 5/8, 2/2, 7/16, 12/8,
// 1/4), changes on bar lines and inside bars, several at one tick, the first
// at tick 0 or later, with tempo changes between them, at divisions 24 to 15360.
TEST(MidiPosition, BarsFollowEveryTimeSignatureOfTheSong) {
  std::mt19937 rng(39);
  for (const int ppqn : {24, 96, 120, 192, 480, 960, 15360}) {
    for (int round = 0; round < 6; ++round) {
      const std::vector<metermap::Signature> meter = metermap::RandomMeter(rng, ppqn, 2 + round * 2, 40);
      Track t;
      std::int64_t at = 0;
      for (const auto& s : meter) {
        if (rng() % 2 == 0) {  // a tempo change before it
          const std::int64_t tempoAt = at + (s.tick - at) / 2;
          t.Tempo(static_cast<std::uint32_t>(tempoAt - at), 300000 + rng() % 600000);
          at = tempoAt;
        }
        t.TimeSig(static_cast<std::uint32_t>(s.tick - at), static_cast<std::uint8_t>(s.num),
                  static_cast<std::uint8_t>(s.denCode));
        at = s.tick;
      }
      const auto song = Song(ppqn, t.End(static_cast<std::uint32_t>(ppqn * 16)));
      const metermap::Meter reference(ppqn, meter);
      TMidiPosition forward, jumps;
      forward.SetMidiData(song.get());
      jumps.SetMidiData(song.get());
      const std::int64_t end = at + ppqn * 16;
      for (std::int64_t tick = 0; tick <= end; tick += 1 + static_cast<std::int64_t>(rng() % (ppqn * 3))) {
        SCOPED_TRACE("division " + std::to_string(ppqn) + " round " + std::to_string(round) + " tick " +
                     std::to_string(tick));
        const metermap::BarBeatTick want = reference.At(tick);
        forward.SetPosition(tick);  // moving on
        ASSERT_EQ((metermap::BarBeatTick{forward.Bar(), forward.Beat(), forward.Tick()}), want);
        ASSERT_EQ(forward.BeatsPerBar(), reference.BeatsPerBar(tick));
        // to bar:beat:tick, from wherever the last jump left it
        jumps.SetBarPosition(want.bar, want.beat, want.tick);
        ASSERT_EQ(jumps.Position(), tick);
        ASSERT_EQ(jumps.Time(), forward.Time());
        // by time: the first tick of that millisecond, counted in the same bar
        TMidiPosition byTime;
        byTime.SetMidiData(song.get());
        byTime.SetTime(forward.Time());
        ASSERT_EQ((metermap::BarBeatTick{byTime.Bar(), byTime.Beat(), byTime.Tick()}),
                  reference.At(byTime.Position()));
      }
    }
  }
}

TEST(MidiPosition, LastNoteIgnoresTrailingMetaAndSystemExclusive) {
  auto song = std::make_unique<TMidiData>();
  song->OpenFromMemory(smf::File(
      96, {Track().Event(10, {0x90, 60, 100}).Meta(500, 0x01, {'x'}).End(),
           Track().Event(0, {0xB0, 7, 100}).Event(300, {0x80, 60, 0}).Event(50, {0xF0, 1, 0xF7}).End(100)}));
  CountingPosition p;
  p.SetMidiData(song.get());
  EXPECT_EQ(p.CalcLastNotePosition(), 300);
  const int before = p.skips;
  p.SetLastNotePosition();
  EXPECT_EQ(p.Position(), 300);
  EXPECT_EQ(p.skips, before + 1);
  TMidiPosition none;
  EXPECT_EQ(none.CalcLastNotePosition(), 0);
}
