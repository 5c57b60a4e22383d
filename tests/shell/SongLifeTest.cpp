// What belongs to one song stays with it, driven through the program's own
// windows (the main window with its menus and tool buttons, the transport
// bar, the effects editor, the take window, the cut-events and port set-up
// dialogs): a take goes with the song it was recorded on; Yes, then Cancel in
// the save dialog keeps the song; an unreadable file leaves the current song
// open; the kind of a part never carries over to the next song; a take is
// stamped with the player's own position.

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/IcAnalog.h"
#include "controls/IcColBitBtn.h"
#include "editors/Effects.h"
#include "engine/Take.h"
#include "shell/CutEvents.h"
#include "shell/FileHistory.h"
#include "shell/MidiSetup.h"
#include "shell/SongProperties.h"
#include "shell/TakeWindow.h"
#include "shell/TransportBar.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/ManualTimer.h"
#include "tests/engine/SongWriting.h"
#include "tests/shell/MainFixture.h"

using namespace shelltest;
using engine::testing::Hex;

namespace {

void FlushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ClickCentre(QWidget* w) {
  inputsim::Click(w, QPoint(w->width() / 2, w->height() / 2));
}

// Runs `open`, which shows a modal dialog; `withDialog` gets the dialog
// (null when none was shown), which is closed afterwards if still open.
void WithModal(const std::function<void()>& open, const std::function<void(QDialog*)>& withDialog) {
  QTimer::singleShot(0, [withDialog] {
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    withDialog(dialog);
    if (dialog && dialog->isVisible()) dialog->reject();
  });
  // Nothing may wait on a dialog that was not closed.
  QTimer::singleShot(5000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  open();
}

// Part 1 (volume 100, program 5, a second volume change at tick 96, which a
// cut of part 1 removes) and the drum kit on part 10.
std::string FirstSong() {
  return engine::testing::SongCsv({
      "0, Tempo, 500000",
      "0, Control_c, 0, 7, 100\n0, Program_c, 0, 5\n0, Note_on_c, 0, 60, 90\n96, Control_c, 0, 7, 90\n"
      "96, Note_off_c, 0, 60, 0\n384, Note_on_c, 0, 62, 80\n480, Note_off_c, 0, 62, 0",
      "0, Note_on_c, 9, 36, 100\n48, Note_off_c, 9, 36, 0",
  });
}

// The four ways a song is closed.
enum class Closer { Open, Cut, PortDialog, Exit };

const char* Name(Closer c) {
  switch (c) {
    case Closer::Open:
      return "File > Open";
    case Closer::Cut:
      return "Song > Cut Events";
    case Closer::PortDialog:
      return "port set-up dialog";
    case Closer::Exit:
      return "File > Exit";
  }
  return "";
}

class SongLife : public MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    engine::ClearTake();
    screen.emplace(1024);
    main->CreateWindows();
    main->EffectsEditor1Click();
  }

  void TearDown() override {
    MainFixture::TearDown();
    engine::ClearTake();
  }

  shell::Tplay_bar& Bar() const { return *main->play_bar(); }

  // The user turns the effects editor's chorus depth knob (while Rec is down,
  // the message is recorded).
  void TurnChorusDepth(int value) { editors::Finestra_Effect()->Control("cho_dep")->SetDigit(value); }

  // Rec down (the song plays), an edit, Rec up: the take window opens with
  // the take; then Stop.
  void RecordATake(int value) {
    ClickCentre(Bar().RecBtn);
    ASSERT_TRUE(Bar().RecBtn->Checked());
    TurnChorusDepth(value);
    ClickCentre(Bar().RecBtn);
    ASSERT_TRUE(engine::TakeOn);
    ASSERT_NE(shell::Take(), nullptr);
    ClickCentre(Bar().StopBtn);
    ASSERT_FALSE(Bar().PlayDown());
  }

