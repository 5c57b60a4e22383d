// The instrument holds what the windows show, whatever its device or an open
// went through: the edits made while the device was lost all take effect
// once it answers again (opened by an edit, Play or Midi Setup > OK, or back
// by itself); Play after a loss goes on where the transport shows; an open
// that fails puts every part back, in the model, the channel mixer and the
// instrument. The instrument is what the recording device received; songs and
// edits are drawn at random.

#include <QLabel>
#include <QPalette>
#include <QSlider>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include "controls/IcAnalog.h"
#include "editors/GlobalMixer.h"
#include "editors/live/LiveSender.h"
#include "midi/Player.h"
#include "shell/MidiSetup.h"
#include "shell/TransportBar.h"
#include "tests/doubles/SafeFileFaults.h"
#include "tests/shell/MainFixture.h"

using namespace shelltest;

namespace {

using Clock = std::chrono::steady_clock;

// The strip controls and the controller each sends.
struct StripControl {
  const char* name;  // object name without the part number
  std::uint8_t controller;
};
constexpr StripControl kStripControls[] = {{"vol", 7}, {"pan", 10}, {"rev", 91}, {"cho", 93}};

// What the instrument holds of each channel, from the bytes it received:
// the last value of each controller and the last program (-1: none came).
struct Instrument {
  std::array<std::array<int, 128>, 16> cc;
  std::array<int, 16> program;

  explicit Instrument(const std::vector<platform::RecordingMidiOut::Sent>& sent) {
    for (auto& c : cc) c.fill(-1);
    program.fill(-1);
    for (const auto& s : sent) {
      const auto& m = s.bytes;
      if (s.device != 0 || m.empty()) continue;
      const int channel = m[0] & 0x0F;
      if ((m[0] & 0xF0) == 0xB0 && m.size() == 3) cc[channel][m[1]] = m[2];
      if ((m[0] & 0xF0) == 0xC0 && m.size() == 2) program[channel] = m[1];
    }
  }
};

// A song of `parts` (1..16), each with its own program, volume and pan, and
// notes over eight 4/4 bars of 96 ticks a quarter.
std::string RandomSong(std::mt19937& rng, const std::vector<int>& parts) {
  std::uniform_int_distribution<int> value(0, 127);
  std::ostringstream track;
  for (const int part : parts) {
    const int ch = part - 1;
    track << "0, Program_c, " << ch << ", " << value(rng) << "\n";
    track << "0, Control_c, " << ch << ", 7, " << value(rng) << "\n";
    track << "0, Control_c, " << ch << ", 10, " << value(rng) << "\n";
  }
  for (int beat = 0; beat < 32; ++beat) {
    const auto key = [beat](int part) { return 48 + (beat * 5 + part) % 24; };
    for (const int part : parts)
      track << beat * 96 << ", Note_on_c, " << part - 1 << ", " << key(part) << ", 90\n";
    for (const int part : parts)
      track << beat * 96 + 80 << ", Note_off_c, " << part - 1 << ", " << key(part) << ", 0\n";
  }
  return engine::testing::SongCsv({"0, Tempo, 500000\n0, Time_signature, 4, 2, 24, 8", track.str()});
}

// `count` distinct parts of 1..16, in order.
std::vector<int> RandomParts(std::mt19937& rng, int count) {
  std::vector<int> all(16);
  for (int i = 0; i < 16; ++i) all[static_cast<std::size_t>(i)] = i + 1;
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(static_cast<std::size_t>(count));
  std::sort(all.begin(), all.end());
  return all;
}

class HeldSetUp : public MainWithWindows {
 protected:
  void SetUp() override {
    MainWithWindows::SetUp();
    main->show();  // the channel mixer
    ASSERT_NE(editors::Global_mixer(), nullptr);
    seed = std::random_device{}();
    rng.seed(seed);
  }

  controls::TIcAnalogCControl& Control(const StripControl& c, int part) {
    auto* control = editors::Global_mixer()->findChild<controls::TIcAnalogCControl*>(
        QString::fromStdString(c.name + std::to_string(part)));
    EXPECT_NE(control, nullptr) << c.name << part;
    return *control;
  }

  // The value the strip of `part` shows for `c`.
  int Shown(const StripControl& c, int part) { return Control(c, part).Digit(); }

