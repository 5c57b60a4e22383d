// The main window's program configurations, tool buttons, tool-window
// openers, Window and Help menus, its first showing, and the choice of the
// output device in the port set-up dialog.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <memory>

#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "editors/GlobalMixer.h"
#include "editors/PartEditor.h"
#include "midi/Player.h"
#include "shell/FileHistory.h"
#include "shell/MidiSetup.h"
#include "shell/Preferences.h"
#include "shell/ProgramConfig.h"
#include "shell/Splash.h"
#include "shell/ToolWindows.h"
#include "shell/TransportBar.h"
#include "tests/controls/InputSim.h"
#include "tests/shell/MainFixture.h"

using namespace shelltest;
using shell::ToolWindow;

namespace {

// A tool window as the editors make them: its flag stands while it exists.
class FakeToolWindow : public QWidget {
 public:
  // The flag is kept by reference and written again by the destructor, so it has to outlive the
  // window. The tests pass the program's own flag, the one ToolWindowFlag() points to.
  explicit FakeToolWindow(bool& flag) : flag_(flag) {
    flag_ = true;
    resize(200, 120);
  }
  ~FakeToolWindow() override { flag_ = false; }

 private:
  bool& flag_;
};

// Closing a window may only post its deletion, and that event waits for an event loop these tests
// mostly do not run. Delivering it here, for all objects at once, makes the destructors run before
// the flags are checked.
void FlushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ProgramConfig : public MainFixture {
 protected:
  // The base set-up comes first, then the screen width is fixed at 1024, the number from which the
  // tool button tests work out their expected widths.
  void SetUp() override {
    MainFixture::SetUp();
    screen.emplace(1024);
  }

  // Every MDI tool window as a fake one, each made at most `made[id]` times.
  void RegisterFakeWindows() {
    // ToolWindow::ChannelMixer is left out on purpose: the tests that look at it work with the
    // real mixer.
    for (const ToolWindow id : {ToolWindow::PartEditor, ToolWindow::DrumMixer, ToolWindow::Effects,
                                ToolWindow::Vocalizer, ToolWindow::Keyboard, ToolWindow::ScaleEditor}) {
      // The id is captured by value because the factory runs long after the loop has ended. The
      // count goes up on each making, so showing an existing window again leaves it as it was.
      main->tools.Add(id, [this, id] {
        ++made[static_cast<int>(id)];
        return std::make_unique<FakeToolWindow>(*shell::ToolWindowFlag(id));
      });
    }
  }

  // isHidden() and not !isVisible(): a child that was not hidden itself still counts as shown
  // while its window has never been on the screen, and most of these tests do not show the main
  // window.
  bool Shown(const QWidget* w) const { return !w->isHidden(); }

  // Keyed by the number of the ToolWindow. A missing entry reads as 0, and the counts run on
  // through a test unless it resets them.
  std::map<int, int> made;
};

// ---- Configurations ----------------------------------------------------------

TEST_F(ProgramConfig, EachConfigurationSetsTitleListsAndMenuMark) {
  struct Case {
    int config;
    const char* caption;
    const char* famiglie;
    const char* voicesPres;
    const char* drumSet;
    const char* styles;  // configurations 3 and 4 keep the style list they find
  };
  // The order matters. Configurations 3 and 4 expect StyleORVA.txt only because configuration 2
  // has just set it; run straight after configuration 1 they would still find StyleTurca.txt.
  const Case cases[] = {
      {0, "QK9/QK3  Lacquer Bench  Version 1.8", "famiglieQK9.txt", "VoicesPresQK9.txt", "DRUMSETQK9.txt",
       "StyleQK9.txt"},
      {1, "QK9 Turkisch  Lacquer Bench  Version 1.8", "famiglieORVA.txt", "VoicesPresTurca.txt",
       "DRUMSETTurca.txt", "StyleTurca.txt"},
      {2, "ORVA  Lacquer Bench  Version 1.8", "famiglieORVA.txt", "VoicesPresORVA.txt", "DRUMSETORVA.txt",
       "StyleORVA.txt"},
      {3, "Jamlet  Lacquer Bench  Version 1.8", "famiglieJamlet.txt", "VoicesPresJamlet.txt",
       "DRUMSETJamlet.txt", "StyleORVA.txt"},
      {4, "Velkor X1/X4/X8  Lacquer Bench  Version 1.8", "famiglieVelkorX1.txt", "VoicesPresVelkorX1.txt",
       "DRUMSETVelkorX1.txt", "StyleORVA.txt"},
  };
  auto* settings = main->findChild<QMenu*>("Settings1");
  ASSERT_NE(settings, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // Chosen from the menu, as the user does.
    main->ConfigurationItem(c.config)->trigger();
    EXPECT_EQ(engine::PROGRAM_CONFIG, c.config);
    EXPECT_EQ(Title(), c.caption);
    // The stored application title holds no version; the caption is that title with the version
    // added, so both are checked against one string.
    EXPECT_EQ(engine::TITOLO_APPLICAZIONE + " Version 1.8", c.caption);
    EXPECT_EQ(engine::FAMIGLIE, c.famiglie);
    EXPECT_EQ(engine::VOICESPRESET, c.voicesPres);
    EXPECT_EQ(engine::DRUMSET, c.drumSet);
    EXPECT_EQ(engine::STYESLIST, c.styles);
    // The marks exclude each other: the chosen item is checked and the others have lost theirs,
    // including the one from the round before.
    for (int other = 0; other < shell::kProgramConfigs; ++other)
      EXPECT_EQ(main->ConfigurationItem(other)->isChecked(), other == c.config) << other;
    // The menu's default item moves along with the check mark.
    EXPECT_EQ(settings->defaultAction(), main->ConfigurationItem(c.config));
  }
  // The other lists of configuration 1 follow the same pattern.
  main->ConfigurationClick(1);
  // The loop ended on configuration 4, so these names show that the lists are replaced on the way
  // back to configuration 1.
  EXPECT_EQ(engine::VOICES, "VoicesTurca.txt");
  EXPECT_EQ(engine::GROOVE, "GrooveTurca.txt");
  EXPECT_EQ(engine::DRUMINS, "DrumInsTurca.txt");
  EXPECT_EQ(engine::FAMPRES, "FamPresTurca.txt");
  EXPECT_EQ(engine::INFO1, "info1Turca.txt");
  EXPECT_EQ(engine::INFO2, "info2Turca.txt");
  EXPECT_EQ(engine::INFO3, "info3Turca.txt");
}

TEST_F(ProgramConfig, ToolButtonsFollowTheConfigurationAndTheScreenWidth) {
  // Panel order Btn1 Btn2 Btn3 Btn4 Btn9 Btn5 Btn6 Btn7 Btn8 Btn10.
  const int order[] = {1, 2, 3, 4, 9, 5, 6, 7, 8, 10};
  // Checks the row as laid out from left to right: the first button starts at 2 and each next one
  // follows without a gap. With nine buttons the position of Btn10 does not matter, only that it
  // is hidden, along with its menu item.
  auto expectRow = [&](int width, bool tenth) {
    for (int i = 0; i < 10; ++i) {
      const controls::TIcColBitBtn* b = main->Btn(order[i]);
      SCOPED_TRACE(b->name());
      if (i < 9 || tenth) {
        EXPECT_EQ(b->x(), 2 + i * width);
        EXPECT_EQ(b->width(), width);
      }
    }
    EXPECT_EQ(Shown(main->Btn(10)), tenth);
    EXPECT_EQ(Item("ArabicScale1")->isVisible(), tenth);
  };

  main->ConfigurationClick(0);
  expectRow(113, false);  // (1024 - 3) div 9
  main->ConfigurationClick(1);
  expectRow(102, true);  // (1024 - 3) div 10: Btn10 at 920
  EXPECT_EQ(main->Btn(10)->x(), 920);
  main->ConfigurationClick(4);  // keeps the layout it finds
  expectRow(102, true);
  // Coming from the row of ten, so the nine buttons have to grow from 102 back to 113 and Btn10
  // has to go away again.
  main->ConfigurationClick(3);
  expectRow(113, false);

  EXPECT_EQ(main->Btn(1)->text(), "Open SMF");
  EXPECT_EQ(main->Btn(9)->text(), "Drum Mixer");
  EXPECT_EQ(main->Btn(10)->text(), "ArabScale");
  EXPECT_EQ(main->Btn(5)->Mode(), controls::mButton);

  // The same sum without a window: (803 - 3) div 10 is 80, and the tenth button starts at 2 + 9 *
  // 80 = 722.
  const auto layout = shell::ToolButtonLayoutFor(2, 803);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->width, 80);
  EXPECT_EQ(layout->left[9], 722);
  // No layout at all is the answer for a configuration that keeps the row it finds, which is why
  // configuration 4 above stayed at 102.
  EXPECT_FALSE(shell::ToolButtonLayoutFor(4, 1024));
}