  // Closes the open song the way `closer` does (part 1 ticked for a cut); the
  // open dialog, the save question and the save dialog are answered as the
  // caller scripted them. True when the song was closed.
  bool CloseBy(Closer closer) {
    switch (closer) {
      case Closer::Open: {
        const fs::path before = engine::MIDIFILE_PATH_E_NAME;
        Item("FileOpenSong")->trigger();
        return engine::MIDIFILE_PATH_E_NAME != before;
      }
      case Closer::Cut: {
        const Bytes copy = testsupport::ReadBytes(main->WorkingCopy());
        bool shown = false;
        WithModal([&] { Item("CutEvents1")->trigger(); },
                  [&](QDialog* dialog) {
                    auto* cut = dynamic_cast<shell::TCut_event*>(dialog);
                    shown = cut != nullptr;
                    if (!cut) return;
                    cut->ch[0]->setChecked(true);
                    cut->Button4->click();
                  });
        EXPECT_TRUE(shown);
        return testsupport::ReadBytes(main->WorkingCopy()) != copy;
      }
      case Closer::PortDialog: {
        // Another device, then OK: only a change of device closes the song.
        auto& setup = main->Midi_setup();
        const int other = (setup.cmbInput->currentIndex() + 1) % setup.cmbInput->count();
        setup.cmbInput->setCurrentIndex(other);
        setup.cmbInputChange(other);
        setup.Button1->click();
        return !engine::fsMidifileOpen;
      }
      case Closer::Exit:
        return main->close();
    }
    return false;
  }

  platform::ManualTimer clock{1000};
};

// ---- a take belongs to its song ---------------------------------------------------

// A take waits in the take window; the song it was recorded on is closed: the
// window closes, the take is gone, and nothing of it reaches the next song.
TEST_F(SongLife, ClosingTheSongDiscardsItsPendingTake) {
  const fs::path first = MakeSong("first.mid", FirstSong());
  const fs::path second = MakeSong("second.mid", OtherSong());
  for (const Closer closer : {Closer::Open, Closer::Cut, Closer::PortDialog, Closer::Exit}) {
    SCOPED_TRACE(Name(closer));
    ASSERT_TRUE(OpenFromMenu(first));
    RecordATake(20);
    QPointer<shell::TTake> take = shell::Take();
    if (closer == Closer::Open) dialogs.Choose(second);
    if (closer == Closer::PortDialog) boxes.Answer(platform::IDOK);  // "There is a midifile open. ..."
    ASSERT_TRUE(CloseBy(closer));
    FlushDeletes();
    EXPECT_TRUE(take.isNull());
    EXPECT_FALSE(engine::TakeOn);
    EXPECT_FALSE(engine::TakeRecorded());
    EXPECT_FALSE(engine::RecordEvent().MyList);
    EXPECT_TRUE(engine::SysExBuffer.empty());
    if (closer == Closer::Exit) break;
    // The song now open (the next one, or the cut song) carries none of it.
    if (engine::fsMidifileOpen) {
      const std::string csv = testsupport::MidiToCsv(main->WorkingCopy());
      EXPECT_EQ(csv.find("System_exclusive"), std::string::npos) << csv;
    }
    if (closer == Closer::Open) {
      EXPECT_FALSE(engine::fsMidifileModify);
      EXPECT_EQ(Title(), "QK Lacquer Bench - second.mid");
    }
  }
}

// Rec still down when the song is closed: the take does not open a window
// for a song that is gone.
TEST_F(SongLife, ATakeStillRecordingGoesWithItsSong) {
  ASSERT_TRUE(OpenFromMenu(MakeSong("song.mid", TwoPartSong())));
  ClickCentre(Bar().RecBtn);
  TurnChorusDepth(30);
  ASSERT_TRUE(engine::TakeRecorded());
  // Open and the port dialog wait for Stop; Exit does not.
  if (engine::fsMidifileModify) boxes.Answer(platform::IDNO);
  ASSERT_TRUE(CloseBy(Closer::Exit));
  FlushDeletes();
  EXPECT_FALSE(Bar().RecBtn->Checked());
  EXPECT_EQ(shell::Take(), nullptr);
  EXPECT_FALSE(engine::TakeOn);
  EXPECT_FALSE(engine::TakeRecorded());
}