  // A user's move of one strip control of a random part, a few steps by key.
  void RandomEdit() {
    const int part = std::uniform_int_distribution<int>(1, 16)(rng);
    const StripControl& c = kStripControls[std::uniform_int_distribution<std::size_t>(0, 3)(rng)];
    const int key = std::uniform_int_distribution<int>(0, 1)(rng) ? Qt::Key_Up : Qt::Key_Down;
    const int steps = std::uniform_int_distribution<int>(1, 6)(rng);
    controls::TIcAnalogCControl& control = Control(c, part);
    for (int i = 0; i < steps; ++i) inputsim::KeyPress(&control, key);
    inputsim::KeyRelease(&control, key);
  }

  // Every part's strip against what the instrument holds: each controller the
  // strips show, and the program of the part model.
  void ExpectInstrumentAsShown(const std::vector<int>& parts) {
    const Instrument instrument(rec.sent());
    for (const int part : parts) {
      const auto ch = static_cast<std::size_t>(part - 1);
      for (const StripControl& c : kStripControls) {
        int shown = Shown(c, part);
        // A drum part's pan never goes out as 0.
        if (c.controller == 10 && engine::Parte[part].DrumPart && shown == 0) shown = 1;
        EXPECT_EQ(instrument.cc[ch][c.controller], shown) << "part " << part << " " << c.name;
      }
      EXPECT_EQ(instrument.program[ch], engine::Parte[part].ProgCh) << "part " << part << " program";
    }
  }

  // Runs the user-interface thread until `done` holds or `limit` is over.
  template <class Condition>
  bool Pump(Condition done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  shell::Tplay_bar& bar() { return *main->play_bar(); }
  static void Click(QWidget* w) { inputsim::Click(w, QPoint(w->width() / 2, w->height() / 2)); }

  unsigned seed = 0;
  std::mt19937 rng;
};

std::vector<int> AllParts() {
  std::vector<int> all;
  for (int p = 1; p <= 16; ++p) all.push_back(p);
  return all;
}

const Bytes kInit = {0xF0, 0x26, 0x7B, 0x0E, 0x00, 0x01, 0xF7};

const std::string kLost = "Error. Midi Device not found: the recording device went away.";

// Seven moves while the device is lost (and cannot be opened): the loss is
// said once; once the device answers again, whatever opens it, after its
// reset the instrument holds every part as the strips show it.
TEST_F(HeldSetUp, EditsMadeWhileTheDeviceIsLostAllTakeEffectOnceItIsOpenedAgain) {
  enum class Way { Edit, Play, MidiSetupOk, BackByItself };
  const struct {
    const char* name;
    Way way;
    bool song;
  } ways[] = {
      {"an edit, a song open", Way::Edit, true},
      {"an edit, no song", Way::Edit, false},
      {"Play", Way::Play, true},
      {"Midi Setup > OK", Way::MidiSetupOk, false},
      {"the device back by itself, a song open", Way::BackByItself, true},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& w : ways) {
      SCOPED_TRACE(std::string(w.name) + ", seed " + std::to_string(seed) + ", round " +
                   std::to_string(round));
      main->CloseSong(false);
      engine::fsMidifileOpen = false;  // as at start-up
      if (w.song) {
        const auto parts = RandomParts(rng, std::uniform_int_distribution<int>(1, 6)(rng));
        ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", RandomSong(rng, parts))));
        if (w.way == Way::Play) {
          // Past the first bar, where Play sends the set-up the strips show.
          main->MidiPlayer1.SetBarPos(1, 0, 0);
          bar().ShowPlayerPosition();
        }
      }
      RandomEdit();
      boxes.clear();
      rec.LoseOpenDevices(0);
      rec.RefuseOpen(0, platform::MMSYSERR_NODRIVER);  // its server is gone
      for (int i = 0; i < 7; ++i) RandomEdit();
      EXPECT_EQ(boxes.texts(), std::vector<std::string>{kLost});

      // The server runs again.
      rec.RefuseOpen(0, platform::MMSYSERR_NOERROR);
      boxes.clear();
      const std::size_t before = rec.sent().size();
      switch (w.way) {
        case Way::Edit:
          RandomEdit();
          break;
        case Way::Play:
          Click(bar().PlayBtn);
          EXPECT_TRUE(bar().PlayBtn->Checked());
          Click(bar().StopBtn);
          break;
        case Way::MidiSetupOk: {
          shell::TMidi_setup& setup = main->Midi_setup();
          setup.cmbInputChange(0);
          setup.Button1Click();
          break;
        }
        case Way::BackByItself:
          rec.BringBackOpenDevices(0);
          // Watched for every 250 ms: no user action.
          EXPECT_TRUE(Pump(
              [&] {
                const auto sent = rec.sent();
                return std::any_of(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end(),
                                   [](const auto& s) { return s.bytes == kInit; });
              },
              std::chrono::seconds(3)))
              << "the device back by itself was not seen";
          break;
      }
      EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
      // The reset (all notes off on every channel) before the set-up.
      const auto sent = rec.sent();
      const auto reset =
          std::find_if(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end(), [](const auto& s) {
            return s.bytes == Bytes{0xBF, 123, 0};
          });
      const auto init = std::find_if(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end(),
                                     [](const auto& s) { return s.bytes == kInit; });
      EXPECT_LT(reset, init) << "the reset does not come before the set-up";
      ExpectInstrumentAsShown(AllParts());
    }
  }
}

// Play after a loss goes on where the transport shows, as after a Stop; the
// transport shows where it plays from.
TEST_F(HeldSetUp, PlayAfterALossStartsWhereTheTransportShows) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    const auto parts = RandomParts(rng, std::uniform_int_distribution<int>(1, 4)(rng));
    ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", RandomSong(rng, parts))));
    const int barAt = std::uniform_int_distribution<int>(1, 6)(rng);
    const int beatAt = std::uniform_int_distribution<int>(0, 3)(rng);
    const int tickAt = std::uniform_int_distribution<int>(0, 95)(rng);
    main->MidiPlayer1.SetBarPos(barAt, beatAt, tickAt);
    bar().ShowPlayerPosition();
    const std::int64_t at = main->MidiPlayer1.Position();
    ASSERT_GT(at, 0);
    rec.LoseOpenDevices(0);
    boxes.clear();
    Click(bar().PlayBtn);
    ASSERT_TRUE(bar().PlayBtn->Checked());
    const std::int64_t playedFrom = main->MidiPlayer1.Position();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{kLost});
    // It goes on from there (the timer may have moved it a little).
    EXPECT_GE(playedFrom, at);
    EXPECT_LT(playedFrom, at + 96 * 2);
    EXPECT_EQ(bar().SongPosition->value(), barAt);
    EXPECT_EQ(bar().PosDisplay->Bar(), barAt);
    Click(bar().StopBtn);
  }
}

