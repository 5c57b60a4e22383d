// The position displays of a song whose meter and tempo change: opened through
// the File menu, the song plays from its working copy, and the transport bar's
// bar:beat:tick, its song-position bar, the go-to dialog, the song's last bar,
// the tick a live edit is stamped with and the song properties' list of time
// signatures all count bars by the song's meter at each tick; the time display
// counts the song's time before its first tempo at 120 beats per minute.

#include <gtest/gtest.h>

#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/MidiFileIn.h"
#include "shell/LiveDisplay.h"
#include "shell/SongProperties.h"
#include "shell/TransportBar.h"
#include "tests/midi/MeterMap.h"
#include "tests/shell/MainFixture.h"
#include "tests/shell/ScriptedMainServices.h"

namespace shelltest {
namespace {

struct Tempo {
  long tick;
  long us;  // whole milliseconds, so that every reckoning of the time agrees
};

struct Song {
  std::string name;
  int division;
  std::vector<metermap::Signature> meter;
  std::vector<Tempo> tempos;  // by tick

  long End() const {
    long end = 0;
    for (const auto& s : meter) end = std::max(end, static_cast<long>(s.tick));
    for (const auto& t : tempos) end = std::max(end, t.tick);
    return end + 6L * division;
  }

  // The meter and tempos in the first track, a note on every beat on part 1;
  // the last note ends at End().
  std::string Csv() const {
    std::vector<std::pair<long, std::string>> map;
    for (const auto& s : meter)
      map.emplace_back(s.tick, std::to_string(s.tick) + ", Time_signature, " + std::to_string(s.num) + ", " +
                                   std::to_string(s.denCode) + ", 24, 8");
    for (const auto& t : tempos)
      map.emplace_back(t.tick, std::to_string(t.tick) + ", Tempo, " + std::to_string(t.us));
    std::stable_sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string first, notes;
    for (const auto& line : map) first += line.second + "\n";
    const metermap::Meter m(division, meter);
    const long end = End();
    for (long t = 0; t < end; ++t)
      if (m.At(t).tick == 0)
        notes += std::to_string(t) + ", Note_on_c, 0, 60, 100\n" + std::to_string(t + 1) +
                 ", Note_off_c, 0, 60, 0\n";
    notes +=
        std::to_string(end) + ", Note_on_c, 0, 62, 100\n" + std::to_string(end) + ", Note_off_c, 0, 62, 0\n";
    return engine::testing::SongCsv({first, notes}, division);
  }

  // The song time at `tick` in ms as the player counts it: 500 ms a quarter
  // before the first tempo.
  std::int64_t Ms(std::int64_t tick) const {
    std::int64_t ms = 0, from = 0, perQuarter = 500;
    for (const Tempo& t : tempos) {
      if (t.tick > tick) break;
      ms += (t.tick - from) * perQuarter / division;
      from = t.tick;
      perQuarter = t.us / 1000;
    }
    return ms + (tick - from) * perQuarter / division;
  }
};

std::vector<Song> Songs() {
  std::vector<Song> songs = {
      {"4/4, a bar of 2/4, 4/4; the first tempo at bar 3",
       96,
       {{0, 4, 2}, {18432 / 8, 2, 2}, {18432 / 8 + 192, 4, 2}},
       {{768, 400000}, {2600, 750000}}},
      {"3/4, 6/8, 5/8, 7/16, off the bar lines",
       480,
       {{0, 3, 2}, {1000, 6, 3}, {3000, 5, 3}, {4500, 7, 4}},
       {}},
      {"no time signature at tick 0", 120, {{600, 2, 1}, {1560, 12, 3}}, {{0, 600000}, {1000, 300000}}},
  };
  std::mt19937 rng(3);
  for (int n = 0; n < 4; ++n) {
    const int division = std::vector<int>{24, 96, 120, 960}[static_cast<std::size_t>(n)];
    Song s{"generated " + std::to_string(n), division, metermap::RandomMeter(rng, division, 3 + n, 16), {}};
    const long last = s.meter.back().tick;
    for (long t = static_cast<long>(rng() % (division * 4)); t < last;
         t += 1 + static_cast<long>(rng() % (division * 8)))
      s.tempos.push_back({t, 1000L * (250 + static_cast<long>(rng() % 700))});
    songs.push_back(std::move(s));
  }
  return songs;
}

class SongMeterDisplay : public MainWithWindows {
 protected:
  void SetUp() override {
    MainWithWindows::SetUp();
    program = std::make_unique<maintest::ScriptedMainServices>(*main);
  }
  void TearDown() override {
    program.reset();
    MainWithWindows::TearDown();
  }

