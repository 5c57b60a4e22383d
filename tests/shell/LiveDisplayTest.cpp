// The live display: the ring of played events drained into the part model
// and the windows, the meters falling back, the loop jump and the end of the
// song.

#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <map>

#include "tests/shell/TransportFixture.h"

using namespace transporttest;
using engine::TEventData;

namespace {

// The tool windows, as far as the live display sees them.
class LiveDisplayTest : public TransportFixture {
 protected:
  // Puts recorders in place of the tool windows' hooks. A test then reads what the live display
  // asked of the part editor, mixer, effects and keyboard from plain fields, with none of those
  // windows made.
  void SetUp() override {
    TransportFixture::SetUp();
    program.partEditorDinMeter = [this] { return dinMeter; };
    program.setPartEditorDinMeter = [this](int v) { dinMeter = v; };
    program.partEditorControllerChoice = [this] { return choice; };
    program.refreshPartEditor = [this](int part) { Refreshed("part editor", part); };
    program.aggiornaParte = [this](int part) { Refreshed("mixer", part); };
    // Besides noting the call, this hook stores the level in Display_Dinamic_Bar as the bar now
    // drawn. The fall on later ticks starts from there: 25 stored here is followed by a draw of
    // 20.
    program.disegnaBarraDinamica = [this](int part, int level) {
      bars.push_back({part, level});
      engine::Display_Dinamic_Bar[part] = static_cast<engine::Byte>(level);
    };
    program.disegnaBarre = [this](int part, int value) { marks.push_back({part, value}); };
    program.keyboardPressNote = [this](int note) { keys[note] = true; };
    program.keyboardReleaseNote = [this](int note) { keys[note] = false; };
    // This hook carries no part number, so the 1 is a fixed label: "effects 1" in an expectation
    // does not name part 1.
    program.refreshEffects = [this] { Refreshed("effects", 1); };
  }

  // Besides logging the window, it checks that Update_event_from_midifile is up while a window
  // refreshes. The controller test checks after each drain that the flag is down again.
  void Refreshed(const std::string& window, int part) {
    refreshes.push_back(window + " " + std::to_string(part));
    EXPECT_TRUE(engine::Update_event_from_midifile) << window;
  }

  // Pushes all the entries before the single update tick, so they are handled in one drain. Tests
  // that count refreshes per drain depend on this; one tick for each entry would give other
  // counts.
  void Drain(std::initializer_list<TEventData> entries) {
    for (const TEventData& e : entries) engine::Buffer_Eventi_MIDI().Push(e);
    live->UdateTimerTimer();
  }

