// The instrument holds what the windows show, on a real MIDI server: the
// program's windows (offscreen) send through the real device layer to a JACK
// server of the test's own, and our receiver client is the instrument. Edits
// made while the server is down all take effect once it is back, whatever
// opens the device again; Play then goes on where the transport shows; an
// open that fails puts every part back. Songs and edits are drawn at random.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controls/IcAnalog.h"
#include "controls/IcColBitBtn.h"
#include "editors/GlobalMixer.h"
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
#include "tests/shell/PinnedScreenWidth.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using jacktest::Hex;
using jacktest::Received;
using Bytes = std::vector<std::uint8_t>;

// How long what was sent may take to arrive on a busy machine.
constexpr auto kArrival = 20s;

const Bytes kInit = {0xF0, 0x26, 0x7B, 0x0E, 0x00, 0x01, 0xF7};

struct StripControl {
  const char* name;  // object name without the part number
  std::uint8_t controller;
};
constexpr StripControl kStripControls[] = {{"vol", 7}, {"pan", 10}, {"rev", 91}, {"cho", 93}};

// What the instrument holds of each channel: the last value of each
// controller and the last program (-1: none came).
struct Instrument {
  std::array<std::array<int, 128>, 16> cc;
  std::array<int, 16> program;

  explicit Instrument(const std::vector<Received>& got) {
    for (auto& c : cc) c.fill(-1);
    program.fill(-1);
    for (const Received& r : got) {
      const Bytes& m = r.bytes;
      if (m.empty()) continue;
      const int channel = m[0] & 0x0F;
      if ((m[0] & 0xF0) == 0xB0 && m.size() == 3) cc[channel][m[1]] = m[2];
      if ((m[0] & 0xF0) == 0xC0 && m.size() == 2) program[channel] = m[1];
    }
  }
};

// The key of `part`'s note on beat `beat` in RandomSong.
int KeyAt(int beat, int part) {
  return 48 + (beat * 5 + part) % 24;
}

// `parts` with their own program, volume and pan, and a note of each part on
// every beat of eight 4/4 bars (a quarter lasts 500 ms).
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
    for (const int part : parts)
      track << beat * 96 << ", Note_on_c, " << part - 1 << ", " << KeyAt(beat, part) << ", 90\n";
    for (const int part : parts)
      track << beat * 96 + 80 << ", Note_off_c, " << part - 1 << ", " << KeyAt(beat, part) << ", 0\n";
  }
  return engine::testing::SongCsv({"0, Tempo, 500000\n0, Time_signature, 4, 2, 24, 8", track.str()});
}

std::vector<int> RandomParts(std::mt19937& rng, int count) {
  std::vector<int> all;
  for (int p = 1; p <= 16; ++p) all.push_back(p);
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(static_cast<std::size_t>(count));
  std::sort(all.begin(), all.end());
  return all;
}

bool IsNoteOn(const Bytes& m) {
  return m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0;
}

class HeldSetupOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    fs::current_path(dir.path());
    seed = std::random_device{}();
    rng.seed(seed);
    server = std::make_unique<jacktest::JackServer>(dir.path(), 256, /*synchronous=*/true);
    ASSERT_TRUE(server->ready()) << "jackd did not start";
    StartReceiver();
    main = std::make_unique<shell::TMain>();
    screen.emplace(1024);
    main->CreateWindows();
    main->FormCreate_Procedure();
    engine::USE_DEFAULT_FOLDER_FOR_SAVE = false;
    main->show();  // the part editor and the channel mixer
    ChooseDevice(receiver->deviceName());
  }

  void TearDown() override {
    screen.reset();
    main.reset();
    midi::CloseAllPhysicalPorts();
    receiver.reset();
    server.reset();
    fs::current_path(previousDir_);
  }

  void StartReceiver() {
    receiver.reset();
    receiver = std::make_unique<jacktest::Receiver>(dir.path(), "lb-receiver-h");
    ASSERT_TRUE(receiver->ready()) << "the receiver did not start; the server wrote: " << server->LogTail();
  }

  // Settings > Midi Setup: the device named `name` chosen in the list, OK.
  void ChooseDevice(const std::string& name) {
    QTimer::singleShot(0, [this, name] {
      auto* setup = qobject_cast<shell::TMidi_setup*>(QApplication::activeModalWidget());
      ASSERT_NE(setup, nullptr);
      const int index = setup->cmbInput->findText(QString::fromStdString(name));
      ASSERT_GE(index, 0) << name;
      setup->cmbInput->setCurrentIndex(index);
      emit setup->cmbInput->activated(index);
      Click(setup->Button1);
    });
    main->findChild<QAction*>("MidiSetup1")->trigger();
  }

  bool Open(const std::string& csv, const std::string& name = "song.mid") {
    const fs::path file = dir / name;
    testsupport::CsvToMidi(csv, file);
    dialogs.Choose(file);
    main->findChild<QAction*>("FileOpenSong")->trigger();
    return engine::fsMidifileOpen && engine::MIDIFILE_PATH_E_NAME == file;
  }

  template <class Condition>
  bool Pump(Condition done, std::chrono::milliseconds limit) {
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

  controls::TIcAnalogCControl& Control(const StripControl& c, int part) {
    auto* control = editors::Global_mixer()->findChild<controls::TIcAnalogCControl*>(
        QString::fromStdString(c.name + std::to_string(part)));
    EXPECT_NE(control, nullptr) << c.name << part;
    return *control;
  }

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

  // What the strips show of every part, and the part model's programs.
  struct Shown {
    std::array<std::array<int, 4>, 16> strips{};
    std::array<int, 16> programs{};
  };
  Shown Showing() {
    Shown now;
    for (int part = 1; part <= 16; ++part) {
      const auto ch = static_cast<std::size_t>(part - 1);
      for (std::size_t c = 0; c < 4; ++c) {
        int shown = Control(kStripControls[c], part).Digit();
        // A drum part's pan never goes out as 0.
        if (kStripControls[c].controller == 10 && engine::Parte[part].DrumPart && shown == 0) shown = 1;
        now.strips[ch][c] = shown;
      }
      now.programs[ch] = engine::Parte[part].ProgCh;
    }
    return now;
  }

  // Where the instrument differs from `shown`, in words.
  static std::string Mismatches(const std::vector<Received>& got, const Shown& shown) {
    const Instrument instrument(got);
    std::string wrong;
    for (std::size_t ch = 0; ch < 16; ++ch) {
      const std::string part = " part " + std::to_string(ch + 1);
      for (std::size_t c = 0; c < 4; ++c) {
        const int held = instrument.cc[ch][kStripControls[c].controller];
        if (held != shown.strips[ch][c])
          wrong += part + " " + kStripControls[c].name + " " + std::to_string(held) + " (shown " +
                   std::to_string(shown.strips[ch][c]) + ")";
      }
      if (instrument.program[ch] != shown.programs[ch])
        wrong += part + " program " + std::to_string(instrument.program[ch]) + " (shown " +
                 std::to_string(shown.programs[ch]) + ")";
    }
    return wrong;
  }

  // Waits until the instrument holds every part as `shown` (at most
  // kArrival); where it differs then.
  std::string WaitUntilHolding(const Shown& shown) {
    std::string wrong;
    receiver->WaitFor(
        [&](const auto& got) {
          wrong = Mismatches(got, shown);
          return wrong.empty();
        },
        kArrival);
    return wrong;
  }

  testsupport::TempDir dir;
  fs::path previousDir_ = fs::current_path();
  platform::ScriptedMessageBoxes boxes;
  platform::ScriptedFileDialogs dialogs;
  std::unique_ptr<jacktest::JackServer> server;
  std::unique_ptr<jacktest::Receiver> receiver;
  std::unique_ptr<shell::TMain> main;
  std::optional<shelltest::PinnedScreenWidth> screen;
  unsigned seed = 0;
  std::mt19937 rng;
};

