// The song workflow on its own, with stand-ins for the main window and the
// transport bar: an open completes or puts back everything it changed,
// whatever stops it and wherever, with a song open before or none; a close
// asks, saves and empties the player as the answers say; a take merge that
// cannot read or write leaves the song as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/LiveRing.h"
#include "engine/SongLimits.h"
#include "engine/Take.h"
#include "shell/song/SongWorkflow.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/SafeFileFaults.h"
#include "tests/doubles/ScriptedFileDialogs.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/editors/live/SendThrough.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SizedSongs.h"
#include "tests/engine/SongGenerator.h"
#include "tests/shell/song/FailingAllocations.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using platform::safefile_testing::ScopedFaults;
using platform::safefile_testing::Step;

class FakeWindow : public shell::ISongWindow {
 public:
  std::string Title() const override { return title; }
  void SetTitle(const std::string& text) override { title = text; }
  void ProcessPendingMessages() override {}
  void DiscardTake() override { ++takesDiscarded; }
  void ClearMuteSolo() override { ++muteSoloCleared; }

  std::string title = "Lacquer Bench";
  int takesDiscarded = 0;
  int muteSoloCleared = 0;
};

class FakeTransport : public shell::ITransportBar {
 public:
  bool RecDown() const override { return false; }
  int SongPosition() const override { return 0; }
  bool PlayDown() const override { return playDown; }
  void ReleaseButtons() override { ++released; }
  void SongLoaded(int lastBar) override {
    loaded.push_back(lastBar);
    if (onLoaded) onLoaded();
  }
  void ShowPlayerPosition() override {}

  bool playDown = false;
  std::function<void()> onLoaded;
  int released = 0;
  std::vector<int> loaded;
};

// The windows that show the song, each request a hook that may be empty.
class FakeViews : public shell::ISongViews {
 public:
  void NamePart(int part) override {
    if (voiceName) engine::Parte[part].Nome_Voice = voiceName(part);
  }
  void ShowPart(int part) override {
    if (showPart) showPart(part);
  }
  void MixerOpening(const std::string&) override {}
  void MixerSongRead() override {
    if (mixerSongRead) mixerSongRead();
  }
  void DefaultFolderChanged() override {}
  void RedrawPartCurves() override {}
  void AddHistoryFile(const fs::path& file) override {
    if (addHistoryFile) addHistoryFile(file);
  }
  void SongChanged(bool) override {}

  std::function<std::string(int part)> voiceName;
  std::function<void(int part)> showPart;
  std::function<void()> mixerSongRead;
  std::function<void(const fs::path&)> addHistoryFile;
};

// What an open may change, as the user and the player see it.
struct SongState {
  bool open = false;
  bool modified = false;
  fs::path name;
  std::string title;
  std::string proposedName;  // the open dialog's file name
  Bytes workingCopy;
  decltype(engine::GV.Parte) parte;
  decltype(engine::GV.Header_Parte) header;
  decltype(engine::GV.Present_Channel) present;
  decltype(engine::GV.ParteDrum) drums;
  decltype(engine::GV.Header_ParteDrum) headerDrums;
  bool timeSignature = false;
  int division = 0;
  int timeNumerator = 0;
  fs::path playerFile;
  bool playerLoaded = false;
  int tracks = 0;
};

// The names of the fields that differ, for the failure message.
std::vector<std::string> Differences(const SongState& a, const SongState& b) {
  std::vector<std::string> out;
  const auto check = [&](bool same, const char* field) {
    if (!same) out.push_back(field);
  };
  check(a.open == b.open, "open");
  check(a.modified == b.modified, "modified");
  check(a.name == b.name, "name");
  check(a.title == b.title, "title");
  check(a.proposedName == b.proposedName, "proposed name");
  check(a.workingCopy == b.workingCopy, "working copy");
  check(a.parte == b.parte, "parts");
  check(a.header == b.header, "held header");
  check(a.present == b.present, "present parts");
  check(a.drums == b.drums, "drum groups");
  check(a.headerDrums == b.headerDrums, "held drum groups");
  check(a.timeSignature == b.timeSignature, "time signature flag");
  check(a.division == b.division, "division");
  check(a.timeNumerator == b.timeNumerator, "time signature");
  check(a.playerFile == b.playerFile, "player's file");
  check(a.playerLoaded == b.playerLoaded, "player loaded");
  check(a.tracks == b.tracks, "player's tracks");
  return out;
}