  int dinMeter = 0;
  // The controller the part editor shows: in the cases below, 0 goes with expression, 1 with
  // modulation and 2 with portamento time.
  int choice = 0;
  std::vector<std::string> refreshes;
  std::vector<std::pair<int, int>> bars, marks;
  // A key gets an entry only once it is pressed or released, so contains() tells a key never
  // touched from one let go.
  std::map<int, bool> keys;
};

// The low four bits of a status count channels from 0 and parts count from 1, so 0xB2 is part 3.
// The part editor is refreshed for the selected part alone, which is why chorus on part 5 (0xB4)
// reaches only the mixer.
TEST_F(LiveDisplayTest, ControllersOfTheSongGoIntoThePartModelAndNothingIsSent) {
  engine::PartOn = true;
  engine::GlobalMixerOn = true;
  engine::EffectOn = true;
  engine::SelectPart = 3;
  struct Case {
    const char* name;
    int choice;
    TEventData entry;
    // A pointer to member, so that one loop can check a different field of the part in each case.
    engine::Byte engine::TParte::*field;
    int part;
    engine::Byte want;  // the field after the drain
    std::vector<std::string> refreshed;
  } cases[] = {
      {"volume",
       0,
       TEventData::Make(0xB2, 7, 64),
       &engine::TParte::Volume,
       3,
       64,
       {"part editor 3", "mixer 3"}},
      {"pan on part 1",
       0,
       TEventData::Make(0xB0, 10, 5),
       &engine::TParte::Pan,
       1,
       5,
       {"mixer 1", "effects 1"}},
      {"reverb",
       0,
       TEventData::Make(0xB2, 91, 11),
       &engine::TParte::Reverb,
       3,
       11,
       {"part editor 3", "mixer 3"}},
      {"chorus", 0, TEventData::Make(0xB4, 93, 12), &engine::TParte::Chorus, 5, 12, {"mixer 5"}},
      {"expression shown",
       0,
       TEventData::Make(0xB2, 11, 70),
       &engine::TParte::Expression,
       3,
       70,
       {"part editor 3", "mixer 3"}},
      {"expression while modulation is shown",
       1,
       TEventData::Make(0xB2, 11, 71),
       &engine::TParte::Expression,
       3,
       70,
       {"part editor 3", "mixer 3"}},
      {"modulation shown",
       1,
       TEventData::Make(0xB2, 1, 30),
       &engine::TParte::Modulation,
       3,
       30,
       {"part editor 3", "mixer 3"}},
      {"portamento time shown",
       2,
       TEventData::Make(0xB2, 5, 40),
       &engine::TParte::PortTime,
       3,
       40,
       {"part editor 3", "mixer 3"}},
      {"controller 85",
       0,
       TEventData::Make(0xB2, 85, 9),
       &engine::TParte::Amount,
       3,
       9,
       {"part editor 3", "mixer 3"}},
      {"another controller refreshes only",
       0,
       TEventData::Make(0xB2, 64, 127),
       &engine::TParte::Volume,
       3,
       64,
       {"part editor 3", "mixer 3"}},
  };
  // The cases share one part model and their order matters. Expression sent while modulation is
  // shown must leave the 70 of the case before it, and the last case expects the volume of 64 set
  // by the first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refreshes.clear();
    choice = c.choice;
    Drain({c.entry});
    EXPECT_EQ(engine::Parte[c.part].*c.field, c.want);
    EXPECT_EQ(refreshes, c.refreshed);
    EXPECT_FALSE(engine::Update_event_from_midifile);
  }
  EXPECT_EQ(rec.count(), 0u);  // nothing went back to the instrument
  EXPECT_EQ(bar->OutMeter->Position(), 7);
}

// With PartOn false, controllers 11 and 85 leave the model alone while volume still goes in. The
// three events for part 2 share one drain and so cause a single mixer refresh.
TEST_F(LiveDisplayTest, PartEditorControllersStayWhileItIsClosed) {
  engine::PartOn = false;
  engine::Parte[2].Expression = 100;
  engine::Parte[2].Amount = 3;
  Drain({TEventData::Make(0xB1, 11, 20), TEventData::Make(0xB1, 85, 20), TEventData::Make(0xB1, 7, 20)});
  EXPECT_EQ(engine::Parte[2].Expression, 100);
  EXPECT_EQ(engine::Parte[2].Amount, 3);
  EXPECT_EQ(engine::Parte[2].Volume, 20);
  EXPECT_EQ(refreshes, std::vector<std::string>{"mixer 2"});  // once for the three
}