// The server stops while the song stands; seven moves on the strips say the
// loss once. The server and a new instrument come back: whatever opens the
// device again, the new instrument holds every part as the strips show it,
// the seven moves included, and Play goes on where the transport shows.
TEST_F(HeldSetupOnServer, SevenEditsWhileTheServerIsDownAllReachTheInstrumentWhenItIsBack) {
  enum class Way { Edit, Play, MidiSetupOk };
  const struct {
    const char* name;
    Way way;
  } ways[] = {{"an edit", Way::Edit}, {"Play", Way::Play}, {"Midi Setup > OK", Way::MidiSetupOk}};
  for (const auto& w : ways) {
    SCOPED_TRACE(std::string(w.name) + ", seed " + std::to_string(seed));
    const auto parts = RandomParts(rng, std::uniform_int_distribution<int>(1, 6)(rng));
    ASSERT_TRUE(Open(RandomSong(rng, parts)));
    // Played a while and stopped past the first bar.
    Click(bar().PlayBtn);
    ASSERT_TRUE(Pump([&] { return main->MidiPlayer1.Snapshot().bar >= 1; }, kArrival));
    Click(bar().StopBtn);
    const std::int64_t stoppedAt = main->MidiPlayer1.Position();
    const auto stoppedBar = static_cast<int>(main->MidiPlayer1.Snapshot().bar);
    RandomEdit();

    boxes.clear();
    server->Stop();
    ASSERT_TRUE(Pump([&] { return main->MidiOutputPort1.DeviceLost(); }, kArrival));
    for (int i = 0; i < 7; ++i) RandomEdit();
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Error. Midi Device not found: the MIDI server stopped."});

    ASSERT_TRUE(server->Restart()) << server->LogTail();
    StartReceiver();
    boxes.clear();
    // Midi Setup > OK closes the song, which puts the windows to their
    // defaults: the instrument is to hold what they showed before.
    const Shown before = Showing();
    switch (w.way) {
      case Way::Edit:
        RandomEdit();
        break;
      case Way::Play: {
        Click(bar().PlayBtn);
        EXPECT_TRUE(bar().PlayBtn->Checked());
        // From where it stopped: the first note is one of the first beat at
        // or after it (or of the next, the beat's own start taken as past).
        const int beat = static_cast<int>(stoppedAt + 95) / 96;
        const auto got = receiver->WaitFor(
            [](const auto& m) {
              return std::any_of(m.begin(), m.end(), [](auto& r) { return IsNoteOn(r.bytes); });
            },
            kArrival);
        const auto first =
            std::find_if(got.begin(), got.end(), [](const Received& r) { return IsNoteOn(r.bytes); });
        ASSERT_NE(first, got.end());
        std::vector<int> expected;
        for (const int part : parts)
          for (const int b : {beat, beat + 1}) expected.push_back(KeyAt(b % 32, part));
        EXPECT_NE(std::find(expected.begin(), expected.end(), first->bytes[1]), expected.end())
            << "the first note " << Hex(first->bytes) << " is not of beat " << beat << " (bar "
            << stoppedBar + 1 << ")";
        EXPECT_EQ(bar().SongPosition->value(), stoppedBar);
        Click(bar().StopBtn);
        break;
      }
      case Way::MidiSetupOk:
        ChooseDevice(receiver->deviceName());
        break;
    }
    // Nothing more said of the loss.
    const std::vector<std::string> said = boxes.texts();
    EXPECT_EQ(std::count(said.begin(), said.end(), "Error. Midi Device not found: the MIDI server stopped."),
              0)
        << ::testing::PrintToString(said);
    const std::string wrong = WaitUntilHolding(w.way == Way::MidiSetupOk ? before : Showing());
    EXPECT_TRUE(wrong.empty()) << "the instrument differs from the windows:" << wrong;
  }
}

// An open of a 16-part song that fails at the working copy (the folder is
// full) over a song with an edit: the instrument holds every part as the
// strips show it, which are as before.
TEST_F(HeldSetupOnServer, AFailedOpenLeavesEveryPartOfTheInstrumentAsTheStripsShow) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    const auto kept = RandomParts(rng, std::uniform_int_distribution<int>(2, 5)(rng));
    ASSERT_TRUE(Open(RandomSong(rng, kept), "kept" + std::to_string(round) + ".mid"));
    RandomEdit();
    const Shown before = Showing();
    std::vector<int> all;
    for (int p = 1; p <= 16; ++p) all.push_back(p);
    const fs::path full = dir / "full.mid";
    testsupport::CsvToMidi(RandomSong(rng, all), full);
    const std::size_t received = receiver->messages().size();
    boxes.Answer(platform::IDNO);
    {
      platform::safefile_testing::ScopedFaults faults(
          [](platform::safefile_testing::Step, std::size_t) { return ENOSPC; });
      dialogs.Choose(full);
      main->findChild<QAction*>("FileOpenSong")->trigger();
    }
    EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME.filename(), "kept" + std::to_string(round) + ".mid");
    // The failed song's set-up reached the instrument, then the kept one.
    ASSERT_FALSE(
        receiver->WaitFor([&](const auto& m) { return m.size() >= received + 16 * 6; }, kArrival).empty());
    EXPECT_TRUE(Showing().strips == before.strips) << "the strips changed";
    const std::string wrong = WaitUntilHolding(before);
    EXPECT_TRUE(wrong.empty()) << "the instrument differs from the strips:" << wrong;
  }
}

}  // namespace
