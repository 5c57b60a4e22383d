// The song workflow of the main window: open (set-up on the wire, working
// copy, player), titles, hold, save with its dialogs and questions, the save
// question when another song is opened, the take merge, and failures.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "controls/IcDial.h"
#include "controls/IcSlider.h"
#include "editors/GlobalMixer.h"
#include "editors/PartEditor.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/SafeFileFaults.h"
#include "tests/engine/SongWriting.h"
#include "tests/shell/MainFixture.h"

using namespace shelltest;
using engine::testing::Hex;

namespace {

class SongWorkflow : public MainFixture {};

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The messages of the set-up a part gets at open: the six basic messages.
std::vector<std::string> Statuses(const std::vector<Bytes>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages)
    out.push_back(Hex(Bytes(m.begin(), m.begin() + std::min<std::size_t>(m.size(), 2))));
  return out;
}

TEST_F(SongWorkflow, MenusCarryTheCommands) {
  QStringList items;
  for (QAction* menu : main->menuBar()->actions())
    if (menu->menu())
      for (QAction* a : menu->menu()->actions())
        if (!a->isSeparator()) items << a->text();
  EXPECT_TRUE(items.contains("&Open SMF..."));
  EXPECT_TRUE(items.contains("Save SMF ..."));
  EXPECT_TRUE(items.contains("E&xit"));
  EXPECT_TRUE(items.contains("Hold Song Header"));
  EXPECT_TRUE(items.contains("&About..."));
}

// A drum part that is not a live drum gets the part-mode message before its
// basic set-up; a live drum does not.
TEST_F(SongWorkflow, OpenSendsEachPresentPartsBasicSetUp) {
  for (const bool liveDrum : {false, true}) {
    SCOPED_TRACE(liveDrum ? "live drum" : "drum kit");
    const fs::path song = MakeSong("song.mid", TwoPartSong(liveDrum));
    rec.clear();
    ASSERT_TRUE(main->Apri_Midifile(song));
    const auto all = rec.messages();
    // The set-up starts with part 1's volume.
    const auto first = std::find_if(
        all.begin(), all.end(), [](const Bytes& m) { return m.size() == 3 && m[0] == 0xB0 && m[1] == 7; });
    const std::vector<Bytes> wire(first, all.end());
    std::vector<std::string> expected = {"B0 07", "B0 0A", "B0 5B", "B0 5D", "B0 00", "C0 05"};
    if (!liveDrum) expected.push_back("F0 26");
    for (const char* s : {"B9 07", "B9 0A", "B9 5B", "B9 5D", "B9 00", "C9"}) expected.push_back(s);
    ASSERT_GE(wire.size(), expected.size());
    const std::vector<Bytes> head(wire.begin(), wire.begin() + static_cast<long>(expected.size()));
    auto statuses = Statuses(head);
    statuses.back() = statuses.back().substr(0, 2);  // the program change has one data byte
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(Hex(head[0]), "B0 07 64");  // volume 100, as the song set it
    if (!liveDrum) {
      EXPECT_EQ(Hex(head[6]), "F0 26 7B 0F 00 09 01 F7");
    }
    EXPECT_EQ(Hex(head.back()), Hex(Bytes{0xC9, engine::Parte[10].ProgCh}));
    EXPECT_EQ(Hex(head[liveDrum ? 10 : 11]), liveDrum ? "B9 00 04" : "B9 00 00");
    EXPECT_EQ(engine::Header_Parte[1].Volume, 100);
  }
}

