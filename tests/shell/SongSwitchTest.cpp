// One song after another through the main window: nothing sent or edited for
// one song reaches the next; the program's working copy never costs the user
// a file; Panic never waits behind a notice, and a play in which the server
// lost cycles ends with every note of the song's channels off; a notice of
// what a file lacked names a few tracks at most.

#include <QCoreApplication>
#include <algorithm>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "editors/VoiceBrowser.h"
#include "editors/live/LiveSender.h"
#include "engine/LiveRing.h"
#include "platform/MessageBox.h"
#include "shell/LiveDisplay.h"
#include "shell/TransportBar.h"
#include "tests/doubles/ManualTimer.h"
#include "tests/engine/SongGenerator.h"
#include "tests/shell/MainFixture.h"
#include "tests/shell/NamingSongViews.h"

using namespace shelltest;

namespace {

void ClickCentre(QWidget* w) {
  inputsim::Click(w, QPoint(w->width() / 2, w->height() / 2));
}

class SongSwitch : public MainWithWindows {
 protected:
  void SetUp() override {
    MainWithWindows::SetUp();
    main->Button1Click();  // the part editor, showing expression
  }

  shell::Tplay_bar& Bar() const { return *main->play_bar(); }

  // Play from the start for `ms`, the live display's update timer ticking
  // every 60 ms; then Stop.
  void PlayFor(std::uint32_t ms) {
    ClickCentre(Bar().PlayBtn);
    ASSERT_TRUE(Bar().PlayDown());
    for (std::uint32_t t = 0; t < ms; t += 60) {
      clock.Advance(60);
      main->LiveDisplay()->UdateTimerTimer();
    }
    ClickCentre(Bar().StopBtn);
    ASSERT_FALSE(Bar().PlayDown());
    main->LiveDisplay()->UdateTimerTimer();
  }

  fs::path Generated(const std::string& name, std::mt19937& rng) {
    const fs::path file = dir / name;
    testsupport::WriteBytes(file, engine::testing::GenerateSong(rng).bytes);
    return file;
  }

  // Opens a song, answering No to saving the one before.
  bool OpenSong(const fs::path& file) {
    if (engine::fsMidifileModify) boxes.Answer(platform::IDNO);
    return OpenFromMenu(file);
  }

  platform::ManualTimer clock{1000};
};

// Live edits made on one song (any part, any controller the windows take in,
// while stopped) change nothing of the next: after playing it, holding and
// saving, the model and the saved song are what they are without the edits.
// Also when an open fails between them.
TEST_F(SongSwitch, EditsOnOneSongNeverReachTheNext) {
  std::mt19937 rng(271);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const fs::path a = Generated("a" + std::to_string(round) + ".mid", rng);
    const fs::path b = Generated("b" + std::to_string(round) + ".mid", rng);
    const unsigned editSeed = rng();

    // What opening b, playing, holding and saving gives after a, with or
    // without edits made on a, and with a failed open in between.
    struct Outcome {
      std::string csv;
      decltype(engine::GV.Parte) parts;
    };
    const auto run = [&](bool edits, bool failedOpen, const std::string& saveName) -> Outcome {
      EXPECT_TRUE(OpenSong(a));
      if (edits) {
        std::mt19937 r(editSeed);
        for (int n = 0; n < 40; ++n) {
          const int part = static_cast<int>(r() % 16) + 1;
          const std::uint8_t controllers[] = {7, 10, 91, 93, 11, 1, 5, 85};
          editors::OUT_DATA_MIDI(part, controllers[r() % 8], static_cast<std::uint8_t>(r() % 128));
        }
      }
      if (failedOpen) {
        // The other song's open stops at a fault; a stays open.
        const shelltest::NamingSongViews naming([](shell::ISongViews&, int) { throw std::bad_alloc(); });
        EXPECT_FALSE(main->Apri_Midifile(b));
      }
      EXPECT_TRUE(OpenSong(b));
      PlayFor(2000);
      main->HoldSongHeader1Click();
      const fs::path saved = dir / saveName;
      Save(saved);
      EXPECT_TRUE(fs::exists(saved));
      std::string out;
      EXPECT_EQ(testsupport::RunPythonTool("mido_load.py", {saved.string()}, &out), 0) << out;
      return {testsupport::MidiToCsv(saved), engine::Parte};
    };
    const std::string r = std::to_string(round);
    const Outcome plain = run(false, false, "plain" + r + ".mid");
    const Outcome edited = run(true, false, "edited" + r + ".mid");
    const Outcome failed = run(true, true, "failed" + r + ".mid");
    EXPECT_EQ(edited.csv, plain.csv);
    EXPECT_EQ(failed.csv, plain.csv);
    for (int p = 1; p <= engine::kParts; ++p) {
      EXPECT_TRUE(edited.parts[p] == plain.parts[p]) << "part " << p;
      EXPECT_TRUE(failed.parts[p] == plain.parts[p]) << "part " << p;
    }
  }
}

