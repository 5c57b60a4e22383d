// A dense song plays on the system timer while the user-interface thread
// seeks, changes key shift and mute, sends live edits, drains the ring of live
// events, reads the position and stops and starts the player (the end of the
// song included). Run under ThreadSanitizer as well. Afterwards no note may be
// left sounding on the wire.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "engine/ParamMap.h"
#include "midi/Player.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/editors/live/SendThrough.h"
#include "tests/engine/ProgramStart.h"
#include "tests/midi/SmfBuilder.h"

using namespace midi;
using namespace editors;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int kPPQN = 96;

// Events at absolute ticks, written in order with their deltas.
smf::Track TrackOf(std::multimap<std::uint32_t, Bytes> events) {
  smf::Track t;
  std::uint32_t last = 0;
  for (const auto& [tick, bytes] : events) {
    t.Event(tick - last, {});
    t.body.insert(t.body.end(), bytes.begin(), bytes.end());
    last = tick;
  }
  t.End(0);
  return t;
}

// Four parts, each a note every 2 ticks held for 3, with controllers, pitch
// bends and (on part 1) System Exclusive messages; 125 ms per quarter.
Bytes DenseSong(std::uint32_t ticks) {
  smf::Track tempo;
  tempo.Tempo(0, 125000).TimeSig(0, 4, 2).End(ticks);
  std::vector<smf::Track> tracks{tempo};
  for (std::uint8_t ch = 0; ch < 4; ++ch) {
    std::multimap<std::uint32_t, Bytes> ev;
    for (std::uint32_t t = 0; t + 3 < ticks; t += 2) {
      const auto note = static_cast<std::uint8_t>(40 + (t * 7 + ch * 5) % 40);
      ev.insert({t, {static_cast<std::uint8_t>(0x90 | ch), note, 100}});
      ev.insert({t + 3, {static_cast<std::uint8_t>(0x80 | ch), note, 0}});
      if (t % 8 == 0)
        ev.insert({t, {static_cast<std::uint8_t>(0xB0 | ch), 7, static_cast<std::uint8_t>(t % 128)}});
      if (t % 16 == 0)
        ev.insert({t, {static_cast<std::uint8_t>(0xE0 | ch), 0, static_cast<std::uint8_t>(t % 128)}});
      if (ch == 0 && t % kPPQN == 0) ev.insert({t, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}});
    }
    tracks.push_back(TrackOf(std::move(ev)));
  }
  return smf::File(kPPQN, tracks);
}

// Runs jobs handed over by the player on this (the user-interface) thread.
class UiQueue {
 public:
  void Post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  void Run() {
    std::deque<std::function<void()>> jobs;
    {
      std::lock_guard lock(mutex_);
      jobs.swap(jobs_);
    }
    for (auto& job : jobs) job();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
};

}  // namespace

TEST(PlayerThreads, PlaysWhileTheUserInterfaceWorksAndLeavesNothingSounding) {
  engine::ResetGlobalVar();
  engine::Inizializza_Valori_Parti(0);
  engine::Buffer_Eventi_MIDI().Reset();
  platform::RecordingMidiOut rec;

  TMidiData song;
  song.OpenFromMemory(DenseSong(kPPQN * 4 * 4));
  TTrackOutputs outputs;
  outputs.SetMidiData(&song);
  outputs.SetActive(true);
  TMidiPlayer player;
  UiQueue ui;
  int endStops = 0;
  player.SetUiPoster([&ui](std::function<void()> job) { ui.Post(std::move(job)); });
  player.OnStop = [&](bool atEnd) {
    if (!atEnd) return;
    ++endStops;
    player.Stop();  // as the main window does at the end of the song
  };
  player.SetTrackOutputs(&outputs);

  TMidiOutputPort live;
  testlive::SendThrough sending(live);
  TLiveSender sender;

  std::mt19937 rng(7);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<engine::TEventData> drained;
  int inconsistent = 0;

  player.SetPlay(true);
  const auto until = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < until) {
    switch (pick(12)) {
      case 0:
        player.SetPosition(pick(kPPQN * 16));
        break;
      case 1:
        player.SetBarPos(pick(4), pick(4), pick(kPPQN));
        break;
      case 2:
        engine::Parte[1 + pick(4)].KeyShift_value = static_cast<std::int8_t>(pick(25) - 12);
        break;
      case 3: {
        auto& mute = engine::Parte[1 + pick(4)].MuteBtn_status;
        mute = !mute;
        break;
      }
      case 4:
        sender.OUT_DATA_MIDI(1 + pick(16), 7, static_cast<std::uint8_t>(pick(128)));
        break;
      case 5:
        sender.OUT_DATA_MIDI_SYS(engine::BuildParam(0x02, {static_cast<std::uint8_t>(pick(17))}));
        break;
      case 6:
        engine::Buffer_Eventi_MIDI().DrainTo(drained);
        drained.clear();
        break;
      case 7:
        if (player.State() >= stPlaying)
          player.Stop();
        else
          player.SetPlay(true);
        break;
      case 8:
        if (player.FastForward())
          player.SetPlay(true);
        else
          player.SetFastForward(true);
        break;
      case 9: {
        // One reading: the tick and bar:beat:tick agree (4/4 throughout).
        const TPlayerPosition p = player.Snapshot();
        if (p.position != (p.bar * 4 + p.beat) * kPPQN + p.tick) ++inconsistent;
        break;
      }
      case 10:
        player.SetEndPosition();
        break;
      case 11:
        outputs.AllNotesOff();
        break;
    }
    ui.Run();
    std::this_thread::sleep_for(300us);
  }

  // Play to the end: the player stops by itself and reports it.
  player.Stop();
  player.SetEndPosition();
  const int endsBefore = endStops;
  player.SetPlay(true);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (endStops == endsBefore && std::chrono::steady_clock::now() < deadline) {
    ui.Run();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_GT(endStops, endsBefore);
  EXPECT_TRUE(player.StoppedAtEnd());

  // And a stop by the user in the middle of the song, with notes sounding.
  player.Rewind();
  player.SetPlay(true);
  std::this_thread::sleep_for(50ms);
  player.Stop();
  ui.Run();
  EXPECT_GT(player.Position(), 0);
  EXPECT_EQ(inconsistent, 0);

  // Every note that went out went off again.
  std::map<std::pair<int, int>, int> sounding;
  for (const auto& m : rec.messages()) {
    if (m.size() != 3) continue;
    const int kind = m[0] & 0xF0;
    const auto key = std::make_pair(m[0] & 0x0F, int(m[1]));
    if (kind == 0x90 && m[2] > 0)
      ++sounding[key];
    else if ((kind == 0x80 || kind == 0x90) && sounding[key] > 0)
      --sounding[key];
  }
  for (const auto& [key, count] : sounding)
    EXPECT_EQ(count, 0) << "channel " << key.first << " note " << key.second;
  for (int t = 0; t < outputs.NoTracks(); ++t)
    for (int c = 0; c < 16; ++c)
      for (int k = 0; k < 128; ++k) ASSERT_EQ(outputs.TrackOutput(t)->Port()->NoteCount(c, k), 0);
}
