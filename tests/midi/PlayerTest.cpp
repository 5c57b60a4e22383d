// The player on the manual clock: what goes on the wire and when, the
// transport writes, jumps and their chase, the end of the song and its
// hand-over to the user-interface thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "midi/Player.h"
#include "tests/doubles/ManualTimer.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/engine/ProgramStart.h"
#include "tests/midi/SmfBuilder.h"

using namespace midi;
using smf::Track;
using Bytes = std::vector<std::uint8_t>;

namespace {

// 500 ticks per quarter at 500 ms per quarter: one tick is one millisecond.
// Track 1 plays on channel 0, track 2 sets program 5 on channel 1.
Bytes SongA() {
  Track tempo;
  tempo.Tempo(0, 500000).TimeSig(0, 4, 2).End(0);
  Track one;
  one.Event(0, {0xB0, 7, 100})    // tick 0
      .Event(5, {0xB0, 20, 1})    // 5
      .Event(5, {0x90, 60, 100})  // 10
      .Event(2, {0xB0, 20, 2})    // 12
      .Event(8, {0x80, 60, 0})    // 20
      .Event(5, {0xB0, 21, 3})    // 25
      .Event(15, {0x90, 64, 90})  // 40: never switched off by the song
      .End(10);                   // 50
  Track two;
  two.Event(0, {0xC1, 5}).End(0);
  return smf::File(500, {tempo, one, two});
}

struct Sent {
  std::uint32_t time;
  Bytes bytes;
  friend bool operator==(const Sent&, const Sent&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Sent& s) {
    o << s.time << ":";
    for (auto b : s.bytes) o << " " << std::hex << int(b) << std::dec;
    return o;
  }
};

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::Buffer_Eventi_MIDI().Reset();
    Load(SongA());
  }

  void Load(const Bytes& bytes) {
    song.OpenFromMemory(bytes);
    outputs.SetMidiData(&song);
    outputs.SetActive(true);
    player.SetUiPoster([this](std::function<void()> f) { posted.push_back(std::move(f)); });
    player.OnStop = [this](bool atEnd) { stops.push_back(atEnd); };
    player.SetTrackOutputs(&outputs);
    rec.clear();
  }

  // Runs what the player handed to the user-interface thread.
  void RunPosted() {
    auto jobs = std::exchange(posted, {});
    for (auto& job : jobs) job();
  }

  // Moves the clock in 1 ms steps; each message is stamped with the clock
  // time at which it went out.
  std::vector<Sent> PlayFor(std::uint32_t ms) {
    std::vector<Sent> out;
    std::size_t seen = rec.messages().size();
    for (std::uint32_t i = 0; i < ms; ++i) {
      clock.Advance(1);
      const auto all = rec.messages();
      for (; seen < all.size(); ++seen) out.push_back({clock.Now(), all[seen]});
    }
    return out;
  }

  int Sounding() const {
    int n = 0;
    for (int t = 0; t < outputs.NoTracks(); ++t)
      for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 128; ++k) n += outputs.TrackOutput(t)->Port()->NoteCount(c, k);
    return n;
  }

  int Cached(int channel, int controller) const {
    return outputs.TrackOutput(1)->Port()->PhysicalPort()->Controller(channel, controller);
  }

  platform::RecordingMidiOut rec;
  platform::ManualTimer clock;
  TMidiData song;
  TTrackOutputs outputs;
  TMidiPlayer player;
  std::vector<std::function<void()>> posted;
  std::vector<bool> stops;
};

}  // namespace

namespace {

// What SongA sends when it plays from the start at `start` ms: each event at
// the first timer tick (every 4 ms) at or after its time.
std::vector<Sent> SongATimeline(std::uint32_t start) {
  const std::vector<Sent> timeline = {
      {4, {0xB0, 7, 100}},
      {4, {0xC1, 5}},  // the song's own program change (the device already had it)
      {8, {0xB0, 20, 1}},
      {12, {0x90, 60, 100}},
      {12, {0xB0, 20, 2}},  // at tick 12, due at the tick of the timer
      {20, {0x80, 60, 0}},
      {28, {0xB0, 21, 3}},
      {40, {0x90, 64, 90}},
      {52, {0x80, 64, 0}},  // the end: the player stops and switches off what still sounds
  };
  auto shifted = timeline;
  for (auto& s : shifted) s.time += start;
  return shifted;
}

}  // namespace