TEST_F(SongWorkflow, OpenWritesTheWorkingCopyAndLoadsThePlayer) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(OpenThroughMenu(song));
  ASSERT_EQ(dialogs.requests().size(), 1u);
  EXPECT_EQ(dialogs.requests()[0].title, "Open Standard Midifile");

  EXPECT_TRUE(engine::fsMidifileOpen);
  EXPECT_FALSE(engine::fsMidifileModify);
  const fs::path copy = dir / "temp.mid";
  EXPECT_EQ(main->WorkingCopy(), copy);
  ASSERT_TRUE(fs::exists(copy));

  // The set-up went into the model and out of the song; the notes stay. A song
  // without a time signature is written as 4/4.
  const std::string csv = testsupport::MidiToCsv(copy);
  EXPECT_NE(csv.find("Time_signature, 4, 2, 24, 8"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("Control_c, 0, 7, 100"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("Program_c, 0, 5"), std::string::npos) << csv;
  EXPECT_NE(csv.find("384, Note_on_c, 0, 62, 80"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Note_on_c, 9, 36, 100"), std::string::npos) << csv;

  EXPECT_TRUE(main->MidiData1.Active());
  EXPECT_EQ(main->MidiData1.FileName(), copy);
  EXPECT_TRUE(main->TrackOutputs1.Active());
  EXPECT_EQ(main->TrackOutputs1.NoTracks(), main->MidiData1.NoTracks());
  EXPECT_EQ(main->MidiPlayer1.Position(), 0);
  EXPECT_FALSE(engine::FPlay_first);
  EXPECT_FALSE(engine::FApri_senza_patch);
  EXPECT_EQ(engine::Display_Dinamic_Bar[1], 2);
  EXPECT_EQ(engine::Display_Dinamic_Bar[10], 2);
  EXPECT_EQ(engine::Display_Dinamic_Bar[2], 0);
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(SongWorkflow, TitleFollowsTheConfiguration) {
  const fs::path song = MakeSong("my song.mid", TwoPartSong());
  const struct {
    int config;
    std::string title;
  } cases[] = {
      {0, "QK Lacquer Bench - my song.mid"},
      {1, "Turkish Lacquer Bench - my song.mid"},
      {2, "ORVA Lacquer Bench - my song.mid"},
      {3, "kept"},
      {4, "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    main->setWindowTitle("kept");
    engine::PROGRAM_CONFIG = static_cast<engine::Byte>(c.config);
    ASSERT_TRUE(main->Apri_Midifile(song));
    EXPECT_EQ(Title(), c.title);
  }
}

TEST_F(SongWorkflow, HoldTwiceThenSaveWritesTheRemasteredSong) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(main->Apri_Midifile(song));
  engine::Parte[1].Volume = 77;  // an edit, held
  main->HoldSongHeader1Click();
  main->HoldSongHeader1Click();
  EXPECT_EQ(Title(), "QK Lacquer Bench - song.mid*");  // one change mark however many holds
  EXPECT_EQ(Count("Header Saved."), 2);
  EXPECT_TRUE(engine::fsMidifileModify);
  EXPECT_EQ(engine::Header_Parte[1].Volume, 77);

  const fs::path saved = dir / "saved.mid";
  dialogs.Choose(saved);
  EXPECT_EQ(main->FileSaveSongAsClick(), shell::TMain::SaveResult::Saved);
  const auto request = dialogs.requests().back();
  EXPECT_EQ(request.title, "Save SMF");
  EXPECT_EQ(request.defaultExt, "mid");
  EXPECT_EQ(request.fileName, "song.mid");
  EXPECT_EQ(request.initialDir, dir.path());

  EXPECT_FALSE(engine::fsMidifileModify);
  EXPECT_TRUE(engine::fsMidifileOpen);
  EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, saved);
  EXPECT_EQ(Title(), engine::TITOLO_APPLICAZIONE + " - saved.mid");

  // The held set-up stands on the first ticks; the notes keep their ticks.
  const std::string csv = testsupport::MidiToCsv(saved);
  EXPECT_NE(csv.find("Control_c, 0, 7, 77"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("Control_c, 0, 7, 100"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Program_c, 0, 5"), std::string::npos) << csv;
  EXPECT_EQ(engine::testing::CompareNotes({"--layout", song.string(), saved.string()}), "");

  // Hold needs an open song.
  engine::fsMidifileOpen = false;
  boxes.clear();
  main->HoldSongHeader1Click();
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(SongWorkflow, SaveQuestionWhenAnotherSongIsOpened) {
  const fs::path first = MakeSong("first.mid", TwoPartSong());
  const fs::path second = MakeSong("second.mid", OtherSong());
  enum Answer { Yes, YesThenCancelDialog, No, Cancel };
  for (const Answer answer : {Yes, YesThenCancelDialog, No, Cancel}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(main->Apri_Midifile(first));
    main->HoldSongHeader1Click();
    const std::string modifiedTitle = Title();
    boxes.clear();
    const fs::path saved = dir / ("saved" + std::to_string(answer) + ".mid");
    switch (answer) {
      case Yes:
        boxes.Answer(platform::IDYES);
        dialogs.Choose(saved);
        break;
      case YesThenCancelDialog:
        boxes.Answer(platform::IDYES);
        dialogs.Cancel();
        break;
      case No:
        boxes.Answer(platform::IDNO);
        break;
      case Cancel:
        boxes.Answer(platform::IDCANCEL);
        break;
    }
    const bool opened = main->Apri_Midifile(second);
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown()[0].text, "Save changes to first.mid");
    EXPECT_EQ(boxes.shown()[0].flags, platform::MB_YESNOCANCEL | platform::MB_ICONINFORMATION);
    EXPECT_EQ(fs::exists(saved), answer == Yes);
    // Cancel in the save dialog after Yes is a Cancel too.
    if (answer == Cancel || answer == YesThenCancelDialog) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, first);
      EXPECT_TRUE(engine::fsMidifileModify);
      EXPECT_EQ(Title(), modifiedTitle);
      EXPECT_TRUE(main->MidiData1.Active());
      EXPECT_TRUE(main->TrackOutputs1.Active());
      EXPECT_NE(testsupport::MidiToCsv(dir / "temp.mid").find("Note_on_c, 0, 62"), std::string::npos);
    } else {
      EXPECT_TRUE(opened);
      EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, second);
      EXPECT_FALSE(engine::fsMidifileModify);
      EXPECT_EQ(Title(), "QK Lacquer Bench - second.mid");
      EXPECT_NE(testsupport::MidiToCsv(dir / "temp.mid").find("Time_signature, 3, 2"), std::string::npos);
    }
  }
}

TEST_F(SongWorkflow, OverwriteQuestion) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(main->Apri_Midifile(song));
  const fs::path existing = dir / "existing.mid";
  testsupport::WriteText(existing, "old");

  // No: the dialog again with the same choice; then Yes writes.
  boxes.Answer(platform::IDNO);
  boxes.Answer(platform::IDYES);
  dialogs.Choose(existing);
  dialogs.Choose(existing);
  EXPECT_EQ(main->FileSaveSongAsClick(), shell::TMain::SaveResult::Saved);
  const std::string question = "Midifile " + existing.string() + " exist. Rewrite this File?";
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{question, question}));
  const auto requests = dialogs.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].fileName, "existing.mid");
  EXPECT_EQ(requests[1].initialDir, dir.path());
  EXPECT_NE(testsupport::ReadBytes(existing).size(), 3u);

  // Cancel ends the save at once: nothing written.
  main->HoldSongHeader1Click();
  testsupport::WriteText(existing, "old");
  boxes.clear();
  boxes.Answer(platform::IDCANCEL);
  dialogs.Choose(existing);
  EXPECT_EQ(main->FileSaveSongAsClick(), shell::TMain::SaveResult::Cancelled);
  EXPECT_EQ(testsupport::ReadBytes(existing).size(), 3u);
  EXPECT_TRUE(engine::fsMidifileModify);
}

