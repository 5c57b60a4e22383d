// The whole road on a real MIDI server: the program's own windows (offscreen)
// send through the real device layer to a JACK server of the test's own, and
// our receiver client records what arrives. No recording backend is involved.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controls/IcAnalog.h"
#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "editors/GlobalMixer.h"
#include "editors/PartEditor.h"
#include "editors/VoiceBrowser.h"
#include "engine/GlobalVar.h"
#include "midi/OutputPort.h"
#include "shell/Main.h"
#include "shell/MidiSetup.h"
#include "shell/TransportBar.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/SafeFileFaults.h"
#include "tests/doubles/ScriptedFileDialogs.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/SongReading.h"
#include "tests/jack/JackSession.h"
#include "tests/shell/NamingSongViews.h"
#include "tests/shell/PinnedScreenWidth.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using jacktest::Hex;
using jacktest::Received;
using Bytes = std::vector<std::uint8_t>;

// 96 ticks per quarter at 120 beats per minute: a quarter lasts 500 ms.
// Part 1 two notes, part 2 one note (muted in the test), part 3 one note.
std::string PlaySong() {
  return engine::testing::SongCsv({
      "0, Tempo, 500000\n0, Time_signature, 4, 2, 24, 8",
      "0, Program_c, 0, 5\n"
      "0, Control_c, 0, 7, 100\n"
      "0, Note_on_c, 0, 60, 90\n"
      "24, Note_off_c, 0, 60, 0\n"
      "48, Note_on_c, 0, 64, 70\n"
      "72, Note_off_c, 0, 64, 0",
      "12, Note_on_c, 1, 50, 80\n"
      "36, Note_off_c, 1, 50, 0",
      "60, Note_on_c, 2, 40, 100\n"
      "84, Note_off_c, 2, 40, 0",
  });
}

// `bars` bars of a note on every beat of part 1.
std::string LongSong(int bars) {
  std::string notes;
  for (int beat = 0; beat < bars * 4; ++beat) {
    const int t = beat * 96;
    const int key = 60 + beat % 12;
    notes += std::to_string(t) + ", Note_on_c, 0, " + std::to_string(key) + ", 100\n";
    notes += std::to_string(t + 90) + ", Note_off_c, 0, " + std::to_string(key) + ", 0\n";
  }
  return engine::testing::SongCsv({"0, Tempo, 500000\n0, Time_signature, 4, 2, 24, 8", notes});
}

bool IsNote(const Bytes& m) {
  return m.size() == 3 && (m[0] & 0xE0) == 0x80;
}
bool IsNoteOn(const Bytes& m) {
  return IsNote(m) && (m[0] & 0xF0) == 0x90 && m[2] > 0;
}

// Notes switched on and not yet off, by channel and key. All notes off and
// all sound off end every note of their channel.
int Hanging(const std::vector<Received>& got) {
  std::map<int, int> on;
  for (const Received& r : got) {
    if (r.bytes.size() == 3 && (r.bytes[0] & 0xF0) == 0xB0 && (r.bytes[1] == 123 || r.bytes[1] == 120)) {
      const int channel = r.bytes[0] & 0x0F;
      for (auto& [key, count] : on)
        if (key / 128 == channel) count = 0;
      continue;
    }
    if (!IsNote(r.bytes)) continue;
    const int key = (r.bytes[0] & 0x0F) * 128 + r.bytes[1];
    if (IsNoteOn(r.bytes))
      ++on[key];
    else if (on[key] > 0)
      --on[key];
  }
  int n = 0;
  for (const auto& [key, count] : on) n += count;
  return n;
}

std::vector<std::string> Notes(const std::vector<Received>& got) {
  std::vector<std::string> notes;
  for (const Received& r : got)
    if (IsNote(r.bytes)) notes.push_back(Hex(r.bytes));
  return notes;
}

