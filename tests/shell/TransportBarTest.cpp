// The transport bar on a real player: what Play, Rec, fast forward, Stop and
// Panic send and do, the position boxes and the space-bar seek, the tempo
// window, and the go-to and loop dialogs.

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "kit/KitControls.h"
#include "kit/KitGraph.h"
#include "kit/KitLabels.h"
#include "shell/SetupSender.h"
#include "tests/shell/TransportFixture.h"
#include "tests/support/TestSupport.h"

using namespace transporttest;
using controls::TIcColBitBtn;
namespace fs = std::filesystem;

namespace {

// Adds nothing to the fixture and gives the tests their suite name. The bar, player, recorder
// `rec`, message boxes, dialog `script` and `program` hooks used below are inherited, so a change
// to the fixture reaches each of these tests.
class TransportBarTest : public TransportFixture {};

// The basic set-up of part `part` (1-based) from `source`.
std::vector<std::string> BasicSetUp(int part, const engine::TParte& source) {
  // Parts count from 1 and MIDI channels from 0. Part 10 gives channel 9, so its status bytes are
  // B9 and C9.
  const auto ch = static_cast<std::uint8_t>(part - 1);
  // The order is part of the expectation, because the tests compare whole lists. Bank comes just
  // before the program change, as MIDI applies a bank select with the next program change. The
  // program change has one data byte, the controllers two.
  return Hex({{static_cast<std::uint8_t>(0xB0 | ch), 7, source.Volume},
              {static_cast<std::uint8_t>(0xB0 | ch), 10, source.Pan},
              {static_cast<std::uint8_t>(0xB0 | ch), 91, source.Reverb},
              {static_cast<std::uint8_t>(0xB0 | ch), 93, source.Chorus},
              {static_cast<std::uint8_t>(0xB0 | ch), 0, source.Bank},
              {static_cast<std::uint8_t>(0xC0 | ch), source.ProgCh}});
}

// Joins the lists in the order given. An empty list adds nothing, so an optional block can stand
// in its place without a special case.
std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Expected directly before the basic set-up of part 10, both at the first bar and later in the
// song. It is absent when that part has LiveDrum set.
const std::string kDrumMode10 = "F0 26 7B 0F 00 09 01 F7";

// The two models get different volumes, 50 in Parte and 90 in Header_Parte, so the recorded bytes
// show which one Play read. The full message list is then compared, which pins the order as well
// as the content.
TEST_F(TransportBarTest, PlayAtTheFirstBarSendsTheHeldSetUpFirst) {
  // The held header differs from the edited model: the first bar takes the header.
  engine::Parte[1].Volume = 50;
  engine::Header_Parte[1].Volume = 90;
  engine::Header_Parte[1].TVAAttack = 20;  // away from its default: part of the voice block
  Click(bar->PlayBtn);
  ASSERT_TRUE(bar->PlayBtn->Checked());
  EXPECT_TRUE(player.Play());
  EXPECT_FALSE(engine::FPlay_first);
  EXPECT_TRUE(live->UdateTimer.isActive());
  EXPECT_TRUE(live->Timer1.isActive());
  EXPECT_EQ(bar->Picture(bar->PlayBtn), shell::picPlayDown);

  const auto sent = rec.sent();
  const auto wire = Wire();
  // Two messages are needed before sent[1] is read below. The first message must stand alone for
  // at least 10 ms before the next one goes out.
  ASSERT_GE(wire.size(), 2u);
  EXPECT_EQ(wire.front(), "F0 26 7B 0E 00 01 F7");
  EXPECT_GE(sent[1].time - sent[0].time, std::chrono::milliseconds(10));

  // What the set-up sender sends for this song, recorded on its own.
  const std::size_t afterInit = wire.size();
  // The three senders run after Play's messages were copied into `wire`, so what they send lands
  // behind them in the recorder. Their order here (global parameters, voice of part 1, drum set of
  // part 10) is the order expected from Play. `afterInit` is the length of all Play sent, and
  // therefore where this reference block starts.
  shell::InviaParametriGlobali();
  shell::Invia_parametri_voce(1);
  shell::Invia_parametri_DrumSet(10);
  const auto all = Wire();
  const std::vector<std::string> setUp(all.begin() + static_cast<long>(afterInit), all.end());
  ASSERT_FALSE(setUp.empty());  // the attack at least
  const auto expected = Concat({{"F0 26 7B 0E 00 01 F7"},
                                setUp,
                                BasicSetUp(1, engine::Header_Parte[1]),
                                {kDrumMode10},
                                BasicSetUp(10, engine::Header_Parte[10])});
  EXPECT_EQ(wire, expected);

  // Then the song: its first note.
  rec.clear();
  // The recorder was just cleared, so what is found now comes from the song and not from the
  // set-up. 90 3C 64 is a note-on on channel 1 for note 60 with velocity 100.
  clock.Advance(8);
  ASSERT_FALSE(Wire().empty());
  EXPECT_TRUE(std::find(Wire().begin(), Wire().end(), "90 3C 64") != Wire().end());
}

// The counterpart of the first-bar test: the volume must now be 50, from the edited model,
// although the header still holds 90. The initial message and the global, voice and drum set
// blocks must be missing, which the exact comparison checks.
TEST_F(TransportBarTest, PlayLaterInTheSongSendsOnlyPartModesAndBasicSetUps) {
  engine::Parte[1].Volume = 50;
  engine::Header_Parte[1].Volume = 90;
  // Both the player and the track bar are put at bar 4, counted from 0, so the result does not
  // hang on which of them Play reads. The recorder is cleared afterwards to leave only what the
  // click sends.
  player.SetBarPos(4, 0, 0);
  bar->SongPosition->setValue(4);
  rec.clear();
  Click(bar->PlayBtn);
  EXPECT_TRUE(player.Play());
  EXPECT_EQ(Wire(),
            Concat({BasicSetUp(1, engine::Parte[1]), {kDrumMode10}, BasicSetUp(10, engine::Parte[10])}));
}

// Same start as the previous test, with one flag changed. The expected list loses just the mode
// message; part 10 still gets its basic set-up.
TEST_F(TransportBarTest, ALiveDrumPartGetsNoPartMode) {
  engine::Parte[10].LiveDrum = true;
  player.SetBarPos(4, 0, 0);
  bar->SongPosition->setValue(4);
  rec.clear();
  Click(bar->PlayBtn);
  EXPECT_EQ(Wire(), Concat({BasicSetUp(1, engine::Parte[1]), BasicSetUp(10, engine::Parte[10])}));
}

// Rec pulls Play down with it, yet nothing is sent, unlike a plain Play at the same place. The
// edited volume 33 is copied into the header and n_record goes from 0 to 1. That count must start
// at 0 here, or no hold would be seen.
TEST_F(TransportBarTest, RecWithoutPlayPlaysWithoutSetUpAndHoldsTheHeaderOnce) {
  engine::Parte[1].Volume = 33;
  ASSERT_NE(engine::Header_Parte[1].Volume, 33);
  engine::n_record = 0;
  Click(bar->RecBtn);
  EXPECT_TRUE(bar->RecBtn->Checked());
  EXPECT_TRUE(bar->PlayBtn->Checked());
  EXPECT_TRUE(player.Play());
  EXPECT_TRUE(bar->State().RecDown());
  EXPECT_EQ(Wire(), std::vector<std::string>{});  // no set-up
  EXPECT_EQ(engine::Header_Parte[1].Volume, 33);  // held
  EXPECT_EQ(engine::n_record, 1);
  EXPECT_FALSE(engine::fsMidifileModify);
  EXPECT_EQ(bar->Picture(bar->RecBtn), shell::picRecDown);

  // Released with nothing recorded: the recorded list is freed, no take window.
  int freed = 0, opened = 0;
  // Releasing Rec asks takeRecorded and then takes one of two paths: false frees the recorded
  // list, true opens the take window. The counters show that one path ran and the other did not.
  program.takeRecorded = [] { return false; };
  program.freeRecordedList = [&] { ++freed; };
  program.openTakeWindow = [&] { ++opened; };
  Click(bar->RecBtn);
  EXPECT_FALSE(bar->RecBtn->Checked());
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(opened, 0);

  // A second Rec does not hold again.
  engine::Parte[1].Volume = 44;
  // n_record is already 1 from the first press, so the header keeps 33 although the model now says
  // 44. The press after it releases Rec with takeRecorded answering true, which is the second
  // path.
  Click(bar->RecBtn);
  EXPECT_EQ(engine::Header_Parte[1].Volume, 33);
  program.takeRecorded = [] { return true; };
  Click(bar->RecBtn);
  EXPECT_EQ(opened, 1);
}

// Play is checked in each round, not only in its own, because Rec presses Play as well and has to
// let go of both. The wire is checked once at the end, so a message from any of the four clicks
// would fail the test.
TEST_F(TransportBarTest, WithoutASongTheButtonsAreReleasedAtOnce) {
  engine::fsMidifileOpen = false;
  for (TIcColBitBtn* button : {bar->PlayBtn, bar->StopBtn, bar->AvantiBtn, bar->RecBtn}) {
    SCOPED_TRACE(button->name());
    Click(button);
    EXPECT_FALSE(button->Checked());
    EXPECT_FALSE(bar->PlayBtn->Checked());
    EXPECT_EQ(bar->Picture(bar->PlayBtn), shell::picPlayUp);  // Rec's press showed it down
    EXPECT_EQ(player.State(), midi::stStopped);
  }
  EXPECT_EQ(Wire(), std::vector<std::string>{});
}

// Pressed alone, fast forward springs back and the player stays stopped. With Play down the two
// buttons change places, and pressing Play again returns to normal speed without a stop in
// between.
TEST_F(TransportBarTest, FastForwardOnlyWhilePlayIsDown) {
  Click(bar->AvantiBtn);
  EXPECT_FALSE(bar->AvantiBtn->Checked());
  EXPECT_EQ(player.State(), midi::stStopped);

  Click(bar->PlayBtn);
  Click(bar->AvantiBtn);
  EXPECT_TRUE(bar->AvantiBtn->Checked());
  EXPECT_FALSE(bar->PlayBtn->Checked());
  EXPECT_EQ(player.State(), midi::stFastForward);
  PlayFor(600);
  // The clock did not move between the two clicks, so the whole 600 ms ran in fast forward and the
  // song time is 2400.
  EXPECT_EQ(player.Time(), 4 * 600);  // four times the speed

  Click(bar->PlayBtn);
  EXPECT_TRUE(bar->PlayBtn->Checked());
  EXPECT_FALSE(bar->AvantiBtn->Checked());
  EXPECT_EQ(bar->Picture(bar->AvantiBtn), shell::picAvantiUp);
  EXPECT_EQ(player.State(), midi::stPlaying);
}

TEST_F(TransportBarTest, StopAndRewind) {
  Click(bar->PlayBtn);
  // With four beats a bar at 120 beats a minute, a bar lasts 2000 ms. After 2400 ms the song is in
  // its second bar, which the track bar counts as 1.
  PlayFor(2400);
  EXPECT_EQ(bar->SongPosition->value(), 1);
  Click(bar->StopBtn);
  EXPECT_EQ(player.State(), midi::stStopped);
  EXPECT_FALSE(bar->PlayBtn->Checked());
  EXPECT_TRUE(bar->StopBtn->Checked());
  EXPECT_EQ(bar->Picture(bar->StopBtn), shell::picStopDown);
  EXPECT_FALSE(live->UdateTimer.isActive());
  EXPECT_EQ(Sounding(), 0);

  // Rewind acts as a push and not as a latch: its picture is up again afterwards, and it also
  // releases the Stop button that was left down. The track bar shows 0 while the position box
  // shows 1, since the boxes count bars from 1.
  Click(bar->DietroBtn);
  EXPECT_EQ(player.Position(), 0);
  EXPECT_EQ(bar->SongPosition->value(), 0);
  EXPECT_EQ(bar->PosDisplay->BoxText(0), "1");
  EXPECT_EQ(bar->Picture(bar->DietroBtn), shell::picDietroUp);
  EXPECT_FALSE(bar->StopBtn->Checked());
}

// Notes must be sounding before the press, otherwise the silence afterwards would prove nothing.
// The recorder is cleared at that point so that only Panic's own messages are looked at.
TEST_F(TransportBarTest, PanicStopsTheSongAndSilencesEveryPart) {
  Click(bar->PlayBtn);
  PlayFor(1000);
  ASSERT_GT(Sounding(), 0);
  rec.clear();
  inputsim::Press(bar->Panic, QPoint(5, 5));
  inputsim::Release(bar->Panic, QPoint(5, 5));
  EXPECT_EQ(player.State(), midi::stStopped);
  EXPECT_FALSE(bar->PlayBtn->Checked());
  EXPECT_EQ(Sounding(), 0);
  // Three controllers on each of 16 channels make 48 messages, from B0 78 00 to BF 7B 00. They are
  // all sound off (120), reset all controllers (121) and all notes off (123), sent channel by
  // channel.
  std::vector<std::string> cuts;
  for (int ch = 0; ch < 16; ++ch)
    for (const std::uint8_t cc : {120, 121, 123})
      cuts.push_back(Hex({{std::uint8_t(0xB0 | ch), cc, 0}}).front());
  // Only the tail is compared, because stopping the song may send messages of its own first. The
  // 48 cuts must come last, so that no later message can start a sound again.
  const auto wire = Wire();
  ASSERT_GE(wire.size(), cuts.size());
  EXPECT_EQ(std::vector<std::string>(wire.end() - static_cast<long>(cuts.size()), wire.end()), cuts);
  const std::size_t before = rec.count();
  PlayFor(600);
  EXPECT_EQ(rec.count(), before);  // nothing more plays
}

// Left steps a box up and right steps it down. Beat index 3 plus one carries into bar 1, beat 0.
// Stepping down from bar 0 cannot go lower and lands on the start of the song, dropping beat 2 and
// tick 100. The other two cases carry nothing: bar 2 becomes 3 and tick 7 becomes 6, with the
// remaining values kept.
TEST_F(TransportBarTest, PositionBoxesStepThePosition) {
  struct Case {
    const char* name;
    int bar, beat, tick;  // from 0
    Qt::MouseButton button;
    int box;
    std::int64_t wantBar, wantBeat, wantTick;
  } cases[] = {
      {"left on the beat box at beat 4", 0, 3, 0, Qt::LeftButton, 1, 1, 0, 0},
      {"right on the bar box in bar 1", 0, 2, 100, Qt::RightButton, 0, 0, 0, 0},
      {"left on the bar box", 2, 1, 7, Qt::LeftButton, 0, 3, 1, 7},
      {"right on the tick box", 2, 1, 7, Qt::RightButton, 2, 2, 1, 6},
  };
  // The display gets a fixed size and is painted before TextRect is asked where its boxes lie.
  // Each click then goes to the middle of the box it is meant for.
  bar->PosDisplay->resize(126, 22);
  bar->PosDisplay->ensurePainted();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player.SetBarPos(c.bar, c.beat, c.tick);
    const platform::Rect r = bar->PosDisplay->TextRect(c.box);
    const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    inputsim::Press(bar->PosDisplay, {at.x(), at.y()}, c.button);
    inputsim::Release(bar->PosDisplay, {at.x(), at.y()}, c.button);
    const midi::TPlayerPosition p = player.Snapshot();
    EXPECT_EQ(p.bar, c.wantBar);
    EXPECT_EQ(p.beat, c.wantBeat);
    EXPECT_EQ(p.tick, c.wantTick);
    // No DisplayCurrentPosition call comes before this check, so the click itself has to update
    // the display.
    EXPECT_EQ(bar->PosDisplay->Bar(), c.wantBar);  // shown at once
  }
}