TEST_F(LiveDisplayTest, NotesMoveTheMetersAndKeysWhichThenFallBack) {
  engine::PartOn = true;
  engine::KeyboardOn = true;
  engine::SelectPart = 2;
  live->EnableMeterTimer();
  Drain({TEventData::Make(0x91, 64, 100), TEventData::Make(0x90, 60, 25)});
  EXPECT_EQ(dinMeter, 10);  // the selected part's velocity / 10
  EXPECT_TRUE(keys[64]);
  EXPECT_FALSE(keys.contains(60));  // another part
  EXPECT_EQ(bars, (std::vector<std::pair<int, int>>{{2, 100}, {1, 25}}));
  EXPECT_EQ(bar->OutMeter->Position(), 7);
  // A note-on with velocity 0 is a note-off in MIDI, so the key must come up.
  Drain({TEventData::Make(0x91, 64, 0)});
  EXPECT_FALSE(keys[64]);
  Drain({TEventData::Make(0x91, 65, 35)});  // 3.5: to the even neighbour
  EXPECT_EQ(dinMeter, 4);
  // The other half of the rounding rule: 2.5 goes down to 2, where rounding halves up would give
  // 3. The 12.7 that follows is no tie and gives 13.
  Drain({TEventData::Make(0x91, 65, 25)});
  EXPECT_EQ(dinMeter, 2);
  Drain({TEventData::Make(0x91, 65, 127)});
  EXPECT_EQ(dinMeter, 13);

  bars.clear();
  // Thirty ticks are enough for the highest bar: part 2 stands at 127, and 24 steps of 5 bring it
  // to 7.
  for (int tick = 0; tick < 30; ++tick) live->Timer1Timer();
  EXPECT_EQ(dinMeter, 0);
  EXPECT_EQ(bar->OutMeter->Position(), 0);
  // Each bar falls by 5 per tick until it rests.
  EXPECT_EQ(bars.front(), (std::pair<int, int>{1, 20}));
  EXPECT_LE(engine::Display_Dinamic_Bar[1], 7);
  EXPECT_LE(engine::Display_Dinamic_Bar[2], 7);
  EXPECT_FALSE(live->Timer1.isActive());  // everything fell back, Play is up
}

// Levels 2 and 1 both get a mark of 128 on the first tick and are then set to 3. No note has
// sounded, so it is Play being down that keeps the timer running.
TEST_F(LiveDisplayTest, MeterTimerDrawsPresenceMarksAndRunsWhilePlayIsDown) {
  engine::GlobalMixerOn = true;
  engine::Display_Dinamic_Bar[1] = 2;
  engine::Display_Dinamic_Bar[10] = 1;
  Click(bar->PlayBtn);
  ASSERT_TRUE(live->Timer1.isActive());
  live->Timer1Timer();
  EXPECT_EQ(marks, (std::vector<std::pair<int, int>>{{1, 128}, {10, 128}}));
  EXPECT_EQ(engine::Display_Dinamic_Bar[1], 3);
  EXPECT_EQ(engine::Display_Dinamic_Bar[10], 3);
  live->Timer1Timer();
  EXPECT_TRUE(live->Timer1.isActive());
}

// A message sent with Play up lights the meter and starts the timer by itself. Seven ticks bring
// the meter from 7 to 0, and the timer then stops.
TEST_F(LiveDisplayTest, AnOutputMeterLitByALiveSend) {
  editors::OUT_DATA_MIDI(4, 7, 99);
  EXPECT_EQ(bar->OutMeter->Position(), 7);
  EXPECT_TRUE(live->Timer1.isActive());
  for (int tick = 0; tick < 7; ++tick) live->Timer1Timer();
  EXPECT_EQ(bar->OutMeter->Position(), 0);
  EXPECT_FALSE(live->Timer1.isActive());
}