TEST_F(PlayerTest, PlaysEachEventAtTheFirstTimerTickAtOrAfterItsTimeAndStopsAtTheEnd) {
  player.SetPlay(true);
  EXPECT_TRUE(player.Play());
  EXPECT_EQ(PlayFor(60), SongATimeline(0));

  // Stopped by the timer callback; the notification waits for the
  // user-interface thread, which also ends the timer.
  EXPECT_EQ(player.State(), stStopped);
  EXPECT_TRUE(player.StoppedAtEnd());
  EXPECT_TRUE(stops.empty());
  ASSERT_EQ(posted.size(), 1u);
  RunPosted();
  EXPECT_EQ(stops, std::vector<bool>{true});
  EXPECT_EQ(clock.Events(), 0);
  EXPECT_EQ(Sounding(), 0);
}

TEST_F(PlayerTest, TempoPercentAndFastForwardScaleTheSongTime) {
  player.SetAutoStop(false);
  player.SetTempoPercent(95);
  player.SetPlay(true);
  clock.Advance(1000);  // 250 ticks of 4 ms: the fractions carry over
  EXPECT_EQ(player.Time(), 950);
  clock.Stall(40);  // one late tick advances the song by the whole time since the last
  EXPECT_EQ(player.Time(), 988);

  player.Stop();
  player.Rewind();
  player.SetTempoPercent(100);
  player.SetFastForward(true);
  clock.Advance(100);
  EXPECT_EQ(player.Time(), 400);
  player.SetPlay(true);  // back to normal speed: same position, same timer
  EXPECT_EQ(player.State(), stPlaying);
  EXPECT_EQ(player.Time(), 400);
  EXPECT_EQ(clock.Events(), 1);
  clock.Advance(100);
  EXPECT_EQ(player.Time(), 500);
}

TEST_F(PlayerTest, TransportWritesNeverStartPlaybackWhenFalse) {
  enum Start { Stopped, Playing, Forward };
  struct Case {
    Start start;
    bool fastForward;  // which property is written
    bool value;
    TMidiPlayerState expected;
  };
  const Case cases[] = {
      {Playing, false, false, stStopped}, {Forward, false, false, stStopped},
      {Forward, true, false, stStopped},  {Playing, true, false, stStopped},
      {Forward, false, true, stPlaying},  {Playing, true, true, stFastForward},
      {Stopped, false, false, stStopped}, {Stopped, true, false, stStopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " ff " << c.fastForward << " value "
                                    << c.value);
    player.Stop();
    player.Rewind();
    stops.clear();
    if (c.start == Playing) player.SetPlay(true);
    if (c.start == Forward) player.SetFastForward(true);
    clock.Advance(4);  // a note sounds at double speed, or after three ticks at normal speed
    clock.Advance(8);
    if (c.fastForward)
      player.SetFastForward(c.value);
    else
      player.SetPlay(c.value);
    EXPECT_EQ(player.State(), c.expected);
    EXPECT_EQ(clock.Events(), c.expected == stStopped ? 0 : 1);
    if (c.expected == stStopped) {
      EXPECT_EQ(Sounding(), 0);
      EXPECT_EQ(stops, c.start == Stopped ? std::vector<bool>{} : std::vector<bool>{false});
    }
  }
}

TEST_F(PlayerTest, ASilencedStartHoldsTheSongUntilTheOutputOpens) {
  // The shell raises FPlay_first around the start; a slow user-interface
  // thread keeps it raised for a while. No event is lost or crowded: the song
  // starts when the output opens.
  engine::FPlay_first = true;
  player.SetPlay(true);
  clock.Advance(40);
  EXPECT_EQ(player.Position(), 0);
  EXPECT_TRUE(rec.messages().empty());
  engine::FPlay_first = false;
  EXPECT_EQ(PlayFor(60), SongATimeline(40));
}

TEST_F(PlayerTest, SongTimeIsKeptFinerThanAMillisecond) {
  // A tick lasts half a millisecond. At 95 % the first timer tick (4 ms) brings
  // the song to 3.8 ms: tick 7 (3.5 ms) is due, tick 8 (4 ms) is not.
  Track tempo;
  tempo.Tempo(0, 500000).End(0);
  Track one;
  one.Event(7, {0xB0, 1, 1}).Event(1, {0xB0, 1, 2}).End(100);
  TMidiData fine;
  fine.OpenFromMemory(smf::File(1000, {tempo, one}));
  outputs.SetMidiData(&fine);
  player.Reset();
  player.SetTempoPercent(95);
  player.SetPlay(true);
  EXPECT_EQ(PlayFor(8), (std::vector<Sent>{{4, {0xB0, 1, 1}}, {8, {0xB0, 1, 2}}}));
  outputs.SetMidiData(&song);
  player.Reset();
}

