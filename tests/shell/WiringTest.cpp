// The main window with its windows joined, as the program starts it: each
// menu item and tool button opens its editor or dialog (one at a time), the
// editors' Help buttons and the Help menu share one launcher, Editor.ini is
// read at the first showing and written at closing, a recent song reopens
// from the File menu, a take recorded while Rec is down reaches the take
// window, and the live display's refresh reaches the song-wide editors.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "controls/IcAnalog.h"
#include "controls/IcBinary.h"
#include "controls/IcColBitBtn.h"
#include "editors/DrumMixer.h"
#include "editors/DrumRemix.h"
#include "editors/Effects.h"
#include "editors/GlobalMixer.h"
#include "editors/KeyboardWindow.h"
#include "editors/PartEditor.h"
#include "editors/ScaleEditor.h"
#include "editors/Vocalizer.h"
#include "engine/EventData.h"
#include "engine/Take.h"
#include "shell/CutEvents.h"
#include "shell/FileHistory.h"
#include "shell/LiveDisplay.h"
#include "shell/Preferences.h"
#include "shell/SongProperties.h"
#include "shell/TakeWindow.h"
#include "shell/TransportBar.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/ManualTimer.h"
#include "tests/shell/MainFixture.h"

using namespace shelltest;

namespace {

void FlushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ClickCentre(QWidget* w) {
  inputsim::Click(w, QPoint(w->width() / 2, w->height() / 2));
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Wiring : public MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    engine::ClearTake();
    screen.emplace(1024);
    main->CreateWindows();
    previousOpener_ = shell::SetUrlOpener([this](const QUrl& url) {
      opened.push_back(url);
      return true;
    });
  }

  void TearDown() override {
    shell::SetUrlOpener(previousOpener_);
    MainFixture::TearDown();
    engine::ClearTake();
  }

  // The MDI child windows whose content `is` accepts.
  int Windows(const std::function<bool(QWidget*)>& is) const {
    int n = 0;
    for (QMdiSubWindow* sub : main->mdiArea()->subWindowList()) n += sub->widget() && is(sub->widget());
    return n;
  }

  // Runs `open`, which is expected to show a dialog of class D modally; the
  // dialog that was shown (closed again at once) is kept in `modal`, which
  // is only to be compared once a dialog made for one showing has gone.
  template <class D>
  bool ShowsModal(const std::function<void()>& open) {
    bool shown = false;
    modal = nullptr;
    QTimer::singleShot(0, [this, &shown] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      shown = dynamic_cast<D*>(dialog) != nullptr;
      modal = dialog;
      if (dialog) dialog->reject();
    });
    // Nothing may wait on a dialog that was not closed.
    QTimer::singleShot(5000, [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    open();
    return shown;
  }

  const QDialog* modal = nullptr;
  platform::ManualTimer clock{1000};
  std::vector<QUrl> opened;

 private:
  shell::UrlOpener previousOpener_;
};

template <class Window>
bool Is(QWidget* w) {
  return dynamic_cast<Window*>(w) != nullptr;
}

// ---- Openers ------------------------------------------------------------------------

TEST_F(Wiring, EachMenuItemAndToolButtonOpensItsEditorOnce) {
  struct Case {
    const char* action;  // menu item, or nullptr
    int button;          // tool button, or 0
    bool* flag;
    std::function<bool(QWidget*)> is;
    std::function<QWidget*()> instance;
  };
  const auto partEditor = [] { return static_cast<QWidget*>(editors::FormPart()); };
  const auto effects = [] { return static_cast<QWidget*>(editors::Finestra_Effect()); };
  const auto vocalizer = [] { return static_cast<QWidget*>(editors::FormVocalizer()); };
  const auto scale = [] { return static_cast<QWidget*>(editors::FormArabicScale()); };
  const auto mixer = [] { return static_cast<QWidget*>(editors::Global_mixer()); };
  const auto drumMixer = [] { return static_cast<QWidget*>(editors::DrumMixer()); };
  const auto keyboard = [] { return static_cast<QWidget*>(editors::KeyboardForm()); };
  const auto remix = [] { return static_cast<QWidget*>(editors::DrumRemixForm()); };
  const Case cases[] = {
      {"GmPart1", 0, &engine::PartOn, Is<editors::TFormPart>, partEditor},
      {nullptr, 5, &engine::PartOn, Is<editors::TFormPart>, partEditor},
      {"EffectsEditor1", 0, &engine::EffectOn, Is<editors::TFinestra_Effect>, effects},
      {nullptr, 7, &engine::EffectOn, Is<editors::TFinestra_Effect>, effects},
      {"GlobalMixer1", 0, &engine::VocalizerOn, Is<editors::TFormVocalizer>, vocalizer},
      {nullptr, 6, &engine::VocalizerOn, Is<editors::TFormVocalizer>, vocalizer},
      {"ArabicScale1", 0, &engine::ArKeyboardOn, Is<editors::TFormArabicScale>, scale},
      {nullptr, 10, &engine::ArKeyboardOn, Is<editors::TFormArabicScale>, scale},
      {"GlobalMixer2", 0, &engine::GlobalMixerOn, Is<editors::TGlobal_mixer>, mixer},
      {nullptr, 4, &engine::GlobalMixerOn, Is<editors::TGlobal_mixer>, mixer},
      {"ViewTrackSheet", 0, &engine::DrumMixerOn, Is<editors::TDrumMixer>, drumMixer},
      {nullptr, 9, &engine::DrumMixerOn, Is<editors::TDrumMixer>, drumMixer},
      {"Keyboard1", 0, &engine::KeyboardOn, Is<editors::TKeyboardForm>, keyboard},
      {nullptr, 8, &engine::KeyboardOn, Is<editors::TKeyboardForm>, keyboard},
      {"DrumRemix1", 0, &engine::RemixOn, Is<editors::TDrumRemixForm>, remix},
  };
  main->show();
  Item("QK9Turckish1")->trigger();  // Btn10 shown
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action ? c.action : main->Btn(c.button)->name());
    auto open = [&] {
      if (c.action)
        Item(c.action)->trigger();
      else
        ClickCentre(main->Btn(c.button));
    };
    open();
    open();
    EXPECT_TRUE(*c.flag);
    EXPECT_EQ(Windows(c.is), 1);
    ASSERT_NE(c.instance(), nullptr);
    EXPECT_TRUE(c.instance()->isVisible());
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
    // Closing it clears the flag; the next opener makes it again.
    c.instance()->parentWidget()->close();
    FlushDeletes();
    EXPECT_FALSE(*c.flag);
    EXPECT_EQ(Windows(c.is), 0);
  }
}