// Drops, for this thread, the capabilities that let a process read a file
// whatever its mode, so that a file of mode 0200 is unreadable to the
// tests run as root too; given back at the end of the scope.
class WithoutReadOverride {
 public:
  WithoutReadOverride() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2];
    std::memcpy(reduced, saved_, sizeof reduced);
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutReadOverride() {
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
  }
  WithoutReadOverride(const WithoutReadOverride&) = delete;
  WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
};

// A file that is there is there, whether or not the user may read it: the
// question comes for each, and No keeps it as it was.
TEST_F(SongWorkflow, OverwriteQuestionForFilesThatCannotBeRead) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(main->Apri_Midifile(song));
  const fs::path target = dir / "target.mid";
  const fs::path link = dir / "link.mid";
  struct Case {
    const char* name;
    fs::perms mode;
    bool throughLink;
  };
  const Case cases[] = {
      {"write only", fs::perms::owner_write, false},
      {"no rights at all", fs::perms::none, false},
      {"write only, through a link", fs::perms::owner_write, true},
      {"readable", fs::perms::owner_read | fs::perms::owner_write, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(link);
    fs::remove(target);
    testsupport::WriteText(target, "old");
    fs::permissions(target, c.mode);
    if (c.throughLink) fs::create_symlink(target, link);
    const fs::path chosen = c.throughLink ? link : target;
    boxes.clear();
    boxes.Answer(platform::IDCANCEL);
    dialogs.Choose(chosen);
    {
      const WithoutReadOverride unprivileged;
      if (c.mode != (fs::perms::owner_read | fs::perms::owner_write) && std::ifstream(target))
        GTEST_SKIP() << "this process reads files whatever their mode";
      EXPECT_EQ(main->FileSaveSongAsClick(), shell::TMain::SaveResult::Cancelled);
    }
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"Midifile " + chosen.string() + " exist. Rewrite this File?"});
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(testsupport::ReadBytes(target).size(), 3u);  // not replaced
  }
  fs::remove(link);
  fs::remove(target);
}

