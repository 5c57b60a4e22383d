// Play and Rec with no output device at all, and with a device that refuses
// to open, driven through the program's own windows: the reason is said
// once, the button comes back up, the song stays where it was, nothing is
// sent, and File > Open, File > Save and Cut Events work afterwards.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/IcColBitBtn.h"
#include "midi/Player.h"
#include "shell/CutEvents.h"
#include "shell/TransportBar.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/ManualTimer.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/shell/MainFixture.h"

using namespace shelltest;

namespace {

void ClickCentre(QWidget* w) {
  inputsim::Click(w, QPoint(w->width() / 2, w->height() / 2));
}

// Whether `open` shows the cut-events dialog (closed again at once).
bool ShowsCutEvents(const std::function<void()>& open) {
  bool shown = false;
  QTimer::singleShot(0, [&shown] {
    QWidget* dialog = QApplication::activeModalWidget();
    shown = dynamic_cast<shell::TCut_event*>(dialog) != nullptr;
    if (dialog) dialog->close();
  });
  QTimer::singleShot(5000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  open();
  return shown;
}

struct Case {
  const char* name;
  bool devices;         // false: the machine has no output device at all
  const char* message;  // what Play and Rec say
};

class NoDevice : public MainFixture {
 protected:
  // The main window made again on the case's devices, its windows shown.
  void Remake(const Case& c) {
    main.reset();
    none.reset();
    if (!c.devices) none.emplace(std::vector<std::string>{});
    rec.RefuseOpen(0, c.devices ? platform::MMSYSERR_ALLOCATED : platform::MMSYSERR_NOERROR);
    main = std::make_unique<shell::TMain>();
    main->FormCreate_Procedure();
    screen.emplace(1024);
    main->CreateWindows();
  }

  void TearDown() override {
    MainFixture::TearDown();
    none.reset();
    rec.RefuseOpen(0, platform::MMSYSERR_NOERROR);
  }

  shell::Tplay_bar& Bar() const { return *main->play_bar(); }

  std::size_t Sent() const { return none ? none->count() : rec.count(); }

  platform::ManualTimer clock{1000};
  std::optional<platform::RecordingMidiOut> none;
};

TEST_F(NoDevice, PlayAndRecSayWhyOnceAndEveryMenuStillWorks) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  const fs::path other = MakeSong("other.mid", OtherSong());
  for (const Case& c : {Case{"no device", false, "Error. Midi Device not found."},
                        Case{"device refuses to open", true, "Unable to open port"}}) {
    SCOPED_TRACE(c.name);
    Remake(c);
    ASSERT_TRUE(OpenFromMenu(song));
    // The song is read for editing; the player waits at its second bar.
    main->MidiPlayer1.SetBarPos(1, 0, 0);
    const std::int64_t position = main->MidiPlayer1.Position();
    ASSERT_GT(position, 0);

    for (controls::TIcColBitBtn* button : {Bar().PlayBtn, Bar().RecBtn}) {
      SCOPED_TRACE(button->name());
      boxes.clear();
      const std::size_t sent = Sent();
      ClickCentre(button);
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
      EXPECT_FALSE(Bar().PlayBtn->Checked());
      EXPECT_FALSE(Bar().RecBtn->Checked());
      EXPECT_FALSE(Bar().PlayDown());
      EXPECT_EQ(Bar().Picture(Bar().PlayBtn), shell::picPlayUp);
      EXPECT_EQ(Bar().Picture(Bar().RecBtn), shell::picRecUp);
      EXPECT_EQ(main->MidiPlayer1.State(), midi::stStopped);
      EXPECT_EQ(main->MidiPlayer1.Position(), position);
      EXPECT_FALSE(engine::FPlay_first);
      EXPECT_EQ(Sent(), sent);
      clock.Advance(100);  // no timer left behind moves the song
      EXPECT_EQ(main->MidiPlayer1.Position(), position);
    }

    // Cut Events, Save and Open are not held up by a Play that never started.
    EXPECT_TRUE(ShowsCutEvents([&] { Item("CutEvents1")->trigger(); }));
    const fs::path saved = dir / (std::string(c.devices ? "refused" : "none") + ".mid");
    dialogs.Choose(saved);
    Item("FileSaveSongAs")->trigger();
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_NE(testsupport::MidiToCsv(saved).find("Note_on_c, 0, 62, 80"), std::string::npos);
    EXPECT_TRUE(OpenFromMenu(other));
  }
}

}  // namespace
