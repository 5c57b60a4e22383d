#pragma once
// The main window in a fresh program folder, with fake output devices,
// scripted message boxes and scripted file dialogs; and the small songs the
// workflow tests open.

#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/IcColBitBtn.h"
#include "engine/GlobalVar.h"
#include "shell/Main.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedFileDialogs.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongReading.h"
#include "tests/shell/PinnedScreenWidth.h"
#include "tests/support/TestSupport.h"

namespace shelltest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Part 1 (bank 0, program 5, volume 100, two notes) and part 10 (one drum
// note); no time signature. With `liveDrum` part 10 selects bank 4.
inline std::string TwoPartSong(bool liveDrum = false) {
  return engine::testing::SongCsv({
      "0, Tempo, 500000",
      "0, Control_c, 0, 0, 0\n"
      "0, Program_c, 0, 5\n"
      "0, Control_c, 0, 7, 100\n"
      "0, Note_on_c, 0, 60, 90\n"
      "96, Note_off_c, 0, 60, 0\n"
      "384, Note_on_c, 0, 62, 80\n"
      "480, Note_off_c, 0, 62, 0",
      // A live drum kit: bank 4, which the program change latches.
      std::string(liveDrum ? "0, Control_c, 9, 0, 4\n0, Program_c, 9, 0\n" : "") +
          "0, Note_on_c, 9, 36, 100\n"
          "48, Note_off_c, 9, 36, 0",
  });
}

// Part 2 only, with a 3/4 time signature.
inline std::string OtherSong() {
  return engine::testing::SongCsv({
      "0, Time_signature, 3, 2, 24, 8\n0, Tempo, 600000",
      "0, Program_c, 1, 20\n"
      "0, Note_on_c, 1, 64, 70\n"
      "192, Note_off_c, 1, 64, 0",
  });
}

class MainFixture : public ::testing::Test {
 protected:
  MainFixture() : previousDir_(fs::current_path()) {}

  void SetUp() override {
    engine::ResetGlobalVar();
    // The program folder is the current directory when the window is made.
    fs::current_path(dir.path());
    main = std::make_unique<shell::TMain>();
    main->FormCreate_Procedure();
    engine::USE_DEFAULT_FOLDER_FOR_SAVE = false;
    rec.clear();
  }

  void TearDown() override {
    screen.reset();
    main.reset();
    fs::current_path(previousDir_);
  }

  // Writes a csv song into the test folder.
  fs::path MakeSong(const std::string& name, const std::string& csv) {
    const fs::path file = dir / name;
    testsupport::CsvToMidi(csv, file);
    return file;
  }

  // Opens a song through File > Open.
  bool OpenThroughMenu(const fs::path& file) {
    dialogs.Choose(file);
    main->FileOpenSongClick();
    return engine::fsMidifileOpen && engine::MIDIFILE_PATH_E_NAME == file;
  }

  // A menu item, by its object name.
  QAction* Item(const char* name) const { return main->findChild<QAction*>(name); }

  // Opens a song through the File menu's Open item.
  bool OpenFromMenu(const fs::path& file) {
    dialogs.Choose(file);
    Item("FileOpenSong")->trigger();
    return engine::fsMidifileOpen && engine::MIDIFILE_PATH_E_NAME == file;
  }

  std::string Title() const { return main->windowTitle().toStdString(); }

  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& t : boxes.texts()) n += t == text;
    return n;
  }

  fs::path previousDir_;
  platform::RecordingMidiOut rec{{"Out A", "Out B", "Out C"}};
  platform::ScriptedMessageBoxes boxes;
  platform::ScriptedFileDialogs dialogs;
  testsupport::TempDir dir;
  std::unique_ptr<shell::TMain> main;
  // The screen's width as the main window sees it, once pinned.
  std::optional<PinnedScreenWidth> screen;
};

// The main window with its tool windows made as at start-up on a 1024-pixel
// screen.
class MainWithWindows : public MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    screen.emplace(1024);
    main->CreateWindows();
  }

  // Saves the song as `file` with the tool bar's Save button.
  void Save(const fs::path& file) {
    dialogs.Choose(file);
    inputsim::Click(main->Btn(2), QPoint(main->Btn(2)->width() / 2, main->Btn(2)->height() / 2));
  }
};

}  // namespace shelltest