TEST_F(Wiring, PartEditorSitsAtItsPlaceAndOpensTheHarmonizerEditor) {
  main->show();  // the first showing opens the part editor
  ASSERT_TRUE(engine::PartOn);
  editors::TFormPart* part = editors::FormPart();
  ASSERT_NE(part, nullptr);
  // Clear of the channel mixer, which the first showing shows too.
  const QWidget* mixer = main->ToolSubWindow(shell::ToolWindow::ChannelMixer);
  ASSERT_NE(mixer, nullptr);
  EXPECT_FALSE(part->parentWidget()->geometry().intersects(mixer->geometry()));
  ClickCentre(&part->VocalizerBtn());
  EXPECT_TRUE(engine::VocalizerOn);
  ClickCentre(&part->VocalizerBtn());
  EXPECT_EQ(Windows(Is<editors::TFormVocalizer>), 1);
  // Close All takes the editors, the channel mixer included.
  Item("WindowCloseAll")->trigger();
  FlushDeletes();
  EXPECT_FALSE(engine::PartOn);
  EXPECT_FALSE(engine::VocalizerOn);
  EXPECT_FALSE(engine::GlobalMixerOn);
}

TEST_F(Wiring, DialogsOfTheSettingsAndSongMenus) {
  // The preferences dialog is made once and shown again each time.
  ASSERT_NE(main->Preference(), nullptr);
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(ShowsModal<shell::TPreference>([&] { Item("Preferences1")->trigger(); }));
    EXPECT_EQ(modal, main->Preference());
  }

  ASSERT_TRUE(OpenThroughMenu(MakeSong("song.mid", TwoPartSong())));
  EXPECT_TRUE(ShowsModal<shell::TSongPropertiesForm>([&] { Item("Properties1")->trigger(); }));
  EXPECT_TRUE(ShowsModal<shell::TSongPropertiesForm>([&] { ClickCentre(main->Btn(3)); }));
  EXPECT_TRUE(ShowsModal<shell::TCut_event>([&] { Item("CutEvents1")->trigger(); }));
  EXPECT_FALSE(engine::CutEventOn);
}