TEST_F(ProgramConfig, MixerShowsTheEqualiserOfTheConfiguration) {
  // Closed mixer: the item is checked and no equaliser is touched.
  main->ConfigurationClick(3);
  EXPECT_TRUE(main->ConfigurationItem(3)->isChecked());
  EXPECT_EQ(editors::Global_mixer(), nullptr);

  main->GlobalMixer2Click();
  editors::TGlobal_mixer* mixer = editors::Global_mixer();
  ASSERT_NE(mixer, nullptr);
  EXPECT_TRUE(engine::GlobalMixerOn);
  struct Case {
    int config;
    bool bass, dsp, x1;
  };
  // One of the three panels is shown in each case and the other two are hidden. Configurations 1
  // and 0 share the bass panel, so the last step checks that it stays when nothing about it has to
  // change.
  for (const Case c : {Case{4, false, false, true}, Case{3, false, true, false}, Case{1, true, false, false},
                       Case{0, true, false, false}}) {
    SCOPED_TRACE(c.config);
    main->ConfigurationClick(c.config);
    EXPECT_EQ(Shown(&mixer->BassBoostQk9Panel()), c.bass);
    EXPECT_EQ(Shown(&mixer->EqualizerJamletPanel()), c.dsp);
    EXPECT_EQ(Shown(&mixer->X1Equalizer()), c.x1);
  }
}