TEST_F(SongWorkflow, DefaultSaveFolder) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(main->Apri_Midifile(song));
  testsupport::WriteText(dir / "plain file", "x");
  const struct {
    const char* name;
    fs::path folder;
    bool created;
  } cases[] = {
      {"exists", dir.path(), true},
      {"missing, created", dir / "new" / "songs", true},
      {"cannot be created", dir / "plain file" / "songs", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::USE_DEFAULT_FOLDER_FOR_SAVE = true;
    engine::MIDIFILE_SAVE_PATH = c.folder;
    boxes.clear();
    dialogs.Cancel();
    main->FileSaveSongAsClick();
    const auto request = dialogs.requests().back();
    if (c.created) {
      EXPECT_TRUE(fs::is_directory(c.folder));
      EXPECT_EQ(request.initialDir, c.folder);
      EXPECT_TRUE(boxes.texts().empty());
      EXPECT_TRUE(engine::USE_DEFAULT_FOLDER_FOR_SAVE);
    } else {
      EXPECT_EQ(boxes.texts(),
                (std::vector<std::string>{"Error : Folder " + c.folder.string() + " not Exist."}));
      EXPECT_FALSE(engine::USE_DEFAULT_FOLDER_FOR_SAVE);
      EXPECT_EQ(request.initialDir, dir.path());  // the song's folder
    }
  }
}

// A save that cannot be written says so with the writer's message and changes
// nothing; asked for at the save question, it keeps the song open.
TEST_F(SongWorkflow, FailedSaveChangesNothing) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(main->Apri_Midifile(song));
  main->HoldSongHeader1Click();
  const std::string title = Title();
  boxes.clear();
  const fs::path unwritable = dir / "no such folder" / "x.mid";
  dialogs.Choose(unwritable);
  EXPECT_EQ(main->FileSaveSongAsClick(), shell::TMain::SaveResult::Failed);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_NE(boxes.texts()[0].find("x.mid"), std::string::npos) << boxes.texts()[0];
  EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, song);
  EXPECT_TRUE(engine::fsMidifileModify);
  EXPECT_TRUE(engine::fsMidifileOpen);
  EXPECT_EQ(Title(), title);

  boxes.clear();
  boxes.Answer(platform::IDYES);
  dialogs.Choose(unwritable);
  EXPECT_FALSE(main->CloseSong(true));
  EXPECT_TRUE(main->MidiData1.Active());
  EXPECT_TRUE(engine::fsMidifileModify);
}

// Saving over a write-protected song, and saving onto a full disk: the save
// says why it failed, the file on the disk stays as it was, and the open song
// with its edits stays open and modified.
TEST_F(SongWorkflow, ProtectedTargetAndFullDiskAreReportedAndTheSongStays) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(main->Apri_Midifile(song));
  engine::Parte[1].Volume = 77;
  main->HoldSongHeader1Click();
  const std::string title = Title();
  const auto workingCopy = testsupport::ReadBytes(dir / "temp.mid");

  const fs::path protectedSong = dir / "protected.mid";
  testsupport::WriteText(protectedSong, "old");
  fs::permissions(protectedSong, fs::perms(0444));
  const fs::path full = dir / "full.mid";
  const struct {
    const char* name;
    fs::path target;
    std::vector<int> answers;  // to the overwrite question
    std::string reason;
    int injected;  // an error number every write fails with, or 0
  } cases[] = {
      {"protected", protectedSong, {platform::IDYES}, "the file is write-protected", 0},
      {"full disk", full, {}, std::strerror(ENOSPC), ENOSPC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    for (int answer : c.answers) boxes.Answer(answer);
    dialogs.Choose(c.target);
    const auto before = FilesIn(dir.path());
    {
      using platform::safefile_testing::Step;
      const platform::safefile_testing::ScopedFaults faults(
          [&](Step step, std::size_t) { return step == Step::Write ? c.injected : 0; });
      EXPECT_EQ(main->FileSaveSongAsClick(), shell::TMain::SaveResult::Failed);
    }
    ASSERT_EQ(boxes.texts().size(), c.answers.size() + 1);
    const std::string message = boxes.texts().back();
    EXPECT_NE(message.find(c.target.filename().string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;

    EXPECT_EQ(FilesIn(dir.path()), before);
    EXPECT_EQ(testsupport::ReadBytes(protectedSong).size(), 3u);
    EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, song);
    EXPECT_TRUE(engine::fsMidifileOpen);
    EXPECT_TRUE(engine::fsMidifileModify);
    EXPECT_EQ(engine::Header_Parte[1].Volume, 77);
    EXPECT_EQ(Title(), title);
    EXPECT_TRUE(main->MidiData1.Active());
    EXPECT_EQ(testsupport::ReadBytes(dir / "temp.mid"), workingCopy);
  }
}

TEST_F(SongWorkflow, FailedWorkingCopyLeavesNoSongOpen) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  engine::ProgDir = dir / "gone";  // the working copy cannot be written there
  boxes.clear();
  EXPECT_FALSE(main->Apri_Midifile(song));
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_NE(boxes.texts()[0].find("temp.mid"), std::string::npos) << boxes.texts()[0];
  EXPECT_FALSE(engine::fsMidifileOpen);
  EXPECT_FALSE(main->MidiData1.Active());
  EXPECT_FALSE(fs::exists(dir / "gone"));
  // Nothing to save, nothing to hold.
  EXPECT_EQ(main->FileSaveSongAsClick(), shell::TMain::SaveResult::Cancelled);
  EXPECT_TRUE(dialogs.requests().empty());
}