// ---- Yes, then Cancel ------------------------------------------------------------

// The save question answered Yes, the save dialog cancelled: nothing is
// closed, nothing deleted, the modified song stays with its working copy.
TEST_F(SongLife, CancelledSaveAfterYesKeepsTheSong) {
  const fs::path first = MakeSong("first.mid", FirstSong());
  const fs::path second = MakeSong("second.mid", OtherSong());
  for (const Closer closer : {Closer::Open, Closer::Cut, Closer::PortDialog, Closer::Exit}) {
    SCOPED_TRACE(Name(closer));
    ASSERT_TRUE(OpenFromMenu(first));
    engine::Parte[1].Volume = 77;
    Item("HoldSongHeader1")->trigger();
    const std::string title = Title();
    const Bytes copy = testsupport::ReadBytes(main->WorkingCopy());
    boxes.clear();
    if (closer == Closer::Open) dialogs.Choose(second);
    if (closer == Closer::PortDialog) boxes.Answer(platform::IDOK);
    boxes.Answer(platform::IDYES);
    dialogs.Cancel();

    EXPECT_FALSE(CloseBy(closer));
    EXPECT_EQ(Count("Save changes to first.mid"), 1);
    EXPECT_TRUE(engine::fsMidifileOpen);
    EXPECT_TRUE(engine::fsMidifileModify);
    EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, first);
    EXPECT_EQ(Title(), title);
    EXPECT_EQ(engine::Parte[1].Volume, 77);
    EXPECT_EQ(engine::Header_Parte[1].Volume, 77);
    ASSERT_TRUE(fs::exists(main->WorkingCopy()));
    EXPECT_EQ(testsupport::ReadBytes(main->WorkingCopy()), copy);
    EXPECT_TRUE(main->MidiData1.Active());
    EXPECT_TRUE(main->TrackOutputs1.Active());

    // The song can still be saved with its held edit.
    const fs::path saved = dir / "saved.mid";
    dialogs.Choose(saved);
    ClickCentre(main->Btn(2));
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_NE(testsupport::MidiToCsv(saved).find("Control_c, 0, 7, 77"), std::string::npos);
    fs::remove(saved);
  }
}

// ---- a file that cannot be read ------------------------------------------------

// The reader's message, and the song open before stays open: "Midifile Info"
// shows it and "Save SMF" saves it.
TEST_F(SongLife, UnreadableFileLeavesTheCurrentSongOpen) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(OpenFromMenu(song));
  engine::Parte[1].Volume = 66;
  Item("HoldSongHeader1")->trigger();
  const std::string title = Title();
  const fs::path bad = dir / "bad.mid";
  testsupport::WriteText(bad, "not a song");
  boxes.clear();
  EXPECT_FALSE(OpenFromMenu(bad));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Not valid Midifile."}));
  EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, song);
  EXPECT_EQ(Title(), title);
  EXPECT_TRUE(engine::fsMidifileModify);

  int tracks = 0;
  WithModal([&] { ClickCentre(main->Btn(3)); },
            [&](QDialog* dialog) {
              if (auto* info = dynamic_cast<shell::TSongPropertiesForm*>(dialog))
                tracks = info->TrackList().topLevelItemCount();
            });
  EXPECT_GT(tracks, 0);

  const fs::path saved = dir / "saved.mid";
  dialogs.Choose(saved);
  ClickCentre(main->Btn(2));
  ASSERT_TRUE(fs::exists(saved));
  const std::string csv = testsupport::MidiToCsv(saved);
  EXPECT_NE(csv.find("Control_c, 0, 7, 66"), std::string::npos) << csv;
  EXPECT_NE(csv.find("384, Note_on_c, 0, 62, 80"), std::string::npos) << csv;
  EXPECT_FALSE(engine::fsMidifileModify);
}