TEST_F(ProgramConfig, ConfigurationChangeRunsThePartEditorsShowHandlerWhileItIsOpen) {
  // The part editor's Mono button is there in every configuration but the
  // fourth; its show handler decides.
  main->CreateWindows();
  // No fakes are registered here, so this opens the real part editor, whose show handler is what
  // the test is about.
  main->Button1Click();
  ASSERT_NE(editors::FormPart(), nullptr);
  // The reference is held across all the changes below, so the configuration has to change in the
  // open editor without making a new one.
  controls::TIcColBitBtn& mono = editors::FormPart()->IcMono();
  // Configuration 3 comes between others, so the button must be hidden on entering it and come
  // back on leaving it.
  for (const int config : {1, 3, 0, 4, 2}) {
    main->ConfigurationClick(config);
    EXPECT_EQ(mono.isHidden(), config == 3) << "configuration " << config;
  }
}

// ---- Tool windows --------------------------------------------------------------

TEST_F(ProgramConfig, OpenersMakeEachWindowOnceAndGiveNewOnesTheirLayout) {
  RegisterFakeWindows();
  struct Case {
    const char* action;  // menu item, or nullptr
    int button;          // tool button, or 0
    ToolWindow id;
  };
  // The cases come in pairs: a tool button and a menu item that open the same window.
  const Case cases[] = {
      {nullptr, 5, ToolWindow::PartEditor},   {"GmPart1", 0, ToolWindow::PartEditor},
      {nullptr, 7, ToolWindow::Effects},      {"EffectsEditor1", 0, ToolWindow::Effects},
      {nullptr, 6, ToolWindow::Vocalizer},    {"GlobalMixer1", 0, ToolWindow::Vocalizer},
      {nullptr, 9, ToolWindow::DrumMixer},    {"ViewTrackSheet", 0, ToolWindow::DrumMixer},
      {nullptr, 8, ToolWindow::Keyboard},     {"Keyboard1", 0, ToolWindow::Keyboard},
      {nullptr, 10, ToolWindow::ScaleEditor}, {"ArabicScale1", 0, ToolWindow::ScaleEditor},
  };
  main->ConfigurationClick(1);  // Btn10 shown
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action ? c.action : main->Btn(c.button)->name());
    auto open = [&] {
      if (c.action) {
        Item(c.action)->trigger();
      } else {
        controls::TIcColBitBtn* b = main->Btn(c.button);
        // The middle of the button is worked out from its present size, since the width depends on
        // the configuration.
        inputsim::Click(b, QPoint(b->width() / 2, b->height() / 2));
      }
    };
    const int id = static_cast<int>(c.id);
    // Each window comes up twice in the table, so the count of its first round has to be dropped
    // before the second.
    made[id] = 0;
    open();
    open();  // the existing window is shown again
    EXPECT_EQ(made[id], 1);
    EXPECT_TRUE(*shell::ToolWindowFlag(c.id));
    ASSERT_NE(main->ToolSubWindow(c.id), nullptr);

    // Closing frees the window and clears its flag; the next opener makes a new one.
    main->ToolSubWindow(c.id)->close();
    // Without this the window would still exist after close(), its flag would still be set, and
    // the next case would find the old window and make none.
    FlushDeletes();
    EXPECT_FALSE(*shell::ToolWindowFlag(c.id));
    EXPECT_EQ(main->ToolSubWindow(c.id), nullptr);
  }
}