// What the instrument was last sent for each part: volume, pan, reverb,
// chorus, bank and program (-1: nothing).
struct InstrumentPart {
  int volume = -1, pan = -1, reverb = -1, chorus = -1, bank = -1, program = -1;
  friend bool operator==(const InstrumentPart&, const InstrumentPart&) = default;
};
using Instrument = std::array<InstrumentPart, 17>;

Instrument Heard(const platform::RecordingMidiOut& rec) {
  Instrument parts;
  for (const Bytes& m : rec.messages()) {
    if (m.empty() || m[0] >= 0xF0) continue;
    InstrumentPart& p = parts[static_cast<std::size_t>((m[0] & 0x0F) + 1)];
    if ((m[0] & 0xF0) == 0xC0 && m.size() >= 2) p.program = m[1];
    if ((m[0] & 0xF0) != 0xB0 || m.size() < 3) continue;
    switch (m[1]) {
      case 7:
        p.volume = m[2];
        break;
      case 10:
        p.pan = m[2];
        break;
      case 91:
        p.reverb = m[2];
        break;
      case 93:
        p.chorus = m[2];
        break;
      case 0:
        p.bank = m[2];
        break;
      default:
        break;
    }
  }
  return parts;
}

// The parts of the song open, as the windows show them.
Instrument Shown() {
  Instrument parts;
  for (int n = 1; n <= engine::kParts; ++n) {
    if (!engine::Present_Channel[n]) continue;
    const engine::TParte& p = engine::Parte[n];
    // A drum part's pan goes out as 1 at least.
    const int pan = p.DrumPart && p.Pan == 0 ? 1 : p.Pan;
    parts[static_cast<std::size_t>(n)] = {p.Volume, pan, p.Reverb, p.Chorus, p.Bank, p.ProgCh};
  }
  return parts;
}

// The parts on which the instrument and the windows differ, for a failure
// message.
std::string Mismatch(const Instrument& heard, const Instrument& shown) {
  std::string out;
  for (std::size_t n = 1; n < heard.size(); ++n) {
    const InstrumentPart &h = heard[n], &s = shown[n];
    if (h == s) continue;
    out += "part " + std::to_string(n) + ": heard " + std::to_string(h.volume) + "/" + std::to_string(h.pan) +
           "/" + std::to_string(h.reverb) + "/" + std::to_string(h.chorus) + "/" + std::to_string(h.bank) +
           "/" + std::to_string(h.program) + ", shown " + std::to_string(s.volume) + "/" +
           std::to_string(s.pan) + "/" + std::to_string(s.reverb) + "/" + std::to_string(s.chorus) + "/" +
           std::to_string(s.bank) + "/" + std::to_string(s.program) + "; ";
  }
  return out;
}

// Only the parts of the song open.
Instrument PresentOnly(Instrument parts) {
  for (int n = 1; n <= engine::kParts; ++n)
    if (!engine::Present_Channel[n]) parts[static_cast<std::size_t>(n)] = {};
  return parts;
}

class SongWorkflowUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    fs::current_path(dir.path());
    engine::ProgDir = dir.path();
    engine::Inizializza_Valori_Parti(0);
    engine::Inizializzazione_variabili_globali();
    engine::USE_DEFAULT_FOLDER_FOR_SAVE = false;
    outputs.SetMidiData(&data);
    player.SetTrackOutputs(&outputs);
    outputs.SetDefaultOutputPort(0);
    port.SetPortId(0);
    sending.emplace(port, &transport);
  }

  void TearDown() override {
    player.Stop();
    outputs.SetActive(false);
    port.SetActive(false);
    sending.reset();
    engine::ClearTake();
    fs::current_path(previousDir_);
  }

  // A generated song; with `threeFour`, in 3/4 instead of 4/4.
  fs::path Generated(const std::string& name, std::mt19937& rng, bool threeFour = false) {
    const fs::path file = dir / name;
    Bytes bytes = engine::testing::GenerateSong(rng).bytes;
    if (threeFour) {
      const Bytes fourFour = {0xFF, 0x58, 0x04, 4, 2, 24, 8};
      const auto at = std::search(bytes.begin(), bytes.end(), fourFour.begin(), fourFour.end());
      EXPECT_NE(at, bytes.end());
      if (at != bytes.end()) at[3] = 3;
    }
    testsupport::WriteBytes(file, bytes);
    return file;
  }

  SongState State() const {
    SongState s;
    s.open = engine::fsMidifileOpen;
    s.modified = engine::fsMidifileModify;
    s.name = engine::MIDIFILE_PATH_E_NAME;
    s.title = window.title;
    s.proposedName = song.OpenDialog1.fileName;
    if (fs::exists(song.WorkingCopy())) s.workingCopy = testsupport::ReadBytes(song.WorkingCopy());
    s.parte = engine::Parte;
    s.header = engine::Header_Parte;
    s.present = engine::Present_Channel;
    s.drums = engine::GV.ParteDrum;
    s.headerDrums = engine::GV.Header_ParteDrum;
    s.timeSignature = engine::fsTempoMetaPresente;
    s.division = engine::Midi_Res;
    s.timeNumerator = engine::MIDI_MT_HEADER_LE.tim_num;
    s.playerFile = data.FileName();
    s.playerLoaded = data.Active() && outputs.Active();
    s.tracks = data.Active() ? data.NoTracks() : 0;
    return s;
  }

  // Saves the open song through the save dialog, under a new name; the bytes
  // saved.
  Bytes SaveAs() {
    const fs::path file = dir / ("saved" + std::to_string(++saves_) + ".mid");
    dialogs.Choose(file);
    EXPECT_EQ(song.FileSaveSongAsClick(), shell::SongWorkflow::SaveResult::Saved);
    return fs::exists(file) ? testsupport::ReadBytes(file) : Bytes{};
  }

  fs::path previousDir_ = fs::current_path();
  int saves_ = 0;
  platform::RecordingMidiOut rec{{"Out A", "Out B"}};
  platform::ScriptedMessageBoxes boxes;
  platform::ScriptedFileDialogs dialogs;
  testsupport::TempDir dir;
  FakeWindow window;
  FakeTransport transport;
  FakeViews views;
  midi::TMidiOutputPort port;
  std::optional<testlive::SendThrough> sending;
  midi::TMidiData data;
  midi::TTrackOutputs outputs;
  midi::TMidiPlayer player;
  shell::SongPlayer components{data, outputs, player, port};
  editors::Provide<shell::ISongWindow> windowProvided{window};
  editors::Provide<shell::ITransportBar> transportProvided{transport};
  editors::Provide<shell::ISongViews> viewsProvided{views};
  editors::Provide<shell::SongPlayer> componentsProvided{components};
  shell::SongWorkflow song;
};

// How an open is stopped half-way: `arrange` sets up a stop at its n-th
// chance and sets `fired` when it stopped the open; `told` is a part of what
// the user is told then.
struct Stop {
  const char* name;
  std::function<void(FakeViews& views, FakeTransport& transport, int n, bool& fired,
                     std::optional<ScopedFaults>& faults)>
      arrange;
  const char* told;
  int chances;
};