class MidiServer : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    fs::current_path(dir.path());
    server = std::make_unique<jacktest::JackServer>(dir.path(), 256, /*synchronous=*/true);
    ASSERT_TRUE(server->ready()) << "jackd did not start";
    a = std::make_unique<jacktest::Receiver>(dir.path(), "lb-receiver-a");
    ASSERT_TRUE(a->ready());
    Launch();
  }

  // The program started as the user starts it, sending to receiver a.
  void Launch() {
    main = std::make_unique<shell::TMain>();
    screen.emplace(1024);
    main->CreateWindows();
    main->FormCreate_Procedure();
    engine::USE_DEFAULT_FOLDER_FOR_SAVE = false;
    main->show();  // the part editor and the channel mixer
    ChooseDevice(a->deviceName());
  }

  // The program quits as its main() ends.
  void Quit() {
    screen.reset();
    main.reset();
    midi::CloseAllPhysicalPorts();
  }

  void TearDown() override {
    if (HasFailure()) Explain();
    Quit();
    b.reset();
    a.reset();
    server.reset();
    fs::current_path(previousDir_);
  }

  // Whether the server's log shows cycles it could not complete in time (a
  // busy machine wakes it late). The server runs synchronously: it then
  // delays the cycle and loses nothing, and the program notes the xruns after
  // playing.
  bool ServerReportedXruns() const {
    std::ifstream log(server->log());
    for (std::string line; std::getline(log, line);)
      if (line.find("XRun") != std::string::npos) return true;
    return false;
  }

  // What the program said, less its note of the server's xruns when the
  // server's log shows them.
  std::vector<std::string> Said() const {
    const bool xruns = ServerReportedXruns();
    std::vector<std::string> said;
    for (const auto& t : boxes.texts())
      if (!xruns || t.rfind("While the song played, the MIDI server", 0) != 0) said.push_back(t);
    return said;
  }

  // Where a message that never arrived may have gone: the cycles the server
  // reports missed, and what the program's devices counted.
  void Explain() {
    std::ifstream log(server->log());
    int shown = 0;
    for (std::string line; std::getline(log, line) && shown < 20;) {
      if (line.find("not finished") == std::string::npos && line.find("XRun") == std::string::npos &&
          line.find("rror") == std::string::npos)
        continue;
      std::cout << "server: " << line << "\n";
      ++shown;
    }
    for (int i = 0; i < midi::PortListCount(); ++i)
      if (const midi::TPhysicalOutputPort* port = midi::PortListEntry(i)) {
        const platform::MidiOutTrouble t = port->Trouble();
        std::cout << "device " << i << ": missed cycles " << t.missedCycles << ", dropped " << t.dropped
                  << "\n";
      }
  }

  // Settings > Midi Setup: the device named `name` chosen in the list, OK.
  void ChooseDevice(const std::string& name) {
    QTimer::singleShot(0, [this, name] {
      auto* setup = qobject_cast<shell::TMidi_setup*>(QApplication::activeModalWidget());
      ASSERT_NE(setup, nullptr);
      setupLabel = setup->Label1->text().toStdString();
      const int index = setup->cmbInput->findText(QString::fromStdString(name));
      ASSERT_GE(index, 0) << name;
      setup->cmbInput->setCurrentIndex(index);
      emit setup->cmbInput->activated(index);
      Click(setup->Button1);
    });
    main->findChild<QAction*>("MidiSetup1")->trigger();
  }

  bool Open(const std::string& csv) {
    const fs::path file = dir / "song.mid";
    testsupport::CsvToMidi(csv, file);
    dialogs.Choose(file);
    main->findChild<QAction*>("FileOpenSong")->trigger();
    return engine::fsMidifileOpen;
  }

  // Runs the user-interface thread until `done` holds or the time is up.
  template <class Condition>
  bool Pump(Condition done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  static void Click(QWidget* w) { inputsim::Click(w, QPoint(w->width() / 2, w->height() / 2)); }

  shell::Tplay_bar& bar() { return *main->play_bar(); }

  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& t : boxes.texts()) n += t == text;
    return n;
  }

  testsupport::TempDir dir;
  fs::path previousDir_ = fs::current_path();
  platform::ScriptedMessageBoxes boxes;
  platform::ScriptedFileDialogs dialogs;
  std::unique_ptr<jacktest::JackServer> server;
  std::unique_ptr<jacktest::Receiver> a, b;
  std::unique_ptr<shell::TMain> main;
  std::optional<shelltest::PinnedScreenWidth> screen;
  std::string setupLabel;
};