TEST_F(LiveDisplayTest, LoopPlaysBarsThreeToFiveAndJumpsBackWithNoNoteLeftSounding) {
  // The loop bounds count bars and beats from 1, the player from 0: bar 3, beat 1 here is
  // SetBarPos(2, 0, 0). The end bar is played in full, so the jump is due once the player reaches
  // bar index 5.
  engine::inBarRiloop = 3;
  engine::inBeatRiloop = 1;
  engine::inTickRiloop = 0;
  engine::edBarRiloop = 5;
  bar->Riloop->SetChecked(true);
  engine::Apply = true;
  player.SetBarPos(2, 0, 0);
  bar->SongPosition->setValue(2);
  Click(bar->PlayBtn);
  std::vector<std::int64_t> barsShown;
  bool jumped = false;
  // The limit of 200 steps of 60 ms, 12 seconds of song, makes a loop that never jumps fail at the
  // assertion below instead of hanging the test.
  for (int step = 0; step < 200 && !jumped; ++step) {
    clock.Advance(60);
    // Taken after the clock moves but before the update tick, so a position that drops between the
    // two snapshots can only come from the jump made in that tick.
    const auto before = player.Snapshot();
    live->UdateTimerTimer();
    barsShown.push_back(before.bar);
    const auto after = player.Snapshot();
    if (after.position < before.position) {
      jumped = true;
      EXPECT_EQ(before.bar, 5);  // bar 6 had begun
      // The jump is noticed only on an update tick, so it may come up to one 60 ms step after the
      // end of the loop; the 4 ms are tolerance.
      EXPECT_LT(before.time - 5 * kBarMs, 60 + 4);
      EXPECT_EQ(after.bar, 2);
      EXPECT_EQ(after.beat, 0);
      EXPECT_EQ(after.tick, 0);
      EXPECT_EQ(Sounding(), 0);
      EXPECT_FALSE(engine::FPlay_first);
      EXPECT_EQ(bar->SongPosition->value(), 2);
    }
  }
  ASSERT_TRUE(jumped);
  EXPECT_EQ(barsShown.front(), 2);
  EXPECT_TRUE(std::find(barsShown.begin(), barsShown.end(), 4) != barsShown.end());
  // Every note switched on went off again on the wire.
  std::map<std::pair<int, int>, int> on;
  // Adds one for each note-on and takes one away for each note-off, by channel and note. A balance
  // below zero is accepted, since a spare note-off leaves nothing sounding. The count must come
  // before playing goes on, when new notes may be held.
  for (const auto& m : rec.messages()) {
    if ((m[0] & 0xF0) == 0x90 && m[2] > 0) ++on[{m[0] & 0x0F, m[1]}];
    if ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0)) --on[{m[0] & 0x0F, m[1]}];
  }
  for (const auto& [key, count] : on) EXPECT_LE(count, 0) << key.first << "/" << key.second;
  // The loop goes on.
  PlayFor(kBarMs);
  EXPECT_EQ(player.Snapshot().bar, 3);
}

TEST_F(LiveDisplayTest, TheSongEndingReleasesPlayEvenWhenAnEarlierBarWasShown) {
  // The last note-off lies just after the last bar line.
  Load(Song(2, -1, 10), 2);
  Click(bar->PlayBtn);
  PlayFor(2 * kBarMs - 60);  // the display shows bar 2 at most
  EXPECT_LT(bar->SongPosition->value(), bar->SongPosition->maximum());
  // Moves the clock alone, unlike PlayFor, so the display never sees the last position and cannot
  // release Play by comparing it with the slider's maximum.
  clock.Advance(200);  // past the end, no update tick in between
  EXPECT_FALSE(player.Play());
  ASSERT_FALSE(posted.empty());
  // The player has already ended by itself; the work it left in the queue has to run before the
  // button and timer are checked.
  RunPosted();
  EXPECT_FALSE(bar->PlayBtn->Checked());
  EXPECT_EQ(bar->Picture(bar->PlayBtn), shell::picPlayUp);
  EXPECT_FALSE(live->UdateTimer.isActive());
  EXPECT_EQ(Sounding(), 0);
}

// The stop goes to the player directly and not through the bar. The update timer stops at once,
// while the Play button stays down.
TEST_F(LiveDisplayTest, AStopByTheUserOnlyStopsTheUpdateTimer) {
  Click(bar->PlayBtn);
  PlayFor(600);
  ASSERT_TRUE(live->UdateTimer.isActive());
  player.Stop();
  EXPECT_FALSE(live->UdateTimer.isActive());
  EXPECT_TRUE(bar->PlayBtn->Checked());
}