TEST_F(SongWorkflowUnit, AnOpenStoppedAnywhereChangesNothing) {
  const Stop stops[] = {
      {"memory runs out while a part is named",
       [](FakeViews& views, FakeTransport&, int n, bool& fired, auto&) {
         views.voiceName = [n, &fired, calls = 0](int) mutable -> std::string {
           if (++calls == n) {
             fired = true;
             throw std::bad_alloc();
           }
           return "Voice";
         };
       },
       "not enough memory to open", 16},
      {"a fault while a part is shown",
       [](FakeViews& views, FakeTransport&, int n, bool& fired, auto&) {
         views.showPart = [n, &fired, calls = 0](int) mutable {
           if (++calls == n) {
             fired = true;
             throw std::out_of_range("vector::_M_range_check");
           }
         };
       },
       "could not be opened", 16},
      {"the mixer fails to show the song read",
       [](FakeViews& views, FakeTransport&, int, bool& fired, auto&) {
         engine::GlobalMixerOn = true;
         views.mixerSongRead = [&fired, calls = 0]() mutable {
           if (++calls == 1) {
             fired = true;
             throw std::runtime_error("mixer");
           }
         };
       },
       "could not be opened", 1},
      {"the recent-files list fails once the working copy is written",
       [](FakeViews& views, FakeTransport&, int, bool& fired, auto&) {
         views.addHistoryFile = [&fired](const fs::path&) {
           fired = true;
           throw std::runtime_error("history");
         };
       },
       "could not be opened", 1},
      {"the transport bar fails to show the song loaded",
       [](FakeViews&, FakeTransport& transport, int, bool& fired, auto&) {
         transport.onLoaded = [&fired, &transport] {
           transport.onLoaded = nullptr;
           fired = true;
           throw std::runtime_error("transport");
         };
       },
       "could not be opened", 1},
      {"the working copy cannot be written",
       [](FakeViews&, FakeTransport&, int n, bool& fired, std::optional<ScopedFaults>& faults) {
         // The n-th step of the write fails, whichever it is.
         faults.emplace([n, &fired, steps = 0](Step, std::size_t) mutable {
           if (++steps != n) return 0;
           fired = true;
           return ENOSPC;
         });
       },
       "working copy", 8},
  };

  std::mt19937 rng(20261213);
  for (int seed = 0; seed < 3; ++seed) {
    const fs::path before = Generated("before" + std::to_string(seed) + ".mid", rng);
    const fs::path other = Generated("other" + std::to_string(seed) + ".mid", rng, true);
    for (const bool songOpen : {true, false}) {
      SCOPED_TRACE(::testing::Message()
                   << "seed " << seed << (songOpen ? ", a song open" : ", no song open"));
      // What the open of `other` gives when nothing stops it.
      ASSERT_TRUE(song.Apri_Midifile(other));
      const Bytes otherCopy = testsupport::ReadBytes(song.WorkingCopy());
      // The open is tried over `before`, edited, held and saved (what a save
      // must give again after a stopped open), or over no song.
      Bytes saved;
      const auto songBefore = [&] {
        if (songOpen) {
          ASSERT_TRUE(song.Apri_Midifile(before));
          engine::testing::EditHeld(rng);
          song.HoldSongHeader1Click();
          // The edits went to the instrument as the user made them.
          for (int n = 1; n <= engine::kParts; ++n)
            if (engine::Present_Channel[n]) editors::Invia_DatiMIDI_Parte(n);
          saved = SaveAs();
        } else {
          song.CloseSong(false);
          engine::fsMidifileOpen = false;
          window.title = "Lacquer Bench";
        }
      };
      songBefore();

      for (const Stop& stop : stops) {
        int stopped = 0;
        for (int n = 1; n <= stop.chances; ++n) {
          SCOPED_TRACE(::testing::Message() << stop.name << ", chance " << n);
          if (songOpen) song.HoldSongHeader1Click();  // modified
          boxes.clear();
          boxes.Answer(platform::IDNO);  // the changes need not be saved
          const SongState expected = State();
          const int takesDiscarded = window.takesDiscarded;
          bool fired = false;
          bool opened = false;
          {
            std::optional<ScopedFaults> faults;
            stop.arrange(views, transport, n, fired, faults);
            opened = song.Apri_Midifile(other);
          }
          views = {};
          transport.onLoaded = nullptr;
          engine::GlobalMixerOn = false;
          if (!fired) {
            // Fewer chances than asked for: the open went through.
            EXPECT_TRUE(opened);
            songBefore();
            continue;
          }
          ++stopped;
          EXPECT_FALSE(opened);
          EXPECT_EQ(Differences(State(), expected), std::vector<std::string>{});
          // A take not yet merged stays with the song; nothing the open sent
          // is drained into the model; the instrument has the song's set-up
          // as the windows show it.
          EXPECT_EQ(window.takesDiscarded, takesDiscarded);
          EXPECT_EQ(engine::Buffer_Eventi_MIDI().Pending(), 0u);
          if (songOpen) {
            EXPECT_EQ(Mismatch(PresentOnly(Heard(rec)), Shown()), "");
          }

          // Asked about the changes, then told once, in words.
          const std::vector<std::string> texts = boxes.texts();
          const std::size_t asked = songOpen ? 1 : 0;
          ASSERT_EQ(texts.size(), asked + 1) << ::testing::PrintToString(texts);
          if (songOpen) {
            EXPECT_EQ(texts[0], "Save changes to " + expected.name.filename().string());
          }
          EXPECT_NE(texts[asked].find(stop.told), std::string::npos) << texts[asked];
          for (const char* raw : {"std::", "bad_alloc", "_M_range_check"})
            EXPECT_EQ(texts[asked].find(raw), std::string::npos) << texts[asked];
          EXPECT_EQ(texts[asked].find("stays open") != std::string::npos,
                    songOpen && std::string(stop.told) != "working copy")
              << texts[asked];

          // The song open before saves as it did before the open was tried.
          if (songOpen) {
            EXPECT_EQ(SaveAs(), saved);
          }
        }
        EXPECT_GT(stopped, 0) << stop.name;
      }

      // Nothing of the stopped opens carries into the next one.
      ASSERT_TRUE(song.Apri_Midifile(other));
      EXPECT_EQ(testsupport::ReadBytes(song.WorkingCopy()), otherCopy);
    }
  }
}