TEST_F(MidiServer, DevicesAreNamedAfterTheirSystemAndOpeningASongSendsEachPartsSetUp) {
  EXPECT_EQ(setupLabel, "MIDI Port");
  const auto& names = main->DeviceNames();
  EXPECT_NE(std::find(names.begin(), names.end(), a->deviceName()), names.end());
  for (const auto& name : names)
    EXPECT_TRUE(name.rfind("ALSA: ", 0) == 0 || name.rfind("JACK: ", 0) == 0) << name;

  ASSERT_TRUE(Open(engine::testing::SongCsv({
      "0, Tempo, 500000",
      "0, Control_c, 0, 0, 2\n0, Program_c, 0, 5\n0, Control_c, 0, 7, 100\n0, Control_c, 0, 10, 30\n"
      "0, Control_c, 0, 91, 50\n0, Control_c, 0, 93, 7\n0, Note_on_c, 0, 60, 90\n96, Note_off_c, 0, 60, 0",
      "0, Control_c, 9, 7, 110\n0, Program_c, 9, 16\n0, Note_on_c, 9, 36, 100\n48, Note_off_c, 9, 36, 0",
  })));
  const auto got = a->WaitFor([](const auto& m) { return m.size() >= 13; });
  std::vector<std::string> wire;
  for (const auto& r : got) wire.push_back(Hex(r.bytes));
  const auto first = std::find(wire.begin(), wire.end(), "B0 07 64");
  ASSERT_NE(first, wire.end()) << ::testing::PrintToString(wire);
  const std::vector<std::string> setUp(first, wire.end());
  const std::vector<std::string> expected = {
      "B0 07 64", "B0 0A 1E", "B0 5B 32", "B0 5D 07", "B0 00 02", "C0 05",
      // part 10 as a drum kit, then its set-up (pan, reverb and chorus at a drum part's defaults)
      "F0 26 7B 0F 00 09 01 F7", "B9 07 6E", "B9 0A 40", "B9 5B 40", "B9 5D 40", "B9 00 00", "C9 10"};
  EXPECT_EQ(setUp, expected);
}

TEST_F(MidiServer, MixerAndPartEditorControlsReachTheInstrumentAtOnce) {
  auto* volume = editors::Global_mixer()->findChild<controls::TIcAnalogCControl*>("vol1");
  ASSERT_NE(volume, nullptr);
  inputsim::KeyPress(volume, Qt::Key_Up);
  inputsim::KeyRelease(volume, Qt::Key_Up);
  const std::string mixerWire = "B0 07 " + Hex({engine::Parte[1].Volume});
  auto got = a->WaitFor([&](const auto& m) { return !m.empty() && Hex(m.back().bytes) == mixerWire; });
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(Hex(got.back().bytes), mixerWire);

  editors::TFormPart* part = editors::FormPart();
  ASSERT_NE(part, nullptr);
  part->PartSel().setCurrentIndex(3);  // part 4
  inputsim::KeyPress(&part->RevDial(), Qt::Key_Up);
  inputsim::KeyRelease(&part->RevDial(), Qt::Key_Up);
  const std::string editorWire = "B3 5B " + Hex({engine::Parte[4].Reverb});
  got = a->WaitFor([&](const auto& m) { return !m.empty() && Hex(m.back().bytes) == editorWire; });
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(Hex(got.back().bytes), editorWire);
}