// A new part editor, effects editor or vocal harmonizer editor opened from its
// tool button (and the part editor from the View menu too) takes the stored
// dial/button look; the View menu's effects and vocal harmonizer items leave
// the look the window is made with.
TEST_F(ProgramConfig, ToolButtonsGiveNewEditorsTheStoredLook) {
  // The real editors are needed here, because the fake windows have no dials whose look could be
  // checked.
  main->CreateWindows();
  main->ConfigurationClick(1);
  // Set to true so that the two outcomes differ: a window that took the stored look shows the
  // gradient on its dials, one that kept its own does not.
  engine::ScopedFlag look(engine::MixerGradSurface, true);
  struct Case {
    const char* action;  // menu item, or nullptr
    int button;          // tool button, or 0
    ToolWindow id;
    bool stored;  // the new window has the stored look
  };
  const Case cases[] = {
      {nullptr, 5, ToolWindow::PartEditor, true}, {"GmPart1", 0, ToolWindow::PartEditor, true},
      {nullptr, 7, ToolWindow::Effects, true},    {"EffectsEditor1", 0, ToolWindow::Effects, false},
      {nullptr, 6, ToolWindow::Vocalizer, true},  {"GlobalMixer1", 0, ToolWindow::Vocalizer, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action ? c.action : main->Btn(c.button)->name());
    if (c.action) {
      Item(c.action)->trigger();
    } else {
      controls::TIcColBitBtn* b = main->Btn(c.button);
      inputsim::Click(b, QPoint(b->width() / 2, b->height() / 2));
    }
    QMdiSubWindow* sub = main->ToolSubWindow(c.id);
    ASSERT_NE(sub, nullptr);
    const auto dials = sub->widget()->findChildren<controls::TIcDial*>();
    // With no dials found the loop below would pass without checking anything.
    ASSERT_FALSE(dials.isEmpty());
    for (const controls::TIcDial* dial : dials) EXPECT_EQ(dial->BevelDial.SurfaceGrad.Visible(), c.stored);
    sub->close();
    // The look is given to new windows, so the window has to be gone before the next case opens
    // the same one.
    FlushDeletes();
  }
}