// Memory may run out at any allocation of an open, the player's load
// included: the open then completes, or the song open before stays as it was
// (and the instrument gets its set-up again), the user told in words.
TEST_F(SongWorkflowUnit, MemoryMayRunOutAtAnyAllocationOfAnOpen) {
  std::mt19937 rng(20261214);
  const fs::path before = Generated("before.mid", rng);
  const fs::path other = Generated("other.mid", rng, true);
  ASSERT_TRUE(song.Apri_Midifile(other));
  const SongState opened = State();
  const auto songBefore = [&] {
    boxes.Answer(platform::IDNO);
    ASSERT_TRUE(song.Apri_Midifile(before));
    engine::testing::EditHeld(rng);
    song.HoldSongHeader1Click();
    for (int n = 1; n <= engine::kParts; ++n)
      if (engine::Present_Channel[n]) editors::Invia_DatiMIDI_Parte(n);
  };
  songBefore();
  boxes.Answer(platform::IDNO);
  failing_alloc::Arm(0);
  ASSERT_TRUE(song.Apri_Midifile(other));
  const long allocations = failing_alloc::Disarm();
  ASSERT_GT(allocations, 0);

  int stopped = 0;
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations);
    songBefore();
    boxes.clear();
    boxes.Answer(platform::IDNO);
    const SongState expected = State();
    bool done = false;
    bool escaped = false;
    failing_alloc::Arm(n);
    try {
      done = song.Apri_Midifile(other);
    } catch (const std::bad_alloc&) {
      escaped = true;  // only while the last message was being shown
    }
    failing_alloc::Disarm();
    if (!failing_alloc::fired) continue;
    if (done) {
      // It went through: the new song is open, whole.
      const SongState now = State();
      EXPECT_EQ(now.workingCopy, opened.workingCopy);
      EXPECT_EQ(now.name, other);
      EXPECT_TRUE(now.playerLoaded);
      EXPECT_EQ(now.tracks, opened.tracks);
      continue;
    }
    ++stopped;
    EXPECT_EQ(Differences(State(), expected), std::vector<std::string>{});
    EXPECT_EQ(engine::Buffer_Eventi_MIDI().Pending(), 0u);
    EXPECT_EQ(Mismatch(PresentOnly(Heard(rec)), Shown()), "");
    if (escaped) continue;
    const std::vector<std::string> texts = boxes.texts();
    ASSERT_FALSE(texts.empty());
    for (const std::string& text : texts) {
      for (const char* raw : {"std::", "bad_alloc", "bad_array", "vector::", "folder"})
        EXPECT_EQ(text.find(raw), std::string::npos) << text;
    }
  }
  EXPECT_GT(stopped, 0);
}