TEST_F(MidiServer, PlayFromBarOneSendsTheSetUpThenTheSongWithThePartsProcessing) {
  ASSERT_TRUE(Open(PlaySong()));
  engine::Parte[1].KeyShift_value = 2;
  engine::Parte[2].MuteBtn_status = true;
  engine::Parte[3].CompExp_index = 2;  // compression: half the distance from the centre
  engine::Parte[3].VelOffset_value = 64;
  // The song's set-up sent at its opening has arrived: its last message is
  // part 3's program change.
  const std::size_t before =
      a->WaitFor([](const auto& m) {
         return std::any_of(m.begin(), m.end(), [](const Received& r) { return r.bytes.front() == 0xC2; });
       }).size();

  Click(bar().PlayBtn);
  ASSERT_TRUE(bar().PlayBtn->Checked());
  // The song ends by itself and Play comes up.
  ASSERT_TRUE(Pump([&] { return !bar().PlayBtn->Checked(); }));
  // Up to the song's last note-off.
  const auto all = a->WaitFor([&](const auto& m) {
    return std::any_of(m.begin() + static_cast<long>(std::min(before, m.size())), m.end(),
                       [](const Received& r) { return Hex(r.bytes) == "92 28 00"; });
  });
  const std::vector<Received> got(all.begin() + static_cast<long>(before), all.end());
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(Hex(got.front().bytes), "F0 26 7B 0E 00 01 F7");  // the set-up sender first
  // The basic set-up of part 1 comes before any note.
  const auto firstNote =
      std::find_if(got.begin(), got.end(), [](const Received& r) { return IsNote(r.bytes); });
  const auto volume =
      std::find_if(got.begin(), got.end(), [](const Received& r) { return Hex(r.bytes) == "B0 07 64"; });
  EXPECT_LT(volume, firstNote);
  // The notes in song order (a note-off as a note-on with velocity 0, as the
  // working copy holds it): part 1 two semitones up, part 2's note-on
  // dropped (its note-off passes), part 3's velocity 100 -> 82.
  EXPECT_EQ(Notes(got), (std::vector<std::string>{"90 3E 5A", "90 3E 00", "91 32 00", "90 42 46", "92 28 52",
                                                  "90 42 00", "92 28 00"}));
  EXPECT_EQ(Hanging(got), 0);
  EXPECT_TRUE(Said().empty()) << ::testing::PrintToString(Said());
}

TEST_F(MidiServer, StopSwitchesOffEverySoundingNote) {
  ASSERT_TRUE(Open(LongSong(8)));
  Click(bar().PlayBtn);
  ASSERT_TRUE(a->WaitFor([](const auto& m) {
                 return std::count_if(m.begin(), m.end(),
                                      [](const Received& r) { return IsNoteOn(r.bytes); }) >= 3;
               }).size() > 0);
  // A note is sounding: the next note-off is 90 ticks after its note-on.
  Click(bar().StopBtn);
  EXPECT_FALSE(bar().PlayBtn->Checked());
  const auto got = a->WaitFor([](const auto& m) { return Hanging(m) == 0; });
  EXPECT_GE(std::count_if(got.begin(), got.end(), [](const Received& r) { return IsNoteOn(r.bytes); }), 3);
  EXPECT_EQ(Hanging(got), 0);
  EXPECT_TRUE(Said().empty()) << ::testing::PrintToString(Said());
}

// A bar-long note on every bar of part 1, with the sustain pedal down: at any
// moment of playing, a note and the pedal are held at the instrument.
std::string HeldSong(int bars) {
  std::string notes = "0, Control_c, 0, 64, 127\n";
  for (int bar = 0; bar < bars; ++bar) {
    const int key = 60 + bar % 12;
    notes += std::to_string(bar * 384) + ", Note_on_c, 0, " + std::to_string(key) + ", 100\n";
    notes += std::to_string(bar * 384 + 383) + ", Note_off_c, 0, " + std::to_string(key) + ", 0\n";
  }
  return engine::testing::SongCsv({"0, Tempo, 500000\n0, Time_signature, 4, 2, 24, 8", notes});
}