TEST_F(PlayerTest, PlayAfterMovingBackChasesFromTheStopAndThenFromTheStart) {
  player.SetPlay(true);
  clock.Advance(28);
  player.Stop();  // stops at tick 28
  ASSERT_EQ(player.Position(), 28);
  player.SetPosition(11);
  rec.clear();
  player.SetPlay(true);
  // 11 -> 28 (the stop), then back to 11: the iterator resets and chases from
  // 0. No notes.
  const std::vector<Bytes> expected = {
      {0xB0, 20, 2}, {0xB0, 21, 3}, {0xB0, 7, 100}, {0xB0, 20, 1}, {0xC1, 5}};
  EXPECT_EQ(rec.messages(), expected);
  EXPECT_EQ(player.Position(), 11);
}

TEST_F(PlayerTest, BackwardJumpsAndTheControllerCache) {
  player.SetPlay(true);
  clock.Advance(28);
  ASSERT_EQ(Cached(0, 21), 3);
  // By bar position: the cache is kept.
  player.SetBarPos(0, 0, 5);
  EXPECT_EQ(Cached(0, 21), 3);
  EXPECT_EQ(player.State(), stPlaying);  // a jump keeps a running player running
  // By tick: the cache is cleared before the chase.
  player.SetPosition(1);
  EXPECT_EQ(Cached(0, 21), 0);
  EXPECT_EQ(Cached(0, 7), 100);  // chased again

  player.SetPosition(1234);
  int bar = 0, beat = 0, tick = 0;
  player.GetBarPos(bar, beat, tick);
  EXPECT_EQ(bar * 10000 + beat * 1000 + tick, 2234);  // bar 0, beat 2, tick 234
  int tempo = 0, beatDiv = 0;
  player.GetCurrentTempo(tempo, beatDiv);
  EXPECT_EQ(tempo, 500);
  EXPECT_EQ(beatDiv, 2);
}

TEST_F(PlayerTest, ProgramsFromThePartModel) {
  engine::Parte[1].ProgCh = 0;
  engine::Parte[2].ProgCh = 33;
  engine::FApri_senza_patch = true;
  outputs.SetPatchForPosition();
  EXPECT_EQ(rec.messages(), (std::vector<Bytes>{{0xC1, 33}}));
  rec.clear();
  outputs.SetPatchForPosition();
  EXPECT_TRUE(rec.messages().empty());
}

TEST_F(PlayerTest, StopWhenStoppedDoesNothing) {
  player.Stop();
  EXPECT_TRUE(rec.messages().empty());
  EXPECT_TRUE(stops.empty());
  player.SetPlay(true);
  clock.Advance(12);
  player.Stop();
  EXPECT_EQ(stops, std::vector<bool>{false});
  EXPECT_FALSE(player.StoppedAtEnd());
  EXPECT_EQ(rec.messages().back(), (Bytes{0x80, 60, 0}));
}

TEST_F(PlayerTest, ClosingTheTrackOutputsStopsThePlayerFirst) {
  player.SetPlay(true);
  clock.Advance(12);
  outputs.SetActive(false);
  EXPECT_EQ(player.State(), stStopped);
  EXPECT_EQ(clock.Events(), 0);
  EXPECT_EQ(stops, std::vector<bool>{false});
  const auto wire = rec.messages();
  EXPECT_NE(std::find(wire.begin(), wire.end(), Bytes{0x80, 60, 0}), wire.end());
  EXPECT_EQ(outputs.NoTracks(), 0);

  // Nothing to play: stopped again at once.
  stops.clear();
  player.SetPlay(true);
  EXPECT_EQ(player.State(), stStopped);
  EXPECT_EQ(stops, std::vector<bool>{false});
  EXPECT_EQ(clock.Events(), 0);
}

TEST_F(PlayerTest, EmptySongStopsAtTheFirstTick) {
  TMidiData empty;
  empty.New();
  outputs.SetMidiData(&empty);
  player.Reset();
  EXPECT_TRUE(player.EndOfSong());
  player.SetPlay(true);
  clock.Advance(4);
  EXPECT_EQ(player.State(), stStopped);
  RunPosted();
  EXPECT_EQ(stops, std::vector<bool>{true});
  outputs.SetMidiData(&song);
  player.Reset();
}

TEST_F(PlayerTest, AnEndOverTakenByANewStartIsNotReported) {
  player.SetPlay(true);
  clock.Advance(60);
  ASSERT_EQ(posted.size(), 1u);
  player.Rewind();
  player.SetPlay(true);
  RunPosted();  // the end of the earlier run arrives late
  EXPECT_TRUE(stops.empty());
  EXPECT_EQ(player.State(), stPlaying);
  EXPECT_EQ(clock.Events(), 1);
}