TEST_F(SongWorkflowUnit, CloseAsksSavesAndEmptiesThePlayerAsAnswered) {
  std::mt19937 rng(7);
  const fs::path file = Generated("song.mid", rng);
  const struct {
    const char* name;
    bool ask;
    bool modified;
    int answer;   // to "Save changes to ..."
    bool choose;  // Yes: the save dialog names a file (else cancelled)
    bool closed;  // the result
    std::vector<std::string> asked;
  } cases[] = {
      {"unmodified", true, false, 0, false, true, {}},
      {"without asking", false, true, 0, false, true, {}},
      {"No", true, true, platform::IDNO, false, true, {"Save changes to song.mid"}},
      {"Cancel", true, true, platform::IDCANCEL, false, false, {"Save changes to song.mid"}},
      {"Yes, then cancelled in the dialog",
       true,
       true,
       platform::IDYES,
       false,
       false,
       {"Save changes to song.mid"}},
      {"Yes, then saved", true, true, platform::IDYES, true, true, {"Save changes to song.mid"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(song.Apri_Midifile(file));
    if (c.modified) song.MarkSongModified();
    const fs::path target = dir / ("saved" + std::to_string(++n) + ".mid");
    if (c.answer == platform::IDYES) {
      if (c.choose)
        dialogs.Choose(target);
      else
        dialogs.Cancel();
    }
    boxes.clear();
    if (c.answer) boxes.Answer(c.answer);
    const int discarded = window.takesDiscarded;
    const int released = transport.released;
    const SongState before = State();

    EXPECT_EQ(song.CloseSong(c.ask), c.closed);
    EXPECT_EQ(boxes.texts(), c.asked);
    EXPECT_EQ(fs::exists(target), c.choose);
    if (c.closed) {
      EXPECT_FALSE(data.Active());
      EXPECT_FALSE(outputs.Active());
      EXPECT_EQ(transport.released, released + 1);
      EXPECT_EQ(window.takesDiscarded, discarded + 1);
    } else {
      // The song stays as it was, changes and player included.
      EXPECT_EQ(Differences(State(), before), std::vector<std::string>{});
      EXPECT_EQ(transport.released, released);
      EXPECT_EQ(window.takesDiscarded, discarded);
    }
  }
}

TEST_F(SongWorkflowUnit, ChangesAreMarkedOnceInTheTitle) {
  std::mt19937 rng(11);
  const fs::path file = Generated("song.mid", rng);
  for (const int config : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(config);
    engine::PROGRAM_CONFIG = static_cast<engine::Byte>(config);
    window.title = "Kept";
    ASSERT_TRUE(song.Apri_Midifile(file));
    const std::string opened = shell::OpenedSongTitle(config, file);
    EXPECT_EQ(window.title, opened.empty() ? "Kept" : opened);
    EXPECT_FALSE(engine::fsMidifileModify);
    for (int i = 0; i < 3; ++i) song.MarkSongModified();
    EXPECT_TRUE(engine::fsMidifileModify);
    EXPECT_EQ(window.title, (opened.empty() ? "Kept" : opened) + "*");
  }
}

TEST_F(SongWorkflowUnit, AMergeThatCannotReadOrWriteLeavesTheSong) {
  std::mt19937 rng(5);
  const fs::path file = Generated("song.mid", rng);
  ASSERT_TRUE(song.Apri_Midifile(file));
  const SongState before = State();
  const fs::path copy = song.WorkingCopy();
  const std::string music = testsupport::MidiToCsv(copy);

  // Nothing to fill the container, or no file to read.
  EXPECT_FALSE(song.Merge_DataToFile(copy, {}));
  boxes.clear();
  EXPECT_FALSE(song.Merge_DataToFile(dir / "missing.mid", engine::MergeMidifile));
  EXPECT_EQ(Differences(State(), before), std::vector<std::string>{});

  // A write that fails at any of its steps.
  int failed = 0;
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    bool fired = false;
    bool merged = false;
    boxes.clear();
    {
      ScopedFaults faults([n, &fired, steps = 0](Step, std::size_t) mutable {
        if (++steps != n) return 0;
        fired = true;
        return EIO;
      });
      merged = song.Merge_DataToFile(copy, engine::MergeMidifile);
    }
    EXPECT_EQ(merged, !fired);
    if (!fired) continue;
    ++failed;
    EXPECT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(Differences(State(), before), std::vector<std::string>{});
  }
  EXPECT_GT(failed, 0);

  // With nothing recorded the merge gives the song back as it was, and the
  // player takes it again.
  const std::size_t loads = transport.loaded.size();
  EXPECT_TRUE(song.Merge_DataToFile(copy, engine::MergeMidifile));
  EXPECT_TRUE(engine::fsMidifileOpen);
  EXPECT_TRUE(data.Active() && outputs.Active());
  EXPECT_EQ(testsupport::MidiToCsv(copy), music);
  EXPECT_EQ(transport.loaded.size(), loads + 1);
}

TEST_F(SongWorkflowUnit, NothingOpensWhilePlayIsDown) {
  std::mt19937 rng(3);
  const fs::path file = Generated("song.mid", rng);
  transport.playDown = true;
  dialogs.Choose(file);
  song.FileOpenSongClick();
  EXPECT_TRUE(dialogs.requests().empty());
  EXPECT_FALSE(engine::fsMidifileOpen);
  transport.playDown = false;
  song.FileOpenSongClick();
  ASSERT_EQ(dialogs.requests().size(), 1u);
  EXPECT_EQ(dialogs.requests()[0].title, "Open Standard Midifile");
  EXPECT_TRUE(engine::fsMidifileOpen);
  EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, file);
}