// Whether the instrument has the sustain pedal of `channel` down after `got`.
bool PedalDown(const std::vector<Received>& got, int channel) {
  bool down = false;
  for (const Received& r : got)
    if (r.bytes.size() == 3 && r.bytes[0] == (0xB0 | channel) && r.bytes[1] == 64) down = r.bytes[2] >= 64;
  return down;
}

// Whatever the server went through while the program ran, quitting leaves the
// instrument silent: no note sounds and no pedal is held, also when the
// server froze or died while notes sounded and the messages that would have
// switched them off could not go out then.
TEST_F(MidiServer, QuittingLeavesTheInstrumentSilentWhateverTheServerWentThrough) {
  // Playing starts from silence: no note from before sounds on into it.
  auto play = [&] {
    const std::size_t before = a->messages().size();
    Click(bar().PlayBtn);
    ASSERT_TRUE(bar().PlayBtn->Checked());
    const auto firstNote = [before](const std::vector<Received>& m) {
      return std::find_if(m.begin() + static_cast<long>(std::min(before, m.size())), m.end(),
                          [](const Received& r) { return IsNoteOn(r.bytes); });
    };
    const auto got = a->WaitFor([&](const auto& m) { return firstNote(m) != m.end(); });
    ASSERT_NE(firstNote(got), got.end()) << "Play did not reach the instrument";
    EXPECT_EQ(Hanging({got.begin(), firstNote(got)}), 0) << "a note from before sounds into the playing";
  };
  auto restart = [&] {
    ASSERT_TRUE(server->Restart()) << server->LogTail();
    a.reset();
    a = std::make_unique<jacktest::Receiver>(dir.path(), "lb-receiver-a");
    ASSERT_TRUE(a->ready());
  };
  auto kill = [&] {
    server->Kill();
    ASSERT_TRUE(Pump([&] { return !bar().PlayBtn->Checked(); }, 20s)) << "playback did not stop";
    restart();
  };
  // Frozen longer than the device waits for a cycle: the device is lost, and
  // playing stops with the notes still sounding at the instrument.
  auto freeze = [&] {
    server->Freeze();
    const bool stopped = Pump([&] { return !bar().PlayBtn->Checked(); }, 20s);
    server->Thaw();
    ASSERT_TRUE(stopped) << "playback did not stop while the server was frozen";
    Pump([] { return false; }, 500ms);  // the server runs again
  };
  const struct {
    const char* name;
    std::vector<std::function<void()>> steps;  // each ends with a song playing or stopped
  } histories[] = {
      {"quit while playing", {play}},
      {"frozen while playing, then quit", {play, freeze}},
      {"frozen while playing, played again, quit", {play, freeze, play}},
      {"killed and restarted, played, frozen, quit", {play, kill, play, freeze}},
      {"killed and restarted, played, frozen, played again, quit", {play, kill, play, freeze, play}},
  };
  bool first = true;
  for (const auto& history : histories) {
    SCOPED_TRACE(history.name);
    if (!first) Launch();
    first = false;
    ASSERT_TRUE(Open(HeldSong(64)));
    for (const auto& step : history.steps) {
      step();
      if (HasFatalFailure()) return;
    }
    Quit();
    const auto got = a->WaitFor([](const auto& m) { return Hanging(m) == 0 && !PedalDown(m, 0); });
    EXPECT_EQ(Hanging(got), 0) << "a note sounds on after quitting";
    EXPECT_FALSE(PedalDown(got, 0)) << "the pedal is held after quitting";
  }
}