// The meters and the keyboard of one song are not those of the next, and a
// loop chosen on one song is not applied to the next.
TEST_F(SongSwitch, TheMetersKeysAndLoopOfOneSongAreNotTheNexts) {
  const fs::path a = MakeSong("a.mid", TwoPartSong());
  const fs::path b = MakeSong("b.mid", OtherSong());
  ASSERT_TRUE(OpenSong(a));
  editors::OUT_DATA_MIDI(1, 7, 20);
  Bar().OutMeter->SetPosition(6);
  engine::Apply = true;
  Bar().Riloop->SetChecked(true);
  ASSERT_TRUE(OpenSong(b));
  EXPECT_EQ(engine::Buffer_Eventi_MIDI().Pending(), 0u);
  EXPECT_EQ(Bar().OutMeter->Position(), 0);
  EXPECT_FALSE(engine::Apply);
  EXPECT_FALSE(Bar().Riloop->Checked());
}

// ---- the working copy ------------------------------------------------------------

// A file by the working copy's name that this run did not write (the user's
// song, what an earlier run left, what another program put there) is never
// replaced or deleted; a song the user saves under that name is kept; the
// working copy this run wrote goes at exit.
TEST_F(SongSwitch, TheWorkingCopyNeverCostsTheUserAFile) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  const fs::path other = MakeSong("other.mid", OtherSong());
  const fs::path name = dir / "temp.mid";
  const Bytes users = testsupport::ReadBytes(other);
  struct Case {
    const char* name;
    std::function<void()> play;  // what the user does; the file by the name is then checked
    bool kept;                   // a file stays by the name after exit
  };
  Bytes saved;
  const Case cases[] = {
      {"the user's temp.mid, no song opened", [] {}, true},
      {"the user's temp.mid, two songs opened",
       [&] {
         ASSERT_TRUE(OpenSong(song));
         ASSERT_TRUE(OpenSong(other));
         EXPECT_NE(main->WorkingCopy(), name);
         EXPECT_EQ(testsupport::ReadBytes(name), users);
       },
       true},
      {"no temp.mid at start, replaced by another program between two opens",
       [&] {
         fs::remove(name);
         ASSERT_TRUE(OpenSong(song));
         EXPECT_EQ(main->WorkingCopy(), name);
         fs::remove(name);
         testsupport::WriteBytes(name, users);
         ASSERT_TRUE(OpenSong(other));
         EXPECT_EQ(testsupport::ReadBytes(name), users);
       },
       true},
      {"a song saved under the working copy's name",
       [&] {
         fs::remove(name);
         ASSERT_TRUE(OpenSong(song));
         main->HoldSongHeader1Click();
         boxes.Answer(platform::IDYES);  // rewrite temp.mid
         Save(name);
         saved = testsupport::ReadBytes(name);
         EXPECT_NE(testsupport::MidiToCsv(name).find("Program_c, 0, 5"), std::string::npos);
         // The song saves the same again under another name: its working
         // copy was kept apart.
         Save(dir / "again.mid");
         EXPECT_EQ(testsupport::MidiToCsv(dir / "again.mid"), testsupport::MidiToCsv(name));
       },
       true},
      {"no temp.mid of the user's",
       [&] {
         fs::remove(name);
         ASSERT_TRUE(OpenSong(song));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main.reset();
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    testsupport::CsvToMidi(TwoPartSong(), song);
    testsupport::CsvToMidi(OtherSong(), other);
    testsupport::WriteBytes(name, users);
    saved.clear();
    main = std::make_unique<shell::TMain>();
    screen.emplace(1024);
    main->CreateWindows();
    main->FormCreate_Procedure();
    boxes.clear();
    c.play();
    if (engine::fsMidifileModify) boxes.Answer(platform::IDNO);
    ASSERT_TRUE(main->close());
    EXPECT_EQ(fs::exists(name), c.kept);
    if (c.kept) {
      EXPECT_EQ(testsupport::ReadBytes(name), saved.empty() ? users : saved);
    }
    // Nothing of the program's own is left beside it.
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename().string().rfind("temp-", 0), std::string::npos) << entry.path();
  }
}