// A workflow asks each service it uses only when it needs it; one that
// nobody provides stops the program with the service's name, never answers
// silently.
TEST(SongWorkflowDeathTest, AServiceNobodyProvidesStopsTheProgramWithItsName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  midi::TMidiOutputPort port;
  midi::TMidiData data;
  midi::TTrackOutputs outputs;
  midi::TMidiPlayer player;
  shell::SongPlayer components{data, outputs, player, port};
  EXPECT_DEATH(shell::SongWorkflow{}, "No player service is provided");

  const editors::Provide<shell::SongPlayer> provided(components);
  const struct {
    const char* service;
    std::function<void(shell::SongWorkflow&)> ask;
  } cases[] = {
      {"transport bar", [](shell::SongWorkflow& song) { song.PlayDown(); }},
      {"song window", [](shell::SongWorkflow& song) { song.MarkSongModified(); }},
      {"song views",
       [](shell::SongWorkflow& song) {
         engine::PartOn = true;
         song.OpenDialog1Close();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service);
    shell::SongWorkflow song;
    EXPECT_DEATH(c.ask(song), std::string("No ") + c.service + " service is provided");
  }
}

// A song larger than the program can hold is refused from its chunk headers
// by the song's open, as the user opens it, and by the playback song: the two
// damaged files of 2 GiB (one track of zeros; a running-status note, then
// zeros) and every oversized shape around a small bound. Nothing of the song
// open before changes. A song within the bound opens, unless its working
// copy, which spells out running status, grows past the bound: the player
// refuses that one, and the song open before stays too.
TEST_F(SongWorkflowUnit, ASongLargerThanTheProgramCanHoldIsRefusedBeforeItIsRead) {
  using engine::testing::BytesReadSoFar;
  struct ResetMemory {
    ~ResetMemory() { engine::SetSongMemory(0); }
  } resetMemory;
  constexpr std::uint64_t kHeadersOnly = 64 * 1024;  // with the working copy's identity and /proc
  std::mt19937 rng(8);
  ASSERT_TRUE(song.Apri_Midifile(Generated("before.mid", rng)));

  // The user's refusal of `file`: what was said, and that nothing changed.
  const auto refused = [&](const fs::path& file, const std::string& said, bool fromHeaders) {
    SCOPED_TRACE(file.filename().string());
    boxes.clear();
    const SongState before = State();
    const std::uint64_t start = BytesReadSoFar();
    EXPECT_FALSE(song.Apri_Midifile(file));
    if (fromHeaders) {
      EXPECT_LE(BytesReadSoFar() - start, kHeadersOnly);
    }
    const std::vector<std::string> texts = boxes.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.front().rfind(file.filename().string() + said, 0), 0u) << texts.front();
    EXPECT_EQ(Differences(before, State()), std::vector<std::string>{});
  };
  const auto playerRefuses = [&](const fs::path& file) {
    midi::TMidiData player;
    player.SetFileName(file);
    const std::uint64_t start = BytesReadSoFar();
    EXPECT_THROW(player.Open(), midi::EVirtualMemory);
    EXPECT_LE(BytesReadSoFar() - start, kHeadersOnly);
  };

  // The damaged files, with 32 GiB of memory: a bound of about 1.6 GB.
  engine::SetSongMemory(std::uint64_t{32} << 30);
  const fs::path zeros = dir / "zeros.mid";
  const fs::path running = dir / "running.mid";
  const Bytes head = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0x80, 0, 0, 0};
  Bytes note = head;
  note.insert(note.end(), {0x00, 0x90, 0x3C, 0x40});
  engine::testing::sized_songs::Write(zeros, {{0, head}}, head.size() + 0x80000000u);
  engine::testing::sized_songs::Write(running, {{0, note}}, head.size() + 0x80000000u);
  for (const fs::path& file : {zeros, running}) {
    refused(file, " is too large to be a song: its tracks come to 2,148 MB, more than the ", true);
    playerRefuses(file);
  }

  // Every shape around a bound of a few megabytes.
  engine::SetSongMemory(100'000'000);
  for (const engine::testing::SizedSong& sized :
       engine::testing::SongsAround(dir.path(), engine::LargestSong())) {
    SCOPED_TRACE(sized.name);
    if (!sized.withinBound) {
      refused(sized.file, " is too large to be a song: its tracks come to ", true);
      playerRefuses(sized.file);
    } else if (sized.events > 2) {
      // A flood: its working copy takes four bytes a note.
      refused(sized.file, " is too large for the player. The song that was open stays open.", false);
    } else {
      boxes.clear();
      EXPECT_TRUE(song.Apri_Midifile(sized.file));
      EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, sized.file);
    }
  }
}

}  // namespace