TEST_F(MidiServer, TheDeviceChosenInMidiSetupIsTheOneThatReceives) {
  b = std::make_unique<jacktest::Receiver>(dir.path(), "lb-receiver-b");
  ASSERT_TRUE(b->ready());
  main->FormCreate_Procedure();  // the device list as the program finds it now
  ChooseDevice(b->deviceName());
  // The device chosen before has closed, its reset delivered.
  const std::size_t atA = a->messages().size();
  auto* pan = editors::Global_mixer()->findChild<controls::TIcAnalogCControl*>("pan2");
  ASSERT_NE(pan, nullptr);
  inputsim::KeyPress(pan, Qt::Key_Up);
  inputsim::KeyRelease(pan, Qt::Key_Up);
  const std::string wire = "B1 0A " + Hex({engine::Parte[2].Pan});
  const auto atB = b->WaitFor([&](const auto& m) { return !m.empty() && Hex(m.back().bytes) == wire; });
  ASSERT_FALSE(atB.empty());
  EXPECT_EQ(Hex(atB.back().bytes), wire);
  EXPECT_EQ(a->messages().size(), atA);
}

TEST_F(MidiServer, ServerStoppedWhilePlayingStopsWithOneMessageAndPlayWorksWhenItIsBack) {
  ASSERT_TRUE(Open(LongSong(16)));
  Click(bar().PlayBtn);
  ASSERT_FALSE(a->WaitFor([](const auto& m) { return Notes(m).size() >= 2; }).empty());
  server->Stop();
  ASSERT_TRUE(Pump([&] { return !bar().PlayBtn->Checked(); })) << "playback did not stop";
  EXPECT_EQ(Said(), std::vector<std::string>{"Error. Midi Device not found: the MIDI server stopped."});
  EXPECT_TRUE(engine::fsMidifileOpen);

  // Play with the server still gone: said once, Play back up, the song open.
  boxes.clear();
  Click(bar().PlayBtn);
  EXPECT_FALSE(bar().PlayBtn->Checked());
  EXPECT_EQ(Said(), std::vector<std::string>{"Unable to open port"});
  EXPECT_TRUE(engine::fsMidifileOpen);

  // The server and the receiver back: Play reaches them again.
  ASSERT_TRUE(server->Restart()) << server->LogTail();
  a.reset();
  a = std::make_unique<jacktest::Receiver>(dir.path(), "lb-receiver-a");
  ASSERT_TRUE(a->ready());
  boxes.clear();
  Click(bar().PlayBtn);
  EXPECT_TRUE(bar().PlayBtn->Checked());
  EXPECT_FALSE(a->WaitFor([](const auto& m) { return Notes(m).size() >= 2; }).empty());
  Click(bar().StopBtn);
  EXPECT_EQ(Hanging(a->WaitFor([](const auto& m) { return Hanging(m) == 0; })), 0);
  EXPECT_TRUE(Said().empty()) << ::testing::PrintToString(Said());
}