// Holding space separates the track bar from the player: the press raises the flag, and the value
// can then change to 7 without the display pulling it back. The release seeks to that bar and
// lowers the flag. Beat 2 and tick 30 of the old position are not carried over.
TEST_F(TransportBarTest, SpaceSeeksToTheStartOfTheBarShown) {
  player.SetBarPos(1, 2, 30);
  inputsim::KeyPress(bar->SongPosition, Qt::Key_Space);
  EXPECT_TRUE(engine::fsUserBarPositionControl);
  bar->SongPosition->setValue(7);
  live->DisplayCurrentPosition();
  EXPECT_EQ(bar->SongPosition->value(), 7);  // the display leaves it to the user
  inputsim::KeyRelease(bar->SongPosition, Qt::Key_Space);
  EXPECT_FALSE(engine::fsUserBarPositionControl);
  const midi::TPlayerPosition p = player.Snapshot();
  EXPECT_EQ(p.bar, 7);
  EXPECT_EQ(p.beat, 0);
  EXPECT_EQ(p.tick, 0);
  // Shown as bar 8, beat 1, tick 0.
  EXPECT_EQ(bar->PosDisplay->BoxText(0), "8");
  EXPECT_EQ(bar->PosDisplay->BoxText(1), "1");
  EXPECT_EQ(bar->PosDisplay->BoxText(2), "0");
}