// An unreadable song: the reader says so, and the song open before stays
// open as it was, its set-up, working copy and modified mark included.
TEST_F(SongWorkflow, UnreadableSongLeavesTheCurrentSongOpen) {
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(main->Apri_Midifile(song));
  main->HoldSongHeader1Click();
  const std::string title = Title();
  const Bytes copy = testsupport::ReadBytes(main->WorkingCopy());
  const fs::path bad = dir / "bad.mid";
  testsupport::WriteText(bad, "not a song");
  boxes.clear();
  EXPECT_FALSE(main->Apri_Midifile(bad));
  // No save question: nothing is closed.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Not valid Midifile."}));
  EXPECT_TRUE(engine::fsMidifileOpen);
  EXPECT_TRUE(engine::fsMidifileModify);
  EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, song);
  EXPECT_EQ(Title(), title);
  EXPECT_TRUE(main->MidiData1.Active());
  EXPECT_TRUE(main->TrackOutputs1.Active());
  EXPECT_EQ(testsupport::ReadBytes(main->WorkingCopy()), copy);
  EXPECT_EQ(engine::Parte[1].Volume, 100);
  EXPECT_EQ(engine::Parte[1].ProgCh, 5);
  EXPECT_TRUE(engine::Present_Channel[1] && engine::Present_Channel[10]);
}

// Without any output device the open still completes: the song is loaded for
// editing and saving, and the failure to reach the device is reported once.
TEST_F(SongWorkflow, OpenWithoutADevice) {
  main.reset();
  platform::RecordingMidiOut none{std::vector<std::string>{}};
  main = std::make_unique<shell::TMain>();
  main->FormCreate_Procedure();
  boxes.clear();
  ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", TwoPartSong())));
  EXPECT_TRUE(fs::exists(dir / "temp.mid"));
  EXPECT_EQ(Count("Unable to open port"), 1);
  EXPECT_TRUE(none.messages().empty());
  main.reset();
}

// A fake transport bar: what the workflow tells it, and Play held down.
class FakeTransport : public shell::ITransportBar {
 public:
  bool RecDown() const override { return false; }
  int SongPosition() const override { return 0; }
  bool PlayDown() const override { return play; }
  void ReleaseButtons() override { ++released; }
  void SongLoaded(int bar) override { lastBar = bar; }
  void ShowPlayerPosition() override {}
  bool play = false;
  int released = 0;
  int lastBar = -1;
};

TEST_F(SongWorkflow, TransportBarIsToldAndPlayBlocksTheOpen) {
  FakeTransport bar;
  const editors::Provide<shell::ITransportBar> provided(bar);
  const fs::path song = MakeSong("song.mid", TwoPartSong());
  ASSERT_TRUE(OpenThroughMenu(song));
  EXPECT_EQ(bar.released, 1);
  EXPECT_EQ(bar.lastBar, 1);  // the last note starts in the second bar (from 0: 1)

  bar.play = true;
  main->FileOpenSongClick();
  EXPECT_EQ(dialogs.requests().size(), 1u);  // no second dialog
}