// An open that fails after it sent the new song's set-up (the disk is full
// when the working copy is written, or memory runs out while the parts are
// named) leaves the instrument on the kept song's set-up: it gets it again,
// as an open sends it.
TEST_F(MidiServer, AFailedOpenSendsTheKeptSongsSetUpAgain) {
  const std::string songA = engine::testing::SongCsv({
      "0, Tempo, 500000",
      "0, Control_c, 0, 0, 0\n0, Program_c, 0, 5\n0, Control_c, 0, 7, 100\n0, Note_on_c, 0, 60, 90\n"
      "96, Note_off_c, 0, 60, 0",
  });
  const std::string songB = engine::testing::SongCsv({
      "0, Tempo, 500000",
      "0, Control_c, 0, 0, 0\n0, Program_c, 0, 40\n0, Control_c, 0, 7, 30\n0, Note_on_c, 0, 62, 90\n"
      "96, Note_off_c, 0, 62, 0",
      "0, Program_c, 1, 20\n0, Note_on_c, 1, 64, 70\n96, Note_off_c, 1, 64, 0",
  });
  const fs::path b = dir / "b.mid";
  testsupport::CsvToMidi(songB, b);
  std::optional<shelltest::NamingSongViews> naming;
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> undo;
  } faults[] = {
      {"the disk is full",
       [] {
         platform::safefile_testing::SetFaultHook(
             [](platform::safefile_testing::Step, std::size_t) { return ENOSPC; });
       },
       [] { platform::safefile_testing::SetFaultHook({}); }},
      {"memory runs out",
       [&naming] {
         naming.emplace([calls = 0](shell::ISongViews& before, int part) mutable {
           // Once the part's set-up has gone out: the next part's name.
           if (++calls > 1) throw std::bad_alloc();
           before.NamePart(part);
         });
       },
       [&naming] { naming.reset(); }},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    boxes.clear();
    constexpr auto kArrival = std::chrono::seconds(20);
    ASSERT_TRUE(Open(songA));
    // The kept song's set-up has arrived (its program comes after its bank).
    const auto hasProgram = [](const auto& m, std::size_t from, const std::string& program) {
      for (std::size_t i = from; i < m.size(); ++i)
        if (Hex(m[i].bytes) == program) return true;
      return false;
    };
    ASSERT_TRUE(hasProgram(a->WaitFor([&](const auto& m) { return hasProgram(m, 0, "C0 05"); }, kArrival), 0,
                           "C0 05"));
    const std::size_t before = a->messages().size();
    fault.arrange();
    dialogs.Choose(b);
    main->findChild<QAction*>("FileOpenSong")->trigger();
    fault.undo();
    EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, dir / "song.mid");
    // Part 1's last volume, bank and program are the kept song's, sent after
    // the new song's program: awaited, a bounded time.
    const auto lastIn = [](const std::vector<std::string>& wire, const std::string& prefix) {
      std::string found;
      for (const std::string& m : wire)
        if (m.rfind(prefix, 0) == 0) found = m;
      return found;
    };
    const auto wireOf = [&](const std::vector<Received>& m) {
      std::vector<std::string> wire;
      for (std::size_t i = before; i < m.size(); ++i) wire.push_back(Hex(m[i].bytes));
      return wire;
    };
    const auto wire = wireOf(a->WaitFor(
        [&](const auto& m) {
          const auto w = wireOf(m);
          return std::find(w.begin(), w.end(), "C0 28") != w.end() && lastIn(w, "C0") == "C0 05" &&
                 lastIn(w, "B0 07") == "B0 07 64" && lastIn(w, "B0 00") == "B0 00 00";
        },
        kArrival));
    const auto last = [&](const std::string& prefix) { return lastIn(wire, prefix); };
    EXPECT_EQ(last("B0 07"), "B0 07 64") << ::testing::PrintToString(wire);
    EXPECT_EQ(last("B0 00"), "B0 00 00");
    EXPECT_EQ(last("C0"), "C0 05") << ::testing::PrintToString(wire);
    // The user is told what failed, in words.
    ASSERT_FALSE(boxes.texts().empty());
    for (const std::string& t : boxes.texts()) EXPECT_EQ(t.find("std::"), std::string::npos) << t;
  }
}

// Panic's messages reach the instrument at once, while the song plays, and
// nothing waits for a notice first.
TEST_F(MidiServer, PanicReachesTheInstrumentAtOnce) {
  ASSERT_TRUE(Open(LongSong(8)));
  Click(bar().PlayBtn);
  ASSERT_FALSE(a->WaitFor([](const auto& m) {
                  return std::count_if(m.begin(), m.end(),
                                       [](const Received& r) { return IsNoteOn(r.bytes); }) >= 2;
                }).empty());
  inputsim::Press(bar().Panic, QPoint(4, 4));
  inputsim::Release(bar().Panic, QPoint(4, 4));
  EXPECT_FALSE(bar().PlayBtn->Checked());
  const auto got = a->WaitFor([](const auto& m) {
    return std::count_if(m.begin(), m.end(), [](const Received& r) {
             return r.bytes.size() == 3 && (r.bytes[0] & 0xF0) == 0xB0 && r.bytes[1] == 0x7B;
           }) >= 16;
  });
  for (int channel = 0; channel < 16; ++channel) {
    for (const std::uint8_t controller : {0x78, 0x79, 0x7B}) {
      const Bytes m = {static_cast<std::uint8_t>(0xB0 | channel), controller, 0};
      EXPECT_NE(std::find_if(got.begin(), got.end(), [&](const Received& r) { return r.bytes == m; }),
                got.end())
          << Hex(m);
    }
  }
  EXPECT_EQ(Hanging(got), 0);
}