// When playing stops, by the user or at the end of the song, the user is told
// of the cycles the MIDI server missed and the messages the device could not
// take while the song played, once; trouble from before the start is not told.
TEST_F(LiveDisplayTest, TroubleOfTheDeviceWhilePlayingIsToldWhenPlayingStops) {
  struct Case {
    // Each pair holds the missed cycles, then the messages not handed over. Only what is added
    // during play counts: {5, 2} before and {3, 0} during must report 3 cycles, not 8.
    platform::MidiOutTrouble before, during;
    bool toTheEnd;
    std::vector<std::string> told;
  };
  const std::string missed3 =
      "While the song played, the MIDI server reported 3 cycles it could not complete in time: messages sent "
      "then may have arrived late or not at all.";
  const Case cases[] = {
      {{}, {}, false, {}},
      {{}, {3, 0}, false, {missed3}},
      {{5, 2}, {3, 0}, true, {missed3}},
      {{4, 0}, {}, true, {}},
      {{},
       {1, 2},
       false,
       {"While the song played, the MIDI server reported 1 cycle it could not complete in time: messages "
        "sent "
        "then may have arrived late or not at all.\n2 messages could not be handed to the MIDI device and "
        "were "
        "not sent."}},
      {{}, {0, 1}, true, {"1 message could not be handed to the MIDI device and was not sent."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.told));
    // Each case a run of its own: the missed cycles are told once a run.
    live.reset();
    // The old display is destroyed first, so two of them never work on the same bar at once.
    live = std::make_unique<shell::TLiveDisplay>(*bar);
    Load(Song(2), 2);
    player.Rewind();
    boxes.clear();
    rec.AddTrouble(c.before);
    player.SetPlay(true);
    PlayFor(600);
    ASSERT_TRUE(player.Play());
    rec.AddTrouble(c.during);
    if (c.toTheEnd) {
      // With the 600 ms already played, two more bars run past the end of the two-bar song, so it
      // stops by itself.
      PlayFor(2 * kBarMs);
    } else {
      player.Stop();
    }
    // Told once the stop is done, not while it stops.
    EXPECT_TRUE(boxes.texts().empty());
    // The message waits in the event queue, so it appears only when events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts(), c.told);
    // Told once: a second stop says nothing more.
    boxes.clear();
    player.Stop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.texts().empty());
    // Cycles missed in a later play of the run are not told again; messages
    // the device could not take are.
    player.Rewind();
    player.SetPlay(true);
    PlayFor(600);
    rec.AddTrouble({2, 1});
    player.Stop();
    QCoreApplication::processEvents();
    // Decides whether the second report has the line on cycles. After {3, 0} during the first play
    // it holds only the undelivered message; after {0, 1} it also tells of the 2 new cycles.
    const bool missedTold = c.during.missedCycles > 0;
    EXPECT_EQ(
        boxes.texts(),
        std::vector<std::string>{
            std::string(missedTold ? ""
                                   : "While the song played, the MIDI server reported 2 cycles it could not "
                                     "complete in time: messages sent then may have arrived late or not at "
                                     "all.\n") +
            "1 message could not be handed to the MIDI device and was not sent."});
  }
}

TEST_F(LiveDisplayTest, PositionTimeAndTempoOnTheBar) {
  // Bar and beat count from 0 in the player and are shown from 1, while the tick is shown as it
  // is: 3, 2, 17 reads 4, 3, 17. The slider keeps the bar from 0.
  player.SetBarPos(3, 2, 17);
  live->DisplayCurrentPosition();
  EXPECT_EQ(bar->PosDisplay->BoxText(0), "4");
  EXPECT_EQ(bar->PosDisplay->BoxText(1), "3");
  EXPECT_EQ(bar->PosDisplay->BoxText(2), "17");
  EXPECT_EQ(bar->TimeDisplay->Time(), player.Time());
  EXPECT_EQ(bar->BPM->text(), "120");
  EXPECT_EQ(bar->SongPosition->value(), 3);
  // While this flag is up the slider must not follow the player, so it stays at 3 although the
  // song moves to bar index 5.
  engine::fsUserBarPositionControl = true;
  player.SetBarPos(5, 0, 0);
  live->DisplayCurrentPosition();
  EXPECT_EQ(bar->SongPosition->value(), 3);  // the user holds it
}

}  // namespace