// A take merge rewrites the working copy with what the merge put into the
// container and reloads the player; the song stays open.
TEST_F(SongWorkflow, MergeRewritesTheWorkingCopy) {
  ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", TwoPartSong())));
  const bool merged = main->Merge_DataToFile(main->WorkingCopy(), [] {
    engine::ForEachMidiEvent([](const engine::SmfEvent& e) {
      if (auto event = engine::MakeEvent(e)) engine::MIDI_Container->append_event(std::move(event));
    });
    engine::MIDI_Container->append_event(
        std::make_unique<engine::TNote_On>(200, 1, 0xB0, 1, 33));  // a recorded modulation
  });
  EXPECT_TRUE(merged);
  EXPECT_TRUE(engine::fsMidifileOpen);
  const std::string csv = testsupport::MidiToCsv(main->WorkingCopy());
  EXPECT_NE(csv.find("200, Control_c, 0, 1, 33"), std::string::npos) << csv;
  EXPECT_NE(csv.find("384, Note_on_c, 0, 62, 80"), std::string::npos) << csv;
  EXPECT_TRUE(main->MidiData1.Active());
  EXPECT_TRUE(main->TrackOutputs1.Active());
  EXPECT_FALSE(engine::FPlay_first);
}

// Every part of the model is reset at open; the windows show the reset for
// the parts the new song does not use too, not the previous song's values.
class OpenShowsTheReset : public MainWithWindows {};

TEST_F(OpenShowsTheReset, PartsTheSongDoesNotUseShowTheirDefaults) {
  // Every part loud, panned, with reverb and chorus, on program 20.
  std::string parts, ends;
  for (int ch = 0; ch < 16; ++ch) {
    const std::string c = std::to_string(ch);
    parts += "0, Control_c, " + c + ", 7, 127\n0, Control_c, " + c + ", 10, 5\n0, Control_c, " + c +
             ", 91, 104\n0, Control_c, " + c + ", 93, 104\n0, Program_c, " + c + ", 20\n0, Note_on_c, " + c +
             ", 60, 90\n";
    ends += "96, Note_off_c, " + c + ", 60, 0\n";
  }
  parts += ends;
  const fs::path full = MakeSong("full.mid", engine::testing::SongCsv({"0, Tempo, 500000", parts}));
  const fs::path other = MakeSong("other.mid", OtherSong());  // part 2 only
  engine::Inizializza_Valori_Parti(0);
  const auto defaults = engine::Parte;
  main->show();
  for (const char* opener : {"GlobalMixer2", "GmPart1", "ViewTrackSheet"}) Item(opener)->trigger();
  editors::TGlobal_mixer* mixer = editors::Global_mixer();
  editors::TFormPart* partEditor = editors::FormPart();
  ASSERT_NE(mixer, nullptr);
  ASSERT_NE(partEditor, nullptr);

  ASSERT_TRUE(main->Apri_Midifile(full));
  for (int p = 1; p <= 16; ++p) ASSERT_EQ(mixer->VolSlider(p).Value(), 127.0f) << p;
  ASSERT_EQ(partEditor->VolSlider().Value(), 127.0f);
  rec.clear();

  ASSERT_TRUE(main->Apri_Midifile(other));
  // What a window shows of a part is what the model holds; the model holds
  // the defaults for the parts the song does not use.
  for (int p = 1; p <= 16; ++p) {
    SCOPED_TRACE("part " + std::to_string(p));
    const engine::TParte& r = engine::Parte[p];
    EXPECT_EQ(mixer->VolSlider(p).Value(), r.Volume);
    EXPECT_EQ(mixer->PanDial(p).Value(), r.Pan);
    EXPECT_EQ(mixer->RevDial(p).Value(), r.Reverb);
    EXPECT_EQ(mixer->ChoDial(p).Value(), r.Chorus);
    if (p == 2) continue;
    EXPECT_EQ(r.Volume, defaults[p].Volume);
    EXPECT_EQ(r.Pan, defaults[p].Pan);
    EXPECT_EQ(r.Reverb, defaults[p].Reverb);
    EXPECT_EQ(r.Chorus, defaults[p].Chorus);
  }
  // The part editor shows part 1, which the song does not use.
  EXPECT_EQ(engine::SelectPart, 1);
  EXPECT_EQ(partEditor->VolSlider().Value(), engine::Parte[1].Volume);
  EXPECT_EQ(partEditor->PanDial().Value(), engine::Parte[1].Pan);
  EXPECT_EQ(partEditor->RevDial().Value(), engine::Parte[1].Reverb);
  // Only part 2 is sent: showing the others sends nothing.
  for (const Bytes& m : rec.messages()) {
    if (m.size() == 3 && (m[0] & 0xF0) == 0xB0) {
      EXPECT_EQ(m[0], 0xB1) << Hex(m);
    }
  }
}

}  // namespace