TEST_F(ProgramConfig, WindowThatHasNotJoinedTheRegistryIsNotOpened) {
  // Neither CreateWindows() nor RegisterFakeWindows() has run, so there is nothing registered to
  // make these windows with. The openers have to return leaving the flags and the MDI area as they
  // were.
  main->Button2Click();
  main->Keyboard1Click();
  EXPECT_FALSE(engine::EffectOn);
  EXPECT_FALSE(engine::KeyboardOn);
  EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

TEST_F(ProgramConfig, KeyboardAndScaleEditorAreRestoredFromMinimised) {
  RegisterFakeWindows();
  main->show();
  for (const ToolWindow id : {ToolWindow::Keyboard, ToolWindow::ScaleEditor}) {
    main->OpenToolWindow(id);
    main->ToolSubWindow(id)->showMinimized();
  }
  // Both windows exist already, so the openers take the path that shows an existing window again,
  // and that path has to lift the minimised state too.
  main->Keyboard1Click();
  main->ArabicScale1Click();
  EXPECT_FALSE(main->ToolSubWindow(ToolWindow::Keyboard)->isMinimized());
  EXPECT_FALSE(main->ToolSubWindow(ToolWindow::ScaleEditor)->isMinimized());
}

TEST_F(ProgramConfig, CloseAllSparesTheScaleEditorAndMinimizeAllPutsTheTransportBarAway) {
  main->CreateWindows();
  RegisterFakeWindows();
  main->show();
  main->play_bar()->show();
  for (const ToolWindow id : {ToolWindow::PartEditor, ToolWindow::Vocalizer, ToolWindow::DrumMixer,
                              ToolWindow::Keyboard, ToolWindow::Effects, ToolWindow::ScaleEditor})
    main->OpenToolWindow(id);
  // The loop above does not open the channel mixer, yet the checks below use its subwindow, so it
  // must be there before going on.
  ASSERT_TRUE(engine::GlobalMixerOn);

  Item("WindowMinimizeAll")->trigger();
  for (const ToolWindow id : {ToolWindow::PartEditor, ToolWindow::Vocalizer, ToolWindow::ChannelMixer,
                              ToolWindow::DrumMixer, ToolWindow::Keyboard, ToolWindow::Effects})
    EXPECT_TRUE(main->ToolSubWindow(id)->isMinimized()) << static_cast<int>(id);
  // The scale editor is spared by both commands: it is not minimised here and it is still open
  // after the closing below.
  EXPECT_FALSE(main->ToolSubWindow(ToolWindow::ScaleEditor)->isMinimized());
  // The transport bar is put away (not iconified with the main window).
  EXPECT_FALSE(main->play_bar()->isVisible());
  EXPECT_FALSE(main->isMinimized());

  Item("WindowCloseAll")->trigger();
  // The flags are cleared when the windows are destroyed, not when they are closed, so the pending
  // deletions have to run before the checks.
  FlushDeletes();
  EXPECT_FALSE(engine::PartOn);
  EXPECT_FALSE(engine::VocalizerOn);
  EXPECT_FALSE(engine::GlobalMixerOn);
  EXPECT_FALSE(engine::DrumMixerOn);
  EXPECT_FALSE(engine::KeyboardOn);
  EXPECT_FALSE(engine::EffectOn);
  EXPECT_TRUE(engine::ArKeyboardOn);
  // The one subwindow left is the scale editor, whose flag is the one still set above.
  EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
}

TEST_F(ProgramConfig, TileArrangesTheWindowsInRowsOrColumns) {
  RegisterFakeWindows();
  main->resize(800, 600);
  main->show();
  main->OpenToolWindow(ToolWindow::PartEditor);
  main->OpenToolWindow(ToolWindow::Effects);
  // Read after show() and the resize, so that the viewport has its final size; both tilings are
  // measured against it.
  const QRect area = main->mdiArea()->viewport()->rect();
  QMdiSubWindow* a = main->ToolSubWindow(ToolWindow::PartEditor);
  QMdiSubWindow* b = main->ToolSubWindow(ToolWindow::Effects);

  Item("WindowTileHorizontal")->trigger();
  EXPECT_EQ(a->geometry(), QRect(0, 0, area.width(), area.height() / 2));
  // Across the split only the start of the second window is checked, not its height, so it is left
  // open which window gets the odd pixel of an odd height.
  EXPECT_EQ(b->geometry().top(), area.height() / 2);
  EXPECT_EQ(b->width(), area.width());

  Item("WindowTileVertical")->trigger();
  EXPECT_EQ(a->geometry(), QRect(0, 0, area.width() / 2, area.height()));
  EXPECT_EQ(b->geometry().left(), area.width() / 2);
  EXPECT_EQ(b->height(), area.height());
}

TEST_F(ProgramConfig, DialogsOpenOnlyWhenTheSongAllowsIt) {
  std::vector<std::string> runs;
  auto record = [&](const char* name) { return [&runs, name](QWidget&) { runs.emplace_back(name); }; };
  main->tools.AddDialog(ToolWindow::CutEvents, record("cut"));
  main->tools.AddDialog(ToolWindow::SongProperties, record("properties"));
  main->tools.AddDialog(ToolWindow::Preferences, record("preferences"));

  // No song: only the preferences.
  Item("CutEvents1")->trigger();
  Item("Properties1")->trigger();
  inputsim::Click(main->Btn(3), QPoint(5, 5));
  Item("Preferences1")->trigger();
  EXPECT_EQ(runs, (std::vector<std::string>{"preferences"}));

  runs.clear();
  ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", TwoPartSong())));
  Item("CutEvents1")->trigger();
  Item("Properties1")->trigger();
  inputsim::Click(main->Btn(3), QPoint(5, 5));
  // The properties appear twice because both the menu item and Btn3 open them; before the song was
  // open, the same three steps ran nothing.
  EXPECT_EQ(runs, (std::vector<std::string>{"cut", "properties", "properties"}));
}

TEST_F(ProgramConfig, SaveButtonNeedsAnOpenSong) {
  inputsim::Click(main->Btn(2), QPoint(5, 5));
  EXPECT_TRUE(dialogs.requests().empty());
  ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", TwoPartSong())));
  inputsim::Click(main->Btn(2), QPoint(5, 5));  // the save dialog, cancelled
  // The requests are counted from the start of the test, so one in all means that the click
  // without a song asked for nothing.
  EXPECT_EQ(dialogs.requests().size(), 1U);
}

// ---- Help --------------------------------------------------------------------------

TEST_F(ProgramConfig, HelpAndWebItemsOpenThroughOneLauncher) {
  std::vector<QUrl> opened;
  // The replacement holds a reference to the local list, so the previous opener has to be put back
  // before the test returns. Answering true reports the address as opened.
  const shell::UrlOpener previous = shell::SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  for (const char* name : {"Index1", "TableofContens1", "HomePage1", "N8", "N7"}) Item(name)->trigger();
  shell::SetUrlOpener(previous);
  // Built in the order in which the items were triggered, so a swap of two targets shows up as
  // well as a wrong one.
  std::vector<QUrl> expected;
  for (const char* target : {"help/index.html", "help/toc.html", shell::kMakerHomePage,
                             shell::kMakerSupportPage, shell::kMakerBugsPage})
    expected.push_back(shell::UrlFromAddress(target));
  EXPECT_EQ(opened, expected);
  EXPECT_EQ(Item("HomePage1")->text(), "QK\\ORVA Lacquer Bench Home Page");
}

// ---- First showing -----------------------------------------------------------------

TEST_F(ProgramConfig, FirstShowingAppliesTheStoredConfigurationAndOpensTheWindows) {
  main->CreateWindows();
  RegisterFakeWindows();
  // Editor.ini as a save writes it, storing configuration `config`.
  auto storeConfiguration = [this](int config) {
    // EditorIniText() takes the configuration from the global, so the global is changed for the
    // writing and put back after it. Otherwise the helper, and not the showing, would have set the
    // value the test looks for.
    const auto inUse = engine::PROGRAM_CONFIG;
    engine::PROGRAM_CONFIG = static_cast<engine::Byte>(config);
    testsupport::WriteText(dir / "Editor.ini",
                           shell::EditorIniText({}, engine::ColorDisplayBG, engine::ColorDisplayBAR));
    engine::PROGRAM_CONFIG = inUse;
  };
  storeConfiguration(4);
  main->show();
  EXPECT_EQ(engine::PROGRAM_CONFIG, 4);
  EXPECT_EQ(Title(), "Velkor X1/X4/X8  Lacquer Bench  Version 1.8");
  EXPECT_EQ(engine::FAMIGLIE, "famiglieVelkorX1.txt");
  EXPECT_TRUE(main->ConfigurationItem(4)->isChecked());
  ASSERT_NE(editors::Global_mixer(), nullptr);
  EXPECT_TRUE(editors::Global_mixer()->isVisible());
  EXPECT_TRUE(Shown(&editors::Global_mixer()->X1Equalizer()));
  // The first showing also opens the part editor, here the fake one, which sets this flag.
  EXPECT_TRUE(engine::PartOn);

  // Only the first showing reads it.
  storeConfiguration(1);
  // Editor.ini now says 1, so a second reading would change both the configuration and the title.
  main->hide();
  main->show();
  EXPECT_EQ(engine::PROGRAM_CONFIG, 4);
  EXPECT_EQ(Title(), "Velkor X1/X4/X8  Lacquer Bench  Version 1.8");
}

// ---- Output device -------------------------------------------------------------------

class PortChoice : public ProgramConfig {
 protected:
  void SetUp() override {
    ProgramConfig::SetUp();
    setup = &main->Midi_setup();
  }
  // Belongs to the main window, which the base set-up makes; the pointer is borrowed for the
  // length of the test.
  shell::TMidi_setup* setup = nullptr;
};

TEST_F(PortChoice, DialogListsTheDevicesAndShowsTheStoredOne) {
  ASSERT_EQ(setup->cmbInput->count(), 3);
  EXPECT_EQ(setup->cmbInput->itemText(2), "Out C");
  engine::MIDI_OUT_PORT = 1;
  setup->FormShow();
  EXPECT_EQ(setup->cmbInput->currentIndex(), 1);
  EXPECT_EQ(main->SelectedDevice(), 1);
  // A stored number the list does not hold: the device in use.
  main->MidiOpen(2);
  // With three devices the numbers run from 0 to 2, so 7 matches no entry and the dialog falls
  // back on device 2, opened just before.
  engine::MIDI_OUT_PORT = 7;
  setup->FormShow();
  EXPECT_EQ(setup->cmbInput->currentIndex(), 2);
  EXPECT_EQ(main->SelectedDevice(), 2);
}

TEST_F(PortChoice, ChoosingAnotherDeviceWhileStoppedMovesTheOutputs) {
  ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", TwoPartSong())));
  main->MidiOutputPort1.SetActive(true);
  ASSERT_TRUE(main->TrackOutputs1.Active());
  setup->cmbInput->setCurrentIndex(2);
  // The handler is called directly with the new number; the box is moved first, as it would have
  // been by a choice from the list.
  setup->cmbInputChange(2);
  // The two outputs are treated differently: the live port was open and is open again on the new
  // device, while the song's outputs stay closed with the new number already set. They open again
  // when the working copy is reloaded or the closing of the song is cancelled.
  EXPECT_FALSE(main->TrackOutputs1.Active());
  EXPECT_EQ(main->TrackOutputs1.DefaultOutputPort(), 2);
  EXPECT_EQ(main->MidiOutputPort1.PortId(), 2);
  EXPECT_TRUE(main->MidiOutputPort1.Active());
  EXPECT_EQ(engine::MIDI_OUT_PORT, 2);
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(PortChoice, ChangeIsRefusedWhileThePlayerRunsAndChangesNothing) {
  ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", TwoPartSong())));
  engine::MIDI_OUT_PORT = 0;
  for (const bool fastForward : {false, true}) {
    SCOPED_TRACE(fastForward ? "fast forward" : "play");
    // The messages are compared as a whole list, so the one from the round before has to go.
    boxes.clear();
    if (fastForward)
      main->MidiPlayer1.SetFastForward(true);
    else
      main->MidiPlayer1.SetPlay(true);
    // The box already shows the new device when the handler refuses it, so the handler also has to
    // set the box back to 0.
    setup->cmbInput->setCurrentIndex(1);
    setup->cmbInputChange(1);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Midi port not be changed in play mode."}));
    EXPECT_TRUE(main->TrackOutputs1.Active());
    EXPECT_EQ(main->TrackOutputs1.DefaultOutputPort(), 0);
    EXPECT_EQ(main->MidiOutputPort1.PortId(), 0);
    EXPECT_EQ(main->SelectedDevice(), 0);
    EXPECT_EQ(setup->cmbInput->currentIndex(), 0);
    EXPECT_EQ(engine::MIDI_OUT_PORT, 0);
    // The second round starts fast forward from a stopped player, so that it is tested by itself
    // and not on top of play.
    main->MidiPlayer1.Stop();
  }
}

TEST_F(PortChoice, EachShowingListsTheDevicesOnceAndNothingElseLists) {
  // The set-up has already listed the devices, so the count is taken here and only the difference
  // from it is checked.
  const int atStart = rec.listings();
  // Opening a song, live sends, the device opened and closed, another device
  // chosen: the list of the last showing serves every one of them.
  ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", TwoPartSong())));
  main->MidiOutputPort1.SetActive(true);
  main->MidiOutputPort1.NoteOn(0, 60, 100);
  main->MidiOutputPort1.NoteOn(0, 60, 0);
  main->MidiOutputPort1.SetActive(false);
  setup->cmbInputChange(2);
  // Opens the song's outputs again, which the change of device had closed, and it too has to
  // manage with the list already read.
  main->ReloadWorkingCopy();
  ASSERT_TRUE(main->TrackOutputs1.Active());
  EXPECT_EQ(rec.listings(), atStart);
  // Shows that the chosen device was really opened, so the unchanged count above does not come
  // from nothing having happened.
  EXPECT_GE(rec.opens(2), 1);
  for (int showing = 1; showing <= 3; ++showing) {
    setup->show();
    // Hidden between the rounds, because show() on a visible dialog would not be a new showing.
    setup->hide();
    EXPECT_EQ(rec.listings(), atStart + showing);
  }
}

// Devices come and go between two showings: the device in use, the selected
// entry and the stored choice stay with their device at its new place, and
// what is sent still reaches that device.
TEST_F(PortChoice, AShowingKeepsTheDeviceInUseWhereverTheNewListPutsIt) {
  struct Case {
    const char* what;
    std::vector<std::string> now;
    int place;  // of "Out B"
  };
  const Case cases[] = {
      {"one more before it", {"Another", "Out A", "Out B", "Out C"}, 2},
      {"one less before it", {"Out B", "Out C"}, 0},
      {"one more after it", {"Out A", "Out B", "Out C", "Out D"}, 1},
      {"reordered", {"Out C", "Out B", "Out A"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the same three devices, with "Out B" at 1, whatever the case
    // before has left.
    rec.SetDeviceNames({"Out A", "Out B", "Out C"});
    setup->FormShow();
    setup->cmbInputChange(1);  // "Out B"
    main->MidiOutputPort1.SetActive(true);
    ASSERT_EQ(engine::MIDI_OUT_PORT, 1);

    // The program learns of the change at the next FormShow(). In the first case "Out B" moves
    // from 1 to 2; keeping the number 1 would send the notes to "Out A".
    rec.SetDeviceNames(c.now);
    setup->FormShow();
    ASSERT_EQ(setup->cmbInput->count(), static_cast<int>(c.now.size()));
    EXPECT_EQ(setup->cmbInput->currentText(), "Out B");
    EXPECT_EQ(main->SelectedDevice(), c.place);
    EXPECT_EQ(engine::MIDI_OUT_PORT, c.place);
    EXPECT_EQ(main->MidiOutputPort1.PortId(), c.place);
    EXPECT_EQ(main->TrackOutputs1.DefaultOutputPort(), c.place);
    // Drops what was recorded so far, so that exactly the two notes below are left. The second,
    // with velocity 0, is the MIDI way of ending the first.
    rec.clear();
    main->MidiOutputPort1.NoteOn(0, 60, 100);
    main->MidiOutputPort1.NoteOn(0, 60, 0);
    ASSERT_EQ(rec.sent().size(), 2u);
    EXPECT_EQ(rec.sent()[0].device, static_cast<unsigned>(c.place));
    // Closes the device, so that the next case does not change the list under an open port.
    main->MidiOutputPort1.SetActive(false);
  }
}

TEST_F(PortChoice, StoredDeviceNumberOutsideTheListKeepsTheDevice) {
  main->MidiOpen(1);
  // 3 is the first number past the end of a list of three, and -5 lies below its start. A refused
  // call returns false and leaves both outputs on device 1.
  EXPECT_FALSE(main->MidiOpen(3));
  EXPECT_FALSE(main->MidiOpen(-5));
  EXPECT_EQ(main->TrackOutputs1.DefaultOutputPort(), 1);
  EXPECT_EQ(main->MidiOutputPort1.PortId(), 1);
}

TEST_F(PortChoice, OkWithASongOpenClosesItAndResetsTheModel) {
  ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", TwoPartSong())));
  // Any value other than the 100 expected after the reset would do; it shows that the model has
  // been set back.
  engine::Parte[1].Volume = 12;
  setup->cmbInputChange(1);
  setup->Button1Click();
  // One message and no question about saving, because the song has not been modified.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"There is a midifile open. This file will be closed."}));
  EXPECT_FALSE(engine::fsMidifileOpen);
  EXPECT_FALSE(main->MidiData1.Active());
  EXPECT_EQ(Title(), engine::TITOLO_APPLICAZIONE + " Version 1.8");
  EXPECT_EQ(engine::Parte[1].Volume, 100);
  for (int n = 1; n <= engine::kParts; ++n) EXPECT_EQ(engine::Present_Channel[n], 0) << n;

  // Without a song OK only closes the dialog.
  boxes.clear();
  setup->Button1Click();
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(PortChoice, CancellingTheSaveQuestionKeepsTheSongOnTheNewDevice) {
  ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", TwoPartSong())));
  main->HoldSongHeader1Click();  // modified
  engine::Parte[1].Volume = 12;
  setup->cmbInputChange(2);
  ASSERT_FALSE(main->TrackOutputs1.Active());
  boxes.clear();
  // The answers are used in the order of the boxes: OK to the notice that the file will be closed,
  // then cancel to the question about saving.
  boxes.Answer(platform::IDOK);
  boxes.Answer(platform::IDCANCEL);
  setup->Button1Click();
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"There is a midifile open. This file will be closed.",
                                                     "Save changes to song.mid"}));
  EXPECT_TRUE(engine::fsMidifileOpen);
  EXPECT_TRUE(engine::fsMidifileModify);
  EXPECT_EQ(engine::Parte[1].Volume, 12);
  // The change of device had closed these outputs. Since the song stays open, they have to be open
  // again, on device 2, for playing to go on.
  EXPECT_TRUE(main->TrackOutputs1.Active());
  EXPECT_EQ(main->TrackOutputs1.DefaultOutputPort(), 2);
  main->MidiPlayer1.SetPlay(true);
  EXPECT_TRUE(main->MidiPlayer1.Play());
}

TEST_F(PortChoice, SettingsMenuShowsTheDialogModally) {
  bool sawDialog = false;
  // Queued before the menu item is triggered, because the trigger does not return until the dialog
  // is closed; the timer fires inside the dialog's own event loop. No song is open, so clicking OK
  // just closes it.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<shell::TMidi_setup*>(QApplication::activeModalWidget());
    sawDialog = dialog != nullptr && dialog->windowTitle() == "Setup MIDI Port";
    if (dialog) dialog->Button1->click();
  });
  // If the dialog is not the expected one, this closes it after five seconds, so the test fails
  // instead of hanging. It captures nothing, as it may fire after the test's locals are gone.
  QTimer::singleShot(5000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  Item("MidiSetup1")->trigger();
  EXPECT_TRUE(sawDialog);
}

}  // namespace