TEST_F(Wiring, EveryHelpPageGoesThroughTheOneLauncher) {
  // A page in the program folder comes before the one that comes with the program.
  fs::create_directories(dir / "help");
  testsupport::WriteText(dir / "help" / "index.html", "<html></html>");
  main->EffectsEditor1Click();
  main->GlobalMixer1Click();
  main->ArabicScale1Click();
  editors::Finestra_Effect()->Button3Click();
  editors::FormVocalizer()->Button3Click();
  editors::FormArabicScale()->Button2Click();
  Item("Index1")->trigger();
  std::vector<QUrl> expected;
  for (const char* page : {editors::TFinestra_Effect::kHelpPage, editors::TFormVocalizer::kHelpPage,
                           editors::kScaleHelpPage, shell::kHelpIndexPage})
    expected.push_back(shell::UrlFromAddress(page));
  EXPECT_EQ(opened, expected);
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back().toLocalFile().toStdString(), (dir / "help" / "index.html").string());
}

// ---- Preferences -------------------------------------------------------------------

TEST_F(Wiring, EditorIniIsReadAtTheFirstShowingAndWrittenAtClosing) {
  {
    std::ofstream ini(dir / "Editor.ini", std::ios::binary);
    ini << "[SETUPPROGRAM]\n2\n[DEFSAVEFOLDER]\nNO\n" << (dir / "songs").string() << "\n";
  }
  main->show();
  EXPECT_EQ(engine::PROGRAM_CONFIG, 2);
  EXPECT_TRUE(main->ConfigurationItem(2)->isChecked());
  EXPECT_EQ(engine::MIDIFILE_SAVE_PATH, dir / "songs");

  Item(shell::ProgramConfigurations()[3].menuName)->trigger();
  ASSERT_TRUE(main->close());
  const std::string text = ReadFile(dir / "Editor.ini");
  EXPECT_NE(text.find("[SETUPPROGRAM]\n3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[DEFSAVEFOLDER]\nNO\n" + (dir / "songs").string() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[COLORI]\n"), std::string::npos) << text;
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});  // silent
}

// Damaged settings files are kept beside them and told of once, at the first
// showing; the settings written at closing are good ones, and the next start
// is silent.
TEST_F(Wiring, DamagedSettingsAreKeptAndToldOnceAtStartUp) {
  const std::string editorIni = "[DEFSAVEFOLDER]\nNO\n[SETUPPROGRAM]\n3\n";
  const std::string fileHistory = "[History]\nFileHistory1=/songs/a.mid\n\x7f\x45LF garbage\n";
  auto start = [&] {
    main.reset();
    main = std::make_unique<shell::TMain>();
    main->FormCreate_Procedure();
    screen.emplace(1024);
    main->CreateWindows();
    shell::Carica_Valori_file_ini();  // as the program starts
    main->show();
  };
  main.reset();
  {
    std::ofstream(dir / "Editor.ini", std::ios::binary) << editorIni;
    std::ofstream(dir / "FileHistory.ini", std::ios::binary) << fileHistory;
  }
  start();
  ASSERT_EQ(boxes.texts().size(), 1u);
  const std::string notice = boxes.texts()[0];
  EXPECT_NE(notice.find("Editor.ini.bad"), std::string::npos) << notice;
  EXPECT_NE(notice.find("FileHistory.ini.bad"), std::string::npos) << notice;
  EXPECT_NE(notice.find("default settings are in use"), std::string::npos) << notice;
  EXPECT_EQ(ReadFile(dir / "Editor.ini.bad"), editorIni);
  EXPECT_EQ(ReadFile(dir / "FileHistory.ini.bad"), fileHistory);
  EXPECT_EQ(engine::PROGRAM_CONFIG, 3);
  EXPECT_EQ(main->FileHistory().Entries(), std::vector<fs::path>{"/songs/a.mid"});

  main->hide();
  main->show();
  ASSERT_TRUE(main->close());
  EXPECT_EQ(boxes.texts().size(), 1u);
  const std::string written = ReadFile(dir / "Editor.ini");
  EXPECT_NE(written.find("[DEFSAVEFOLDER]\nNO\n" + (dir / "RmstQKOSMF").string() + "\n"), std::string::npos)
      << written;
  EXPECT_NE(written.find("[SETUPPROGRAM]\n3\n"), std::string::npos) << written;

  boxes.clear();
  start();
  EXPECT_EQ(engine::PROGRAM_CONFIG, 3);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(dir / "Editor.ini.bad"), editorIni);  // still the one backup
}

// ---- Recent files -----------------------------------------------------------------