TEST_F(TransportBarTest, ASpaceReleaseThatCannotReachTheTrackBarEndsTheHold) {
  struct Way {
    const char* name;
    std::function<void(shell::Tplay_bar&)> loseRelease;
  };
  // The first way moves the focus for real. The next two send the focus-out event by hand, because
  // its reason is what tells them apart. The last two hide the window and disable the control,
  // after which no key release would be delivered either.
  const Way ways[] = {
      {"focus to another control of the bar", [](shell::Tplay_bar& b) { b.BPM->setFocus(); }},
      {"the bar's window no longer active",
       [](shell::Tplay_bar& b) {
         QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
         QApplication::sendEvent(b.SongPosition, &out);
       }},
      {"another window takes the focus",
       [](shell::Tplay_bar& b) {
         QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
         QApplication::sendEvent(b.SongPosition, &out);
       }},
      {"the bar's window hidden", [](shell::Tplay_bar& b) { b.hide(); }},
      {"the track bar disabled", [](shell::Tplay_bar& b) { b.SongPosition->setEnabled(false); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Each round first undoes what the previous way did: the bar is shown again, the track bar
    // enabled and the focus brought back. The window has to be the active one, since Qt gives the
    // keyboard focus only to a widget in the active window.
    bar->show();
    bar->SongPosition->setEnabled(true);
    bar->BPM->setFocusPolicy(Qt::ClickFocus);
    QApplication::setActiveWindow(bar.get());
    bar->SongPosition->setFocus();
    player.SetBarPos(2, 0, 0);
    live->DisplayCurrentPosition();
    inputsim::KeyPress(bar->SongPosition, Qt::Key_Space);
    ASSERT_TRUE(engine::fsUserBarPositionControl);
    // The value 5 differs from the player's bar 2 so that the two outcomes can be told apart.
    // Ending the hold this way drops the chosen bar; a normal release would have moved the player
    // to 5.
    bar->SongPosition->setValue(5);

    way.loseRelease(*bar);
    EXPECT_FALSE(engine::fsUserBarPositionControl);
    // The bar follows the song again (and the player was not moved).
    EXPECT_EQ(player.Snapshot().bar, 2);
    player.SetBarPos(4, 0, 0);
    live->DisplayCurrentPosition();
    EXPECT_EQ(bar->SongPosition->value(), 4);
  }
  // The space bar held elsewhere is none of the track bar's business: losing
  // the focus then leaves the flag alone.
  bar->show();
  // The flag is raised without a key press on the track bar, so the track bar does not own the
  // hold and must not end it. The test lowers the flag by hand afterwards because it is global to
  // the engine.
  engine::fsUserBarPositionControl = true;
  QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(bar->SongPosition, &out);
  EXPECT_TRUE(engine::fsUserBarPositionControl);
  engine::fsUserBarPositionControl = false;
}

// The label shows the song's tempo times the percentage: 120 at 150% is 180. At 152% it is 182.4,
// shown as 182. The percentage belongs to the tempo it was set for and falls back to 100 when the
// song reaches a new one.
TEST_F(TransportBarTest, TempoWindowScalesTheLabelUntilTheSongsTempoChanges) {
  Load(Song(8, 3), 7);
  live->DisplayCurrentPosition();
  EXPECT_EQ(bar->BPM->text(), "120");
  bar->PlaybackTempo1Click();
  ASSERT_TRUE(bar->fmPlaybackTempo);
  EXPECT_EQ(bar->fmPlaybackTempo->windowTitle(), "Time Adjust");
  EXPECT_EQ(bar->fmPlaybackTempo->TrackBar1->value(), 100);
  bar->fmPlaybackTempo->TrackBar1->setValue(150);
  EXPECT_EQ(bar->BPM->text(), "180");
  EXPECT_EQ(bar->fmPlaybackTempo->Panel1->text(), "150%");
  EXPECT_EQ(player.TempoPercent(), 150);
  // Arrow keys on the slider, then the display: the percentage holds.
  inputsim::Key(bar->fmPlaybackTempo->TrackBar1, Qt::Key_Right);
  inputsim::Key(bar->fmPlaybackTempo->TrackBar1, Qt::Key_Right);
  // The display runs twice on purpose. The second pass sees a label that already holds the scaled
  // figure and must neither scale it again nor take it for a tempo change in the song.
  live->DisplayCurrentPosition();
  live->DisplayCurrentPosition();
  EXPECT_EQ(player.TempoPercent(), 152);
  EXPECT_EQ(bar->BPM->text(), "182");
  // The song's tempo changes at bar 4: 100 and the percentage back to 100.
  player.SetBarPos(3, 1, 0);
  live->DisplayCurrentPosition();
  EXPECT_EQ(bar->BPM->text(), "100");
  EXPECT_EQ(player.TempoPercent(), 100);

  bar->fmPlaybackTempo->Help->click();
  EXPECT_EQ(helpPages, std::vector<std::string>{"help/song.html"});
  bar->fmPlaybackTempo->btnResetClick();
  EXPECT_EQ(bar->fmPlaybackTempo->TrackBar1->value(), 100);
  // The same handler opens and closes the window, and the pointer is empty again once it is
  // closed.
  bar->PlaybackTempo1Click();  // closes it
  EXPECT_FALSE(bar->fmPlaybackTempo);
}

// The dialog counts bars and beats from 1 but ticks from 0, so 5, 3, 10 becomes 4, 2, 10 in the
// player. The second case starts where the first one ended, hence the shown bar is compared with a
// snapshot taken in each round.
TEST_F(TransportBarTest, GotoPositionDialog) {
  player.SetBarPos(2, 1, 15);
  struct Case {
    const char* name;
    const char* barText;  // typed over the bar edit; nullptr: a number
    int bar, beat, tick;
    bool accepted;
  } cases[] = {
      {"to bar 5 beat 3 tick 10", nullptr, 5, 3, 10, true},
      {"not a number", "x", 1, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    const auto before = player.Snapshot();
    int shownBar = 0;
    // Plays the user's part while the dialog is up. It captures this round's locals by reference,
    // so it has to be set anew in each round before the click.
    script = [&](QDialog& d) {
      auto& dialog = dynamic_cast<shell::TGotoPositionDlg&>(d);
      EXPECT_EQ(dialog.windowTitle(), "Goto Position");
      shownBar = dialog.edBar->value();
      dialog.edBar->setValue(c.bar);
      dialog.edBeat->setValue(c.beat);
      dialog.edTick->setValue(c.tick);
      // The text goes in after setValue, which would overwrite it. Setting it on the inner line
      // edit bypasses the spin box's validator, which would refuse a typed x.
      if (c.barText) dialog.edBar->findChild<QLineEdit*>()->setText(c.barText);
      dialog.OKBtnClick();
      return dialog.result();
    };
    Click(bar->GotoPos);
    EXPECT_EQ(shownBar, before.bar + 1);
    const auto p = player.Snapshot();
    if (c.accepted) {
      EXPECT_EQ(p.bar, c.bar - 1);
      EXPECT_EQ(p.beat, c.beat - 1);
      EXPECT_EQ(p.tick, c.tick);
      EXPECT_EQ(bar->PosDisplay->Bar(), c.bar - 1);
      EXPECT_TRUE(boxes.texts().empty());
    } else {
      EXPECT_EQ(p.position, before.position);
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{"'x' is not a valid integer value."});
    }
  }
}

// Song > Go To > Start, End and Position: the position display and the
// song-position bar show the new place at once, playing or not.
TEST_F(TransportBarTest, GoToMovesTheDisplayAndTheBarAtOnce) {
  script = [](QDialog& d) {
    auto& dialog = dynamic_cast<shell::TGotoPositionDlg&>(d);
    dialog.edBar->setValue(4);
    dialog.edBeat->setValue(2);
    dialog.edTick->setValue(0);
    dialog.OKBtnClick();
    return dialog.result();
  };
  // The song's last bar, as the open finds it for the position bar.
  player.SetEndPosition();
  // The end bar is asked of the player and not written as a number, so the test still holds if the
  // fixture's song changes length.
  const std::int64_t endBar = player.Snapshot().bar;
  bar->SongLoaded(static_cast<int>(endBar));
  const struct {
    const char* name;
    std::function<void()> go;
    std::int64_t bar;  // where the player stands after it
  } moves[] = {
      {"end", [&] { bar->End1Click(); }, endBar},
      {"start", [&] { bar->Start1Click(); }, 0},
      {"position", [&] { bar->Position1Click(); }, 3},
      {"end again", [&] { bar->End1Click(); }, endBar},
  };
  for (const bool playing : {false, true}) {
    for (const auto& m : moves) {
      SCOPED_TRACE(std::string(m.name) + (playing ? " while playing" : ""));
      // Each move starts from bar 2, beat 1, tick 5, which is none of the targets, so a command
      // that does nothing is noticed.
      player.SetBarPos(2, 1, 5);
      live->DisplayCurrentPosition();
      // The player is started directly, without the Play button and its set-up. The clock is not
      // advanced, so the position read afterwards is the one the command set.
      if (playing) player.SetPlay(true);
      m.go();
      const auto p = player.Snapshot();
      EXPECT_EQ(p.bar, m.bar);
      EXPECT_EQ(bar->PosDisplay->Bar(), p.bar);
      EXPECT_EQ(bar->PosDisplay->BoxText(0), std::to_string(p.bar + 1));
      EXPECT_EQ(bar->SongPosition->value(), p.bar);
      // Queued events run only after the checks, which shows that the new place did not depend on
      // them. They are cleared out here so that they cannot spill into the next move.
      RunPosted();
    }
  }
}

// At the song's end Play and Rec say why nothing plays and leave the
// buttons up: nothing plays, nothing is recorded, the header is not held. A
// recording that reaches the end of the song ends with it.
TEST_F(TransportBarTest, PlayAndRecAtTheSongsEndSayWhyAndRecordNothing) {
  // takeRecorded answers true on purpose: if the refused Rec went through the normal release, the
  // take window would open and the counter would show it.
  int cleared = 0, opened = 0;
  program.clearOverdubCounts = [&] { ++cleared; };
  program.takeRecorded = [] { return true; };
  program.openTakeWindow = [&] { ++opened; };
  engine::n_record = 0;
  // Play comes a second time after Rec to show that the refused recording leaves no state that
  // changes Play's answer.
  for (TIcColBitBtn* button : {bar->PlayBtn, bar->RecBtn, bar->PlayBtn}) {
    SCOPED_TRACE(button->name());
    bar->End1Click();
    boxes.clear();
    rec.clear();
    Click(button);
    EXPECT_FALSE(bar->PlayBtn->Checked());
    EXPECT_FALSE(bar->RecBtn->Checked());
    EXPECT_EQ(bar->Picture(bar->PlayBtn), shell::picPlayUp);
    EXPECT_EQ(player.State(), midi::stStopped);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find("at its end"), std::string::npos) << boxes.texts()[0];
    EXPECT_EQ(Wire(), std::vector<std::string>{});
  }
  EXPECT_EQ(engine::n_record, 0);
  EXPECT_EQ(cleared, 0);
  EXPECT_EQ(opened, 0);

  // From an earlier bar Rec records, up to the end of the song, where the
  // recording ends with it and the take is offered.
  boxes.clear();
  bar->Start1Click();
  // Three bars of time from bar 6 are enough to run past the end of the song. Nobody releases Rec
  // here; the end of the song does it, and the take window opens once, as after a click.
  player.SetBarPos(6, 0, 0);
  Click(bar->RecBtn);
  EXPECT_TRUE(bar->RecBtn->Checked());
  EXPECT_TRUE(player.Play());
  PlayFor(3 * kBarMs);
  EXPECT_EQ(player.State(), midi::stStopped);
  EXPECT_FALSE(bar->PlayBtn->Checked());
  EXPECT_FALSE(bar->RecBtn->Checked());
  EXPECT_FALSE(bar->State().RecDown());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
}

// The engine's loop values are set to figures that no case uses together, so a rejected dialog can
// be shown to have left them alone. The case that applies stands last because it overwrites them
// for good.
TEST_F(TransportBarTest, LoopDialogReadsAndChecksTheEditsBeforeItJumps) {
  engine::inBarRiloop = 1;
  engine::inBeatRiloop = 1;
  engine::inTickRiloop = 1;
  engine::edBarRiloop = 10;
  struct Case {
    const char* name;
    int in[3], ed[3];
    const char* badText;  // typed over the start-beat edit
    bool applied;
    const char* message;
  } cases[] = {
      {"start after the end", {6, 1, 0}, {5, 4, 0}, nullptr, false, "The loop start is after the loop end."},
      {"not a number", {3, 2, 5}, {5, 1, 0}, "?", false, "'?' is not a valid integer value."},
      {"cancelled", {3, 2, 5}, {5, 1, 0}, nullptr, false, nullptr},
      {"bar 3 beat 2 tick 5 to bar 5", {3, 2, 5}, {5, 1, 0}, nullptr, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    player.SetBarPos(0, 0, 0);
    // The case's name decides whether the script cancels, so renaming that row would turn it into
    // an accepted dialog.
    const bool cancel = std::string(c.name) == "cancelled";
    script = [&](QDialog& d) {
      auto& form = dynamic_cast<shell::TRiloopForm&>(d);
      EXPECT_EQ(form.windowTitle(), "Loop");
      EXPECT_FALSE(engine::Apply);
      form.inBar->setValue(c.in[0]);
      form.inBeat->setValue(c.in[1]);
      form.inTick->setValue(c.in[2]);
      form.edBarEnd->setValue(c.ed[0]);
      form.edBeatEnd->setValue(c.ed[1]);
      form.edTickEnd->setValue(c.ed[2]);
      if (c.badText) form.inBeat->findChild<QLineEdit*>()->setText(c.badText);
      if (cancel) return int(QDialog::Rejected);
      form.BitBtn3Click();
      return form.result();
    };
    Click(bar->Riloop);
    // The loop button follows the outcome and not the click: after an error or a cancel it is up
    // again. In the first case bar 6 against bar 5 settles the order, even though beat 1 is before
    // beat 4.
    EXPECT_EQ(engine::Apply, c.applied);
    EXPECT_EQ(bar->Riloop->Checked(), c.applied);
    if (c.message)
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
    else
      EXPECT_TRUE(boxes.texts().empty());
    const auto p = player.Snapshot();
    // The engine keeps the figures as typed, counted from 1, while the player jumps to bar 2, beat
    // 1, tick 5, counted from 0. The next click on the button switches the loop off, so the test
    // ends with Apply down.
    if (c.applied) {
      EXPECT_EQ(engine::inBarRiloop, 3);
      EXPECT_EQ(engine::inBeatRiloop, 2);
      EXPECT_EQ(engine::inTickRiloop, 5);
      EXPECT_EQ(engine::edBarRiloop, 5);
      EXPECT_EQ(p.bar, 2);
      EXPECT_EQ(p.beat, 1);
      EXPECT_EQ(p.tick, 5);
      Click(bar->Riloop);  // off again
      EXPECT_FALSE(engine::Apply);
    } else {
      EXPECT_EQ(engine::inBarRiloop, 1);
      EXPECT_EQ(engine::inBeatRiloop, 1);
      EXPECT_EQ(engine::edBarRiloop, 10);
      EXPECT_EQ(p.position, 0);
    }
  }
}

TEST_F(TransportBarTest, PlacementAndPictures) {
  bar->show();
  EXPECT_EQ(bar->windowTitle(), "Transport Bar");
  EXPECT_EQ(bar->size(), QSize(372, 83));
  EXPECT_FALSE(bar->windowFlags() & Qt::WindowStaysOnTopHint);  // above its main window only
  EXPECT_TRUE(bar->windowFlags() & Qt::FramelessWindowHint);
  // At its default place on this screen (until the user moves it).
  EXPECT_EQ(bar->pos(), shell::Tplay_bar::DefaultPlace(bar->screen()->geometry().size()));
  const struct {
    TIcColBitBtn* button;
    int picture;
  } up[] = {{bar->PlayBtn, shell::picPlayUp},     {bar->StopBtn, shell::picStopUp},
            {bar->DietroBtn, shell::picDietroUp}, {bar->AvantiBtn, shell::picAvantiUp},
            {bar->RecBtn, shell::picRecUp},       {bar->GotoPos, shell::picGoto}};
  for (const auto& u : up) EXPECT_EQ(bar->Picture(u.button), u.picture) << u.button->name();
  for (const auto& picture : bar->Play_bar_ImmList) {
    EXPECT_EQ(picture.width(), 40);
    EXPECT_EQ(picture.height(), 20);
  }
  EXPECT_EQ(bar->BPM->text(), "120");
  EXPECT_EQ(bar->OutMeter->LedCount(), 6);
  EXPECT_EQ(bar->SongPosition->focusPolicy(), Qt::ClickFocus);
  EXPECT_EQ(bar->SongPosition->tickPosition(), QSlider::TicksBothSides);

  // The client area: the framed back panel in the bar's colour, the controls on it.
  const kit::TKitBevel& bevel = bar->Panel1->Bevel();
  EXPECT_EQ(bevel.Mode(), kit::TKitBevelMode::bmCustom);
  EXPECT_EQ(bevel.BevelStyleInner(), kit::TKitBevelStyle::bvLowered);
  EXPECT_EQ(bevel.BevelStyleOuter(), kit::TKitBevelStyle::bvRaised);
  EXPECT_EQ(bevel.BevelWidthOuter(), 2);
  EXPECT_EQ(bevel.BorderColor(), platform::colors::BtnText);
  EXPECT_EQ(bevel.BorderWidth(), 1);
  EXPECT_EQ(bevel.ShadowColor(), platform::colors::Gray);
  EXPECT_EQ(bevel.StandardStyle(), kit::TKitBorderStyle::lsDoubleRaised);
  EXPECT_EQ(bar->Panel1->color(), platform::FromQColor(bar->palette().color(QPalette::Window)));
  EXPECT_EQ(bar->Panel1->size(), bar->size());
  // The casts give the list one element type, which a braced list of different widget pointers
  // could not deduce.
  for (const QWidget* child : {static_cast<QWidget*>(bar->PlayBtn), static_cast<QWidget*>(bar->SongPosition),
                               static_cast<QWidget*>(bar->BPM)})
    EXPECT_EQ(child->parentWidget(), bar->Panel1);

  // Every control of the bar lies inside its frame.
  const platform::Rect frameInside = bar->Panel1->AlignRect();
  const QRect insideFrame(frameInside.left, frameInside.top, frameInside.width(), frameInside.height());
  for (const QWidget* child : bar->Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisibleTo(bar.get())) {
      EXPECT_TRUE(insideFrame.contains(child->geometry())) << child->objectName().toStdString();
    }
  }

  // Moving the bar by its panel.
  const QPoint from = bar->pos();
  // The pointer goes from 2, 40 to 32, 60 within the panel, so the window must follow by 30 across
  // and 20 down.
  inputsim::Press(bar->Panel1, {2, 40});
  inputsim::Move(bar->Panel1, {32, 60}, Qt::LeftButton);
  inputsim::Release(bar->Panel1, {32, 60});
  EXPECT_EQ(bar->pos(), from + QPoint(30, 20));

  // The kit captions over the displays and the meter; "Pos." and "Tot.Time"
  // drag the bar as the panel does, "Out" does not.
  struct Caption {
    kit::TKitSimpleLabel* label;
    const char* text;
    const char* font;
    QWidget* below;
    bool drags;
  };
  for (const Caption& c : {Caption{bar->PosLabel, "Pos.", "MS Sans Serif", bar->PosDisplay, true},
                           Caption{bar->TotTimeLabel, "Tot.Time", "MS Sans Serif", bar->TimeDisplay, true},
                           Caption{bar->OutLabel, "Out", "MS Hei", bar->OutMeter, false}}) {
    SCOPED_TRACE(c.text);
    ASSERT_NE(c.label, nullptr);
    EXPECT_EQ(c.label->text(), c.text);
    EXPECT_EQ(c.label->textFont().name(), c.font);
    EXPECT_EQ(c.label->parentWidget(), bar->Panel1);
    EXPECT_TRUE(c.label->Options().Empty());
    EXPECT_TRUE(c.label->isVisibleTo(bar.get()));
    // Sized to its text, inside the bar's frame: the frame's rows above the
    // caption are the frame's, and no text lies under the control below.
    EXPECT_GT(c.label->width(), 0);
    const platform::Rect inside = bar->Panel1->AlignRect();
    EXPECT_GE(c.label->y(), inside.top);
    bar->Panel1->ensurePainted();
    const platform::Bitmap& face = bar->Panel1->surface();
    const QRect box = c.label->geometry();
    // Two pixel counts over the caption's width. `framed` compares each pixel of the frame's rows
    // with column 120 of the same row, so it reaches width times rows only if the caption left the
    // frame untouched. `hidden` counts pixels that are not panel-coloured where the caption's box
    // reaches under the control below; its loop does not run when the box ends above it.
    int framed = 0, hidden = 0;
    for (int x = box.left(); x <= box.right(); ++x) {
      for (int y = 0; y < inside.top; ++y) framed += face.pixel(x, y) == face.pixel(120, y);
      for (int y = c.below->y(); y <= box.bottom(); ++y) hidden += face.pixel(x, y) != bar->Panel1->color();
    }
    EXPECT_EQ(framed, box.width() * inside.top);
    EXPECT_EQ(hidden, 0);
    const QPoint start = bar->pos();
    // The drag is 10 across and 5 down. A caption that does not drag must leave the window exactly
    // where it was.
    inputsim::Press(c.label, {1, 1});
    inputsim::Move(c.label, {11, 6}, Qt::LeftButton);
    inputsim::Release(c.label, {11, 6});
    EXPECT_EQ(bar->pos(), c.drags ? start + QPoint(10, 5) : start);
  }
}

}  // namespace