// ---- Panic and lost cycles -----------------------------------------------------------

// Panic's messages go out before any notice; after a play in which the
// server lost cycles, the stop switches off the sustain and every note on
// each channel the song uses; the lost cycles are told once in a run.
TEST_F(SongSwitch, PanicNeverWaitsAndLostCyclesEndWithEveryNoteOff) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(OpenSong(song));
  // Each box notes how many messages had gone out when it was shown.
  std::vector<std::pair<std::string, std::size_t>> notices;
  const platform::MessageBoxHandler previous =
      platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        notices.emplace_back(text, rec.count());
        return platform::IDOK;
      });
  const auto sent = [&](std::uint8_t status, std::uint8_t controller) {
    for (const Bytes& m : rec.messages())
      if (m.size() == 3 && m[0] == status && m[1] == controller && m[2] == 0) return true;
    return false;
  };

  for (int play = 0; play < 3; ++play) {
    SCOPED_TRACE(::testing::Message() << "play " << play);
    notices.clear();
    rec.clear();
    ClickCentre(Bar().PlayBtn);
    clock.Advance(300);
    rec.AddTrouble({4, 0});  // the server lost four cycles
    const bool panic = play != 1;
    if (panic) {
      inputsim::Press(Bar().Panic, QPoint(4, 4));
      inputsim::Release(Bar().Panic, QPoint(4, 4));
    } else {
      ClickCentre(Bar().StopBtn);
    }
    ASSERT_FALSE(Bar().PlayDown());
    const std::size_t atStop = rec.count();
    if (panic) {
      // Every part: all sound off, reset all controllers, all notes off.
      for (int channel = 0; channel < 16; ++channel)
        for (const std::uint8_t controller : {120, 121, 123})
          EXPECT_TRUE(sent(static_cast<std::uint8_t>(0xB0 | channel), controller)) << channel;
    } else {
      // Parts 1 and 10, the song's: sustain off, all notes off; no other.
      for (const std::uint8_t channel : {0x00, 0x09}) {
        EXPECT_TRUE(sent(0xB0 | channel, 64)) << int{channel};
        EXPECT_TRUE(sent(0xB0 | channel, 123)) << int{channel};
      }
      EXPECT_FALSE(sent(0xB1, 123));
    }
    QCoreApplication::processEvents();
    // Told after the stop's messages, the first time only.
    EXPECT_EQ(notices.size(), play == 0 ? 1u : 0u);
    for (const auto& [text, count] : notices) {
      EXPECT_EQ(text.rfind("While the song played, the MIDI server reported 4 cycles", 0), 0u) << text;
      EXPECT_GE(count, atStop);
    }
  }
  // A play without lost cycles ends as before: no switching off of the
  // song's channels.
  rec.clear();
  ClickCentre(Bar().PlayBtn);
  clock.Advance(300);
  ClickCentre(Bar().StopBtn);
  EXPECT_FALSE(sent(0xB0, 123));
  platform::SetMessageBoxHandler(previous);
}

// ---- notices --------------------------------------------------------------------------

// Whatever a file lacks, the open's notice is a few lines of a few names.
TEST_F(SongSwitch, AnOpensNoticeNamesAFewTracksAtMost) {
  for (const int tracks : {5, 600, 65535}) {
    SCOPED_TRACE(tracks);
    Bytes file = engine::testing::Smf(std::vector<Bytes>(static_cast<std::size_t>(tracks)), 96, 65534);
    const Bytes xtra = {'X', 't', 'r', 'a', 0, 0, 0, 0};
    for (int n = 0; n < tracks; ++n) file.insert(file.end(), xtra.begin(), xtra.end());
    const fs::path song = dir / ("tracks" + std::to_string(tracks) + ".mid");
    testsupport::WriteBytes(song, file);
    boxes.clear();
    ASSERT_TRUE(OpenSong(song));
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_LT(boxes.texts()[0].size(), 500u) << boxes.texts()[0];
  }
}

}  // namespace