// Every event the timer plays carries the time it was due: the clock at the
// start plus its song time at the playing speed, whatever the timer's grid and
// however late a tick comes. What the player sends of itself (the programs of
// the set-up, the notes switched off at the end) is due at once.
TEST_F(PlayerTest, PlayedEventsCarryTheTimeTheyWereDue) {
  struct Case {
    int timerMs, tempoPercent;
    bool fastForward;
    std::uint32_t stallMs;  // one tick this late, 9 ms into the song
  };
  const Case cases[] = {
      {4, 100, false, 0}, {1, 100, false, 0}, {7, 100, false, 13}, {4, 95, false, 6},
      {4, 50, false, 0},  {3, 100, true, 0},  {4, 130, true, 5},
  };
  // SongA's events the timer plays (each once): one tick is one millisecond
  // of song time.
  const std::map<Bytes, int> played = {
      {{0xB0, 7, 100}, 0}, {{0xC1, 5}, 0},      {{0xB0, 20, 1}, 5},  {{0x90, 60, 100}, 10},
      {{0xB0, 20, 2}, 12}, {{0x80, 60, 0}, 20}, {{0xB0, 21, 3}, 25}, {{0x90, 64, 90}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "timer " << c.timerMs << " ms, tempo " << c.tempoPercent << "%"
                                      << (c.fastForward ? ", fast forward" : "") << ", stall " << c.stallMs);
    player.Stop();
    player.Rewind();
    rec.clear();
    player.SetTimerResolution(c.timerMs);
    player.SetTempoPercent(c.tempoPercent);
    const std::int64_t startUs = std::int64_t{clock.Now()} * 1000;
    if (c.fastForward)
      player.SetFastForward(true);
    else
      player.SetPlay(true);
    clock.Advance(9);
    if (c.stallMs) clock.Stall(c.stallMs);
    clock.Advance(200);
    RunPosted();

    const double speed = c.tempoPercent / 100.0 * (c.fastForward ? 4 : 1);
    std::set<Bytes> seen;
    for (const auto& s : rec.sent()) {
      if (s.due == platform::kSendNow) continue;
      const auto it = played.find(s.bytes);
      ASSERT_NE(it, played.end()) << ::testing::PrintToString(s.bytes);
      EXPECT_TRUE(seen.insert(s.bytes).second) << ::testing::PrintToString(s.bytes);
      const double expected = static_cast<double>(startUs) + it->second * 1000 / speed;
      EXPECT_NEAR(static_cast<double>(s.due), expected, 2.0) << ::testing::PrintToString(s.bytes);
    }
    EXPECT_EQ(seen.size(), played.size());
    // The end of the song switches off the note still sounding, at once.
    ASSERT_FALSE(rec.sent().empty());
    EXPECT_EQ(rec.sent().back().bytes, (Bytes{0x80, 64, 0}));
    EXPECT_EQ(rec.sent().back().due, platform::kSendNow);
  }
}

// A device keeps its messages in the order it is handed them, so the events
// that one timer tick plays go out in the order of their due times, across
// tracks, whatever the timer's grid: a later track's earlier event never
// waits behind an earlier track's later one. Events of one tick keep the
// tracks' order.
TEST_F(PlayerTest, OneTicksEventsGoOutInTheOrderTheyAreDueAcrossTracks) {
  for (const int timerMs : {1, 3, 4, 7, 10}) {
    SCOPED_TRACE(::testing::Message() << "timer " << timerMs << " ms");
    // Track k plays a controller every 5 ms from tick k (ticks are ms); all
    // tracks meet on tick 40.
    std::vector<Track> tracks(1);
    tracks[0].Tempo(0, 500000).TimeSig(0, 4, 2).End(0);
    for (int k = 0; k < 5; ++k) {
      Track t;
      int at = 0;
      for (int tick = 4 - k; tick < 40; tick += 5) {
        t.Event(tick - at, {static_cast<std::uint8_t>(0xB0 + k), 20, static_cast<std::uint8_t>(tick)});
        at = tick;
      }
      t.Event(40 - at, {static_cast<std::uint8_t>(0xB0 + k), 21, 0}).End(0);
      tracks.push_back(t);
    }
    player.Stop();
    player.Rewind();
    outputs.SetMidiData(nullptr);  // the song's tracks are replaced
    Load(smf::File(500, tracks));
    player.SetTimerResolution(timerMs);
    player.SetPlay(true);
    clock.Advance(100);
    RunPosted();

    std::vector<platform::MidiDue> dues;
    std::vector<int> meeting;  // the channels of tick 40, in the order sent
    for (const auto& s : rec.sent()) {
      if (s.due == platform::kSendNow) continue;
      dues.push_back(s.due);
      if (s.bytes.size() == 3 && s.bytes[1] == 21) meeting.push_back(s.bytes[0] & 0x0F);
    }
    EXPECT_EQ(dues.size(), 5u * 8 + 5);
    EXPECT_TRUE(std::is_sorted(dues.begin(), dues.end()));
    EXPECT_EQ(meeting, (std::vector<int>{0, 1, 2, 3, 4}));
  }
}