// A path that is no song file to read: a recent-file entry that is a folder
// or whose file is gone, a pipe and an empty file chosen in the open dialog.
// Each is reported for what it is, and nothing else changes: the song open
// before keeps its name, its player song, its working copy and the set-up of
// all 16 parts.
TEST_F(SongLife, APathThatCannotBeReadChangesNothing) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(OpenFromMenu(song));
  engine::Parte[1].Volume = 66;
  Item("HoldSongHeader1")->trigger();
  const std::string title = Title();
  const Bytes copy = testsupport::ReadBytes(main->WorkingCopy());
  const int tracks = main->MidiData1.NoTracks();
  ASSERT_GT(tracks, 0);
  const auto parts = engine::Parte;

  const fs::path folder = dir / "folder.mid";
  fs::create_directory(folder);
  const fs::path gone = dir / "gone.mid";
  const fs::path pipe = dir / "pipe.mid";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path empty = dir / "empty.mid";
  testsupport::WriteText(empty, "");

  const struct {
    fs::path path;
    bool recent;  // chosen in the recent-files list, else in the open dialog
    std::string message;
  } cases[] = {
      {folder, true, "Cannot read " + folder.string() + ": it is a folder."},
      {gone, true, "File not found: " + gone.string()},
      {pipe, false, "Cannot read " + pipe.string() + ": it is not a plain file."},
      {empty, false, "Not valid Midifile."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    boxes.clear();
    if (c.recent) {
      main->FileHistory().AddHistoryFile(c.path);
      const auto entries = main->FileHistory().Entries();
      const auto at = std::find(entries.begin(), entries.end(), c.path);
      ASSERT_NE(at, entries.end());
      main->FileHistory().Item(static_cast<int>(at - entries.begin()) + 1)->trigger();
    } else {
      EXPECT_FALSE(OpenFromMenu(c.path));
    }
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(engine::fsMidifileOpen);
    EXPECT_TRUE(engine::fsMidifileModify);
    EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, song);
    EXPECT_EQ(Title(), title);
    EXPECT_TRUE(main->MidiData1.Active());
    EXPECT_EQ(main->MidiData1.NoTracks(), tracks);
    EXPECT_TRUE(main->TrackOutputs1.Active());
    EXPECT_EQ(testsupport::ReadBytes(main->WorkingCopy()), copy);
    for (int n = 1; n <= engine::kParts; ++n) {
      EXPECT_EQ(engine::Parte[n].Volume, parts[n].Volume) << "part " << n;
      EXPECT_EQ(engine::Parte[n].ProgCh, parts[n].ProgCh) << "part " << n;
      EXPECT_EQ(engine::Parte[n].Bank, parts[n].Bank) << "part " << n;
    }
  }
  EXPECT_EQ(engine::Parte[1].Volume, 66);
}

// ---- the kind of a part is the song's own --------------------------------------------