// An open of a 16-part song that fails at the working copy (the folder is
// full) over a song with an edit: every part, not only the kept song's, is
// as before in the model, the strips, the mixer display's presence marks and
// the instrument; the title and the song stay.
TEST_F(HeldSetUp, AFailedOpenPutsEveryPartBack) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    const auto kept = RandomParts(rng, std::uniform_int_distribution<int>(1, 5)(rng));
    const fs::path song = MakeSong("kept.mid", RandomSong(rng, kept));
    ASSERT_TRUE(main->Apri_Midifile(song));
    RandomEdit();
    const std::string title = Title();
    const engine::TGlobalVar model = engine::GV;
    std::vector<int> strips;
    std::vector<QColor> marks;
    for (int part = 1; part <= 16; ++part) {
      for (const StripControl& c : kStripControls) strips.push_back(Shown(c, part));
      marks.push_back(editors::Global_mixer()->DisplayLabel(part).palette().color(QPalette::WindowText));
    }

    const fs::path full = MakeSong("full.mid", RandomSong(rng, AllParts()));
    boxes.clear();
    boxes.Answer(platform::IDNO);  // the edit need not be saved
    {
      platform::safefile_testing::ScopedFaults faults(
          [](platform::safefile_testing::Step, std::size_t) { return ENOSPC; });
      EXPECT_FALSE(main->Apri_Midifile(full));
    }
    EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, song);
    EXPECT_EQ(Title(), title);
    EXPECT_TRUE(engine::Parte == model.Parte);
    EXPECT_TRUE(engine::Present_Channel == model.Present_Channel);
    std::vector<int> stripsAfter;
    std::vector<QColor> marksAfter;
    for (int part = 1; part <= 16; ++part) {
      for (const StripControl& c : kStripControls) stripsAfter.push_back(Shown(c, part));
      marksAfter.push_back(editors::Global_mixer()->DisplayLabel(part).palette().color(QPalette::WindowText));
    }
    EXPECT_EQ(stripsAfter, strips);
    EXPECT_TRUE(marksAfter == marks);
    ExpectInstrumentAsShown(AllParts());

    // Play changes none of the parts the kept song does not use.
    Click(bar().PlayBtn);
    Click(bar().StopBtn);
    for (int part = 1; part <= 16; ++part) {
      if (std::find(kept.begin(), kept.end(), part) != kept.end()) continue;
      for (std::size_t c = 0; c < 4; ++c)
        EXPECT_EQ(Shown(kStripControls[c], part), strips[static_cast<std::size_t>(part - 1) * 4 + c])
            << "part " << part << " " << kStripControls[c].name << " after Play";
    }
  }
}

}  // namespace