TEST_F(Wiring, RecentSongReopensThroughTheFileMenu) {
  const fs::path first = MakeSong("first.mid", TwoPartSong());
  const fs::path second = MakeSong("second.mid", OtherSong());
  ASSERT_TRUE(OpenThroughMenu(first));
  ASSERT_TRUE(OpenThroughMenu(second));

  QAction* recent = nullptr;
  for (QAction* a : main->findChild<QMenu*>("File1")->actions())
    if (a->isVisible() && a->text().toStdString() == first.string()) recent = a;
  ASSERT_NE(recent, nullptr);
  recent->trigger();
  EXPECT_TRUE(engine::fsMidifileOpen);
  EXPECT_EQ(engine::MIDIFILE_PATH_E_NAME, first);
  EXPECT_NE(Title().find("first.mid"), std::string::npos) << Title();
  EXPECT_NE(ReadFile(dir / "FileHistory.ini").find("first.mid"), std::string::npos);
}

// ---- Takes --------------------------------------------------------------------------

TEST_F(Wiring, EditRecordedWhileRecIsDownReachesTheTakeWindow) {
  ASSERT_TRUE(OpenThroughMenu(MakeSong("song.mid", TwoPartSong())));
  main->EffectsEditor1Click();
  shell::Tplay_bar* bar = main->play_bar();
  ClickCentre(bar->RecBtn);
  ASSERT_TRUE(bar->RecBtn->Checked());
  // The user turns the chorus depth knob while Rec is down.
  editors::Finestra_Effect()->Control("cho_dep")->SetDigit(20);
  ClickCentre(bar->RecBtn);
  ASSERT_FALSE(bar->RecBtn->Checked());

  ASSERT_TRUE(engine::TakeOn);
  shell::TTake* take = shell::Take();
  ASSERT_NE(take, nullptr);
  ASSERT_EQ(take->lvTakes->topLevelItemCount(), 1);
  EXPECT_EQ(take->lvTakes->topLevelItem(0)->text(2), "1");  // one message
  EXPECT_EQ(Windows(Is<shell::TTake>), 1);
  ClickCentre(bar->StopBtn);
}

// ---- Live display ---------------------------------------------------------------------

TEST_F(Wiring, LiveDisplayRefreshReachesTheSongWideEditors) {
  main->EffectsEditor1Click();
  main->GlobalMixer1Click();
  main->ArabicScale1Click();
  engine::Cho1.Depth = 9;
  engine::Voc.Delay = 44;
  engine::Alterazioni.NotaAlterata[4] = true;
  engine::Alterazioni.ValoreAlterazione[4] = 60;
  rec.clear();
  // A controller of part 1 as the song plays it.
  main->LiveDisplay()->MidiFileMidiEvent(engine::TEventData::Make(0xB0, 7, 90));
  EXPECT_EQ(editors::Finestra_Effect()->Control("cho_dep")->Digit(), 9);
  EXPECT_EQ(editors::FormVocalizer()->Knob("VocDel")->Digit(), 44);
  EXPECT_TRUE(editors::FormArabicScale()->IcLED(5).Checked());
  EXPECT_TRUE(rec.sent().empty());  // a refresh sends nothing
}

}  // namespace

// ---- Voice names ------------------------------------------------------------------

TEST_F(Wiring, AnOpenedSongsPartsAreNamedByTheVoiceBrowser) {
  main->show();
  ASSERT_TRUE(OpenThroughMenu(MakeSong("song.mid", TwoPartSong())));
  EXPECT_EQ(engine::Parte[1].Nome_Voice, "Electric Piano 2");  // bank 0, program 5
  EXPECT_EQ(engine::Parte[10].Nome_Voice, "STANDARD");         // the drum set of program 0
}

namespace {

TEST_F(Wiring, ADrumPartListsTheInstrumentsOfItsDrumSetFromTheDataLists) {
  main->show();
  ASSERT_TRUE(OpenThroughMenu(MakeSong("song.mid", TwoPartSong())));
  editors::TFormPart* part = editors::FormPart();
  ASSERT_NE(part, nullptr);
  auto* parts = part->findChild<QTabBar*>();
  ASSERT_NE(parts, nullptr);
  parts->setCurrentIndex(9);  // part 10, the song's drum part
  ASSERT_EQ(engine::SelectPart, 10);
  // The list counts from note 17; the drum set's first named instrument is
  // note 35.
  const QComboBox& list = part->DrumSetInst();
  ASSERT_GT(list.count(), 35 - 17);
  EXPECT_EQ(list.itemText(35 - 17), "Acoustic Bass Drum");
}

}  // namespace