  // What the position display shows, as "bar:beat:tick" from 1.
  std::string Shown() const {
    const shell::Tplay_bar& bar = *main->play_bar();
    return bar.PosDisplay->BoxText(0) + ":" + bar.PosDisplay->BoxText(1) + ":" + bar.PosDisplay->BoxText(2);
  }
  static std::string FromOne(const metermap::BarBeatTick& p) {
    return std::to_string(p.bar + 1) + ":" + std::to_string(p.beat + 1) + ":" + std::to_string(p.tick);
  }

  std::unique_ptr<maintest::ScriptedMainServices> program;
};

TEST_F(SongMeterDisplay, PositionsCountBarsByTheSongsMeterAtEachTick) {
  std::mt19937 rng(11);
  for (const Song& song : Songs()) {
    SCOPED_TRACE(song.name);
    ASSERT_TRUE(OpenFromMenu(MakeSong("song.mid", song.Csv())));
    const metermap::Meter meter(song.division, song.meter);
    shell::Tplay_bar& bar = *main->play_bar();
    EXPECT_EQ(bar.SongPosition->maximum(), meter.At(song.End()).bar);

    // Song properties: every time signature with the place it starts (4/4 at
    // the start of a song that says nothing there).
    std::vector<std::string> want, shown;
    if (song.meter.empty() || song.meter.front().tick != 0) want.push_back("4/4 at 1-01-000");
    for (const auto& s : song.meter) {
      const metermap::BarBeatTick p = meter.At(s.tick);
      char at[64];
      std::snprintf(at, sizeof at, "%d-%.2d-%.3d", static_cast<int>(p.bar + 1), static_cast<int>(p.beat + 1),
                    static_cast<int>(p.tick));
      want.push_back(std::to_string(s.num) + "/" + std::to_string(1 << s.denCode) + " at " + at);
    }
    shell::TSongPropertiesForm properties;
    properties.Fill(main->MidiData1);
    for (int i = 0; i < properties.General().topLevelItemCount(); ++i) {
      const QTreeWidgetItem& row = *properties.General().topLevelItem(i);
      if (row.text(0) == " Time Signature")
        shown.push_back(row.text(1).toStdString() + " at " + row.text(2).toStdString());
    }
    EXPECT_EQ(shown, want);

    for (std::int64_t tick = 0; tick < song.End();
         tick += 1 + static_cast<std::int64_t>(rng() % (song.division * 2))) {
      SCOPED_TRACE("tick " + std::to_string(tick));
      const metermap::BarBeatTick want = meter.At(tick);
      // Played up to there (a move by ticks), then shown.
      main->MidiPlayer1.SetPosition(tick);
      main->LiveDisplay()->DisplayCurrentPosition();
      EXPECT_EQ(Shown(), FromOne(want));
      EXPECT_EQ(main->MidiPlayer1.Snapshot().time, song.Ms(tick));
      EXPECT_EQ(engine::Get_Global_midi_Counter(), tick);

      // Song > Go To > Position with the place shown, from the start of the song.
      if (want.tick > 999 || want.beat >= 32) continue;  // past what the dialog's edits hold
      bar.Start1Click();
      program->execModal = [&](QDialog& d) {
        auto& dialog = dynamic_cast<shell::TGotoPositionDlg&>(d);
        dialog.edBar->setValue(static_cast<int>(want.bar + 1));
        dialog.edBeat->setValue(static_cast<int>(want.beat + 1));
        dialog.edTick->setValue(static_cast<int>(want.tick));
        dialog.OKBtnClick();
        return dialog.result();
      };
      bar.Position1Click();
      EXPECT_EQ(main->MidiPlayer1.Position(), tick);
      EXPECT_EQ(Shown(), FromOne(want));
      EXPECT_EQ(bar.SongPosition->value(), want.bar);
      EXPECT_EQ(engine::Get_Global_midi_Counter(), tick);
    }
  }
}

}  // namespace
}  // namespace shelltest