// The server lost while no song plays: the next edit says so once, in words
// that name it; the edits while it is away are not sent and not said again;
// once it is back, the next edit, Play or Midi Setup > OK reaches it with no
// restart of the program.
TEST_F(MidiServer, ServerLostWhileStoppedIsToldOnceAndTheNextEditPlayOrSetupReachesItWhenBack) {
  ASSERT_TRUE(Open(LongSong(4)));
  Click(bar().PlayBtn);
  ASSERT_FALSE(a->WaitFor([](const auto& m) { return Notes(m).size() >= 2; }).empty());
  Click(bar().StopBtn);
  auto* pan = editors::Global_mixer()->findChild<controls::TIcAnalogCControl*>("pan2");
  ASSERT_NE(pan, nullptr);
  auto movePan = [&] {
    inputsim::KeyPress(pan, Qt::Key_Up);
    inputsim::KeyRelease(pan, Qt::Key_Up);
    return "B1 0A " + Hex({engine::Parte[2].Pan});
  };
  const struct {
    const char* name;
    std::function<void()> reach;  // what the user does once the server is back
  } ways[] = {
      {"an edit", [] {}},
      {"opening a song",
       [&] {
         ASSERT_TRUE(Open(engine::testing::SongCsv(
             {"0, Tempo, 500000",
              "0, Control_c, 0, 7, 33\n0, Note_on_c, 0, 60, 90\n96, Note_off_c, 0, 60, 0"})));
         EXPECT_FALSE(a->WaitFor([](const auto& m) {
                         return std::any_of(m.begin(), m.end(),
                                            [](const Received& r) { return Hex(r.bytes) == "B0 07 21"; });
                       }).empty())
             << "the song's set-up did not reach the server once it was back";
       }},
      {"Play",
       [&] {
         Click(bar().PlayBtn);
         ASSERT_FALSE(a->WaitFor([](const auto& m) { return Notes(m).size() >= 1; }).empty());
         Click(bar().StopBtn);
       }},
      {"Midi Setup > OK",
       [&] {
         ChooseDevice(a->deviceName());
         EXPECT_TRUE(main->MidiOutputPort1.Active() && !main->MidiOutputPort1.DeviceLost())
             << "OK did not open the device again";
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    boxes.clear();
    server->Stop();
    // The program hears of it from the server's client library.
    ASSERT_TRUE(Pump([&] { return main->MidiOutputPort1.DeviceLost(); }, 20s));
    movePan();
    movePan();
    EXPECT_EQ(Said(), std::vector<std::string>{"Error. Midi Device not found: the MIDI server stopped."});

    ASSERT_TRUE(server->Restart()) << server->LogTail();
    a.reset();
    a = std::make_unique<jacktest::Receiver>(dir.path(), "lb-receiver-a");
    ASSERT_TRUE(a->ready());
    boxes.clear();
    way.reach();
    const std::string wire = movePan();
    EXPECT_FALSE(a->WaitFor([&](const auto& m) {
                    return std::any_of(m.begin(), m.end(),
                                       [&](const Received& r) { return Hex(r.bytes) == wire; });
                  }).empty())
        << "the edit did not reach the server once it was back";
    // Nothing said, but that a device change closes the open song.
    auto said = Said();
    std::erase(said, "There is a midifile open. This file will be closed.");
    EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
  }
}

}  // namespace