namespace {

// The go-to and loop dialogs open clear of the bar's position and time
// displays, wherever the bar stands on the screen.
TEST_F(TransportBarTest, GotoAndLoopDialogsOpenClearOfTheDisplays) {
  bar->show();
  const QRect screen = bar->screen()->availableGeometry();
  const QSize size = bar->frameGeometry().size();
  // The default place, three screen corners and the middle, so a dialog placed by a fixed offset
  // from the bar would cover the displays or leave the screen in at least some of them.
  const QPoint places[] = {
      shell::Tplay_bar::DefaultPlace(bar->screen()->geometry().size()),
      screen.topLeft(),
      QPoint(screen.center().x() - size.width() / 2, screen.center().y() - size.height() / 2),
      QPoint(screen.right() - size.width(), screen.top()),
      QPoint(screen.left(), screen.bottom() - size.height()),
  };
  // The displays are children of the panel, so their own coordinates cannot be compared with a
  // top-level dialog's. The union of both rectangles also covers the gap between them.
  const auto global = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  for (const QPoint& place : places) {
    bar->move(place);
    const QRect displays = global(bar->PosDisplay).united(global(bar->TimeDisplay));
    for (const bool loop : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << (loop ? "loop" : "go to") << " with the bar at " << place.x() << "," << place.y());
      QRect shown;
      // Notes where the dialog stands and rejects it, so no round changes the position or the
      // loop. `shown` starts empty each time, and the check after the click catches a dialog that
      // never opened.
      script = [&](QDialog& d) {
        shown = d.frameGeometry();
        return int(QDialog::Rejected);
      };
      if (loop) {
        Click(bar->Riloop);
      } else {
        Click(bar->GotoPos);
      }
      ASSERT_FALSE(shown.isEmpty());
      EXPECT_FALSE(shown.intersects(displays))
          << "dialog " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
      // Part of the dialog on the screen is enough here; it need not fit entirely.
      EXPECT_TRUE(screen.intersects(shown));
    }
  }
}

}  // namespace