// Song A makes part 3 and part 10 live-drum parts (bank 4, latched by a
// program change) and part 5 an FM
// voice; song B has plain voices on parts 3 and 5 and the drum kit on part
// 10. B's parts are what B makes them, and part 10 gets the drum part-mode
// message at B's open.
TEST_F(SongLife, PartKindsDoNotCarryOverToTheNextSong) {
  const fs::path a = MakeSong(
      "a.mid",
      engine::testing::SongCsv({
          "0, Tempo, 500000",
          "0, Control_c, 2, 0, 4\n0, Program_c, 2, 0\n0, Note_on_c, 2, 40, 90\n96, Note_off_c, 2, 40, 0",
          "0, Control_c, 4, 0, 0\n0, Program_c, 4, 84\n0, Note_on_c, 4, 60, 90\n96, Note_off_c, 4, 60, 0",
          "0, Control_c, 9, 0, 4\n0, Program_c, 9, 0\n0, Note_on_c, 9, 36, 90\n96, Note_off_c, 9, 36, 0",
      }));
  const fs::path b =
      MakeSong("b.mid", engine::testing::SongCsv({
                            "0, Tempo, 500000",
                            "0, Program_c, 2, 3\n0, Note_on_c, 2, 40, 90\n96, Note_off_c, 2, 40, 0",
                            "0, Program_c, 4, 10\n0, Note_on_c, 4, 60, 90\n96, Note_off_c, 4, 60, 0",
                            "0, Note_on_c, 9, 36, 90\n96, Note_off_c, 9, 36, 0",
                        }));
  ASSERT_TRUE(OpenFromMenu(a));
  ASSERT_TRUE(engine::Parte[3].LiveDrum && engine::Parte[10].LiveDrum && engine::Parte[5].FMSounds);

  rec.clear();
  ASSERT_TRUE(OpenFromMenu(b));
  const engine::TParte& p3 = engine::Parte[3];
  const engine::TParte& p5 = engine::Parte[5];
  const engine::TParte& p10 = engine::Parte[10];
  EXPECT_FALSE(p3.DrumPart || p3.LiveDrum);
  EXPECT_FALSE(p5.FMSounds);
  EXPECT_TRUE(p10.DrumPart);
  EXPECT_FALSE(p10.LiveDrum);
  EXPECT_EQ(p3.Nome_Voice.rfind("LIVE ", 0), std::string::npos) << p3.Nome_Voice;
  EXPECT_EQ(p10.Nome_Voice.rfind("LIVE ", 0), std::string::npos) << p10.Nome_Voice;
  EXPECT_FALSE(engine::Header_Parte[3].LiveDrum || engine::Header_Parte[10].LiveDrum);

  std::vector<std::string> partModes;
  for (const Bytes& m : rec.messages())
    if (m.size() > 4 && m[0] == 0xF0 && m[3] == 0x0F) partModes.push_back(Hex(m));
  EXPECT_EQ(partModes, std::vector<std::string>{"F0 26 7B 0F 00 09 01 F7"});
}

// ---- take ticks -------------------------------------------------------------------

// A song whose time signature the player passes over (numerator 0, or a beat
// of 0 ticks at 96 ticks per quarter): the player stands at tick 869, an edit
// recorded there lands at tick 869 of the working copy.
TEST_F(SongLife, TakesAreStampedWithThePlayersOwnPosition) {
  const struct {
    const char* name;
    const char* signature;
  } cases[] = {
      {"numerator 0", "0, Time_signature, 0, 2, 24, 8"},
      {"a beat of 0 ticks", "0, Time_signature, 4, 9, 24, 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (engine::fsMidifileModify) boxes.Answer(platform::IDNO);
    const fs::path song =
        MakeSong(std::string(c.name) + ".mid", engine::testing::SongCsv({
                                                   std::string(c.signature) + "\n0, Tempo, 500000",
                                                   "0, Note_on_c, 0, 60, 90\n96, Note_off_c, 0, 60, 0\n"
                                                   "1536, Note_on_c, 0, 62, 90\n1632, Note_off_c, 0, 62, 0",
                                               }));
    ASSERT_TRUE(OpenFromMenu(song));
    main->MidiPlayer1.SetPosition(869);

    RecordATake(40);
    ASSERT_EQ(engine::RecordEvent().MyList->size(), 1u);
    EXPECT_EQ(engine::RecordEvent().MyList->front().abs_timer, 869);

    shell::Take()->Button1->click();
    FlushDeletes();
    EXPECT_EQ(shell::Take(), nullptr);
    const std::string csv = testsupport::MidiToCsv(main->WorkingCopy());
    EXPECT_NE(csv.find(", 869, System_exclusive"), std::string::npos) << csv;
    EXPECT_NE(csv.find(", 1536, Note_on_c, 0, 62, 90"), std::string::npos) << csv;
  }
}

}  // namespace
