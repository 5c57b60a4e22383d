// The main window's windows as a user meets them: every tool window closes from
// its title bar and runs its own closing, the transport bar floats above the
// main window only, Minimize All leaves the main window on screen, the state
// buttons show their state in both looks, the channel mixer keeps its display
// bars on activation, the keyboard window lets no key hang, and the title
// carries the song's name and one change mark.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "controls/IcBinary.h"
#include "controls/IcColBitBtn.h"
#include "controls/IcSlider.h"
#include "controls/Keys.h"
#include "controls/LedLadder.h"
#include "editors/DrumMixer.h"
#include "editors/DrumRemix.h"
#include "editors/Effects.h"
#include "editors/GlobalMixer.h"
#include "editors/KeyboardWindow.h"
#include "editors/PartEditor.h"
#include "editors/ScaleEditor.h"
#include "editors/Vocalizer.h"
#include "platform/gui/QtMessageBox.h"
#include "shell/Preferences.h"
#include "shell/TransportBar.h"
#include "tests/controls/InputSim.h"
#include "tests/shell/MainFixture.h"

using namespace shelltest;
using shell::ToolWindow;

namespace {

void FlushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ClickCentre(QWidget* w) {
  inputsim::Click(w, QPoint(w->width() / 2, w->height() / 2));
}

// Where the frame's style puts the close box in the title bar; empty when the
// frame has none.
QRect CloseBox(const QMdiSubWindow& frame) {
  QStyleOptionTitleBar option;
  option.initFrom(&frame);
  option.titleBarFlags = frame.windowFlags();
  option.titleBarState = frame.windowState();
  option.subControls = QStyle::SC_All;
  option.text = frame.windowTitle();
  const int height = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &frame);
  option.rect = QRect(0, 0, frame.width(), height);
  return frame.style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, &frame);
}

bool MenuOffersClose(const QMdiSubWindow& frame) {
  if (!frame.systemMenu()) return false;
  for (const QAction* a : frame.systemMenu()->actions())
    if (a->isVisible() && a->isEnabled() && a->text().remove('&') == "Close") return true;
  return false;
}

class WindowBehaviour : public MainWithWindows {
 protected:
  // The pixels of a control as the screen shows them.
  static QImage Grab(QWidget& w) { return w.grab().toImage(); }

  // Pixels close to `colour` (each channel within 40).
  static int Near(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        n += std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
             std::abs(c.blue() - colour.blue()) < 40;
      }
    return n;
  }
};

// ---- Item 1: close boxes ------------------------------------------------------------

TEST_F(WindowBehaviour, EveryToolWindowClosesFromItsTitleBarAndRunsItsClosing) {
  struct Case {
    const char* opener;
    ToolWindow id;
    bool* flag;
  };
  const Case cases[] = {
      {"GlobalMixer2", ToolWindow::ChannelMixer, &engine::GlobalMixerOn},
      {"GmPart1", ToolWindow::PartEditor, &engine::PartOn},
      {"ViewTrackSheet", ToolWindow::DrumMixer, &engine::DrumMixerOn},
      {"Keyboard1", ToolWindow::Keyboard, &engine::KeyboardOn},
      {"EffectsEditor1", ToolWindow::Effects, &engine::EffectOn},
      {"GlobalMixer1", ToolWindow::Vocalizer, &engine::VocalizerOn},
      {"ArabicScale1", ToolWindow::ScaleEditor, &engine::ArKeyboardOn},
      {"DrumRemix1", ToolWindow::Remix, &engine::RemixOn},
  };
  main->show();
  Item("QK9Turckish1")->trigger();  // the scale editor's item shown
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener);
    Item(c.opener)->trigger();
    QMdiSubWindow* frame = main->ToolSubWindow(c.id);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(*c.flag);
    EXPECT_TRUE(MenuOffersClose(*frame));
    const QRect box = CloseBox(*frame);
    ASSERT_FALSE(box.isEmpty());
    if (c.id == ToolWindow::PartEditor) engine::SelectPart = 7;

    // The pointer comes over the close box, which is then clicked.
    inputsim::Move(frame, box.center());
    inputsim::Click(frame, box.center());
    FlushDeletes();
    EXPECT_FALSE(*c.flag);
    EXPECT_EQ(main->ToolSubWindow(c.id), nullptr);
    if (c.id == ToolWindow::PartEditor) {
      EXPECT_EQ(engine::SelectPart, 1);
    }
    // Made again on demand, with its content shown in the frame.
    Item(c.opener)->trigger();
    EXPECT_TRUE(*c.flag);
    ASSERT_NE(main->ToolSubWindow(c.id), nullptr);
    QWidget* content = main->ToolSubWindow(c.id)->widget();
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->isVisible());
    EXPECT_TRUE(main->ToolSubWindow(c.id)->isVisible());
    EXPECT_FALSE(content->findChildren<QWidget*>().isEmpty());
    main->ToolSubWindow(c.id)->close();
    FlushDeletes();
  }
}

// ---- Item 2: the transport bar above the main window only ----------------------------

TEST_F(WindowBehaviour, TransportBarFloatsAboveTheMainWindowOnly) {
  shell::Tplay_bar* bar = main->play_bar();
  ASSERT_NE(bar, nullptr);
  // A tool window of the main window (the window manager keeps it above that
  // window and below the dialogs), not above every window on the desktop.
  EXPECT_EQ(bar->windowType(), Qt::Tool);
  EXPECT_EQ(bar->parentWidget(), main.get());
  EXPECT_FALSE(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(bar->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
}

// ---- Item 8: Minimize All ------------------------------------------------------------

TEST_F(WindowBehaviour, MinimizeAllLeavesTheMainWindowReachable) {
  main->show();
  Item("GlobalMixer2")->trigger();
  shell::Tplay_bar* bar = main->play_bar();
  bar->show();
  QMdiSubWindow* mixer = main->ToolSubWindow(ToolWindow::ChannelMixer);
  ASSERT_NE(mixer, nullptr);

  Item("WindowMinimizeAll")->trigger();
  EXPECT_TRUE(mixer->isMinimized());
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(main->isMinimized());
  // The bar is not handed to the window manager to iconify (which takes its
  // owner with it); it is put away and comes back with a restored window.
  EXPECT_FALSE(bar->isMinimized());
  EXPECT_FALSE(bar->isVisible());
  mixer->showNormal();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_FALSE(bar->isMinimized());

  // Or with a tool window opened.
  Item("WindowMinimizeAll")->trigger();
  EXPECT_FALSE(bar->isVisible());
  Item("ViewTrackSheet")->trigger();
  EXPECT_TRUE(bar->isVisible());
}

// ---- Item 3: Solo and Mute in both looks ---------------------------------------------

TEST_F(WindowBehaviour, SoloAndMuteShowTheirStateInTheTextColourInBothLooks) {
  main->show();
  Item("GlobalMixer2")->trigger();
  Item("ViewTrackSheet")->trigger();
  Item("GmPart1")->trigger();
  editors::TGlobal_mixer* mixer = editors::Global_mixer();
  ASSERT_NE(mixer, nullptr);
  editors::TFormPart* part = editors::FormPart();
  ASSERT_NE(part, nullptr);
  struct Case {
    const char* what;
    std::function<controls::TIcColBitBtn*()> button;
    QColor on;
  };
  const QColor red(255, 0, 0), yellow(255, 255, 0);
  const Case cases[] = {
      {"mixer S", [&] { return mixer->findChild<controls::TIcColBitBtn*>("s3"); }, red},
      {"mixer M", [&] { return mixer->findChild<controls::TIcColBitBtn*>("m3"); }, yellow},
      {"part editor Solo", [&] { return part->findChild<controls::TIcColBitBtn*>("SoloBtn"); }, red},
      {"part editor Mute", [&] { return part->findChild<controls::TIcColBitBtn*>("MuteBtn"); }, yellow},
      {"drum mixer S", [&] { return editors::DrumMixer()->findChildren<controls::TIcColBitBtn*>().value(0); },
       red},
  };
  for (const bool threeD : {true, false}) {
    engine::MixerBtnGradSurface = threeD;
    shell::Aggiorna_LayOut_Finestre(100);  // the look as the preferences apply it
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (threeD ? " 3D" : " 2D"));
      controls::TIcColBitBtn* b = c.button();
      ASSERT_NE(b, nullptr);
      b->SetChecked(false);
      EXPECT_EQ(Near(Grab(*b), c.on), 0);
      b->SetChecked(true);
      // The coloured text shows; the face stays grey.
      const int coloured = Near(Grab(*b), c.on);
      EXPECT_GT(coloured, 3);
      EXPECT_LT(coloured, b->width() * b->height() / 3);
      b->SetChecked(false);
    }
  }
}

// ---- Item 5: sliders and meters as the windows place them -------------------------------

TEST_F(WindowBehaviour, SlidersAndMetersTakeTheirWindowLook) {
  main->show();
  for (const char* opener : {"GlobalMixer2", "GmPart1", "ViewTrackSheet", "EffectsEditor1", "GlobalMixer1"})
    Item(opener)->trigger();
  std::vector<QWidget*> windows{main.get()};
  int sliders = 0, meters = 0;
  for (QWidget* w : windows) {
    for (auto* s : w->findChildren<controls::TIcHSlider*>()) {
      SCOPED_TRACE(s->name());
      ++sliders;
      EXPECT_TRUE(s->Options().empty());
      EXPECT_TRUE(s->ColorTrench() == platform::colors::White || s->ColorTrench() == platform::colors::Green);
    }
    for (auto* s : w->findChildren<controls::TIcVSlider*>()) {
      SCOPED_TRACE(s->name());
      ++sliders;
      EXPECT_TRUE(s->Options().empty());
      EXPECT_TRUE(s->ColorTrench() == platform::colors::White || s->ColorTrench() == platform::colors::Green);
    }
    for (auto* m : w->findChildren<controls::TLedLadderR*>()) {
      SCOPED_TRACE(m->name());
      ++meters;
      EXPECT_EQ(m->Orientation(), controls::TLadderOrientation::Vertical);
      EXPECT_EQ(m->Spacing(), 0);
      EXPECT_EQ(m->BorderStyle(), controls::TLadderBorder::None);
    }
  }
  EXPECT_GT(sliders, 40);
  EXPECT_EQ(meters, 2);  // the transport bar's and the part editor's
}

TEST_F(WindowBehaviour, ScaleEditorLedsLeaveRoomForWhatTheyShow) {
  main->show();
  Item("QK9Turckish1")->trigger();
  Item("ArabicScale1")->trigger();
  editors::TFormArabicScale* editor = editors::FormArabicScale();
  ASSERT_NE(editor, nullptr);
  editor->grab();  // the LEDs measure their captions as they paint
  const auto leds = editor->findChildren<controls::TIcLED*>();
  ASSERT_EQ(leds.size(), 12);
  for (const controls::TIcLED* led : leds) {
    SCOPED_TRACE(led->name());
    const int caption = led->wCaption() > 0 ? led->wCaption() + led->Spacing() : 0;
    EXPECT_LE(caption + led->LED.Width(), led->width());
  }
}

TEST_F(WindowBehaviour, VocalizerTabsShowTheirWholeTitles) {
  main->show();
  Item("GlobalMixer1")->trigger();
  auto* tabs = editors::FormVocalizer()->findChild<QTabWidget*>("Notebook");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabBar()->elideMode(), Qt::ElideNone);
  // Every tab wide enough for its title, and all of them on the bar at once
  // (no tab scrolled out of sight), the buttons beside the notebook.
  const QTabBar& bar = *tabs->tabBar();
  for (int i = 0; i < tabs->count(); ++i) {
    EXPECT_GE(bar.tabRect(i).width(), bar.fontMetrics().horizontalAdvance(tabs->tabText(i)))
        << tabs->tabText(i).toStdString();
    EXPECT_TRUE(bar.rect().contains(bar.tabRect(i))) << tabs->tabText(i).toStdString();
  }
  const QWidget* close = editors::FormVocalizer()->findChild<QWidget*>("Button1");
  ASSERT_NE(close, nullptr);
  EXPECT_GE(close->x(), tabs->geometry().right());
  EXPECT_LE(close->geometry().right(), editors::FormVocalizer()->width());
}

TEST_F(WindowBehaviour, MessageBoxIsWideEnoughForItsTitle) {
  const std::string title = "Lacquer Bench: a title longer than its message";
  int width = 0;
  QString shownTitle;
  QTimer::singleShot(0, [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      width = box->width();
      shownTitle = box->windowTitle();
      box->close();
    }
  });
  const platform::MessageBoxHandler previous = platform::SetMessageBoxHandler({});
  platform::InstallQtMessageBoxHandler();
  platform::MessageBox("Header Saved.", title);
  platform::SetMessageBoxHandler(previous);
  ASSERT_EQ(shownTitle.toStdString(), title);
  // The title beside the title bar's icon and buttons (about 100 pixels).
  EXPECT_GE(width, QFontMetrics(QApplication::font()).horizontalAdvance(shownTitle) + 100);
}

// A long message is shown whole: its label is wide enough for the text, or
// wraps it within the label's height.
TEST_F(WindowBehaviour, MessageBoxShowsALongMessageWhole) {
  const std::string text =
      "Editor.ini is damaged or cannot be read: default settings are in use for what it could not give. "
      "The damaged file is kept as Editor.ini.bad.";
  bool shown = false;
  bool whole = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    auto* label = box ? box->findChild<QLabel*>("qt_msgbox_label") : nullptr;
    if (label) {
      shown = true;
      const QFontMetrics metrics(label->font());
      const bool wideEnough = label->contentsRect().width() >= metrics.horizontalAdvance(label->text());
      const bool wrapped =
          label->wordWrap() && label->contentsRect().height() >= label->heightForWidth(label->width());
      whole = wideEnough || wrapped;
    }
    if (box) box->close();
  });
  const platform::MessageBoxHandler previous = platform::SetMessageBoxHandler({});
  platform::InstallQtMessageBoxHandler();
  platform::MessageBox(text, "OK:ORVA Lacquer Bench");
  platform::SetMessageBoxHandler(previous);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(whole);
}

TEST_F(WindowBehaviour, ToolButtonsStayOnANarrowerWindow) {
  main->ScreenWidth = [] { return 1600; };
  main->show();
  for (const char* config : {"QK9QK31", "QK9Turckish1"}) {
    Item(config)->trigger();
    for (const int width : {1000, 700}) {
      SCOPED_TRACE(std::string(config) + " " + std::to_string(width));
      main->resize(width, 600);
      for (int n = 1; n <= 10; ++n) {
        const controls::TIcColBitBtn* b = main->Btn(n);
        if (b->isHidden()) continue;
        EXPECT_LE(b->x() + b->width(), b->parentWidget()->width()) << b->name();
      }
    }
  }
}

// ---- Item 6: the mixer's display bars -------------------------------------------------

// The rows of a display column that are not the display background.
int BarRows(const editors::TDisplayColumn& column) {
  const platform::Bitmap& b = column.Buffer();
  int rows = 0;
  for (int y = 0; y < b.height(); ++y) rows += b.pixel(b.width() / 2, y) != engine::ColorDisplayBG;
  return rows;
}

TEST_F(WindowBehaviour, MixerKeepsItsBarsWhenActivatedAgainWithADisplayModeDown) {
  main->show();
  for (int p = 1; p <= 16; ++p) engine::Parte[p].Volume = 100;
  Item("GlobalMixer2")->trigger();
  Item("GmPart1")->trigger();
  editors::TGlobal_mixer* mixer = editors::Global_mixer();
  ASSERT_NE(mixer, nullptr);
  QMdiSubWindow* mixerFrame = main->ToolSubWindow(ToolWindow::ChannelMixer);
  QMdiSubWindow* partFrame = main->ToolSubWindow(ToolWindow::PartEditor);
  main->mdiArea()->setActiveSubWindow(mixerFrame);

  ClickCentre(&mixer->ModeButton(editors::DisplayMode::Vol));
  ASSERT_TRUE(mixer->ModeButton(editors::DisplayMode::Vol).Checked());
  const int rows = BarRows(mixer->DisBar(5));
  ASSERT_GT(rows, 20);

  // Another window, then the mixer again: its activation applies the display
  // colours through the main window's links.
  main->mdiArea()->setActiveSubWindow(partFrame);
  main->mdiArea()->setActiveSubWindow(mixerFrame);
  EXPECT_TRUE(mixer->ModeButton(editors::DisplayMode::Vol).Checked());
  for (int p = 1; p <= 16; ++p) EXPECT_EQ(BarRows(mixer->DisBar(p)), rows) << p;

  // A new background colour from the preferences keeps them too.
  engine::ColorDisplayBG = 0x00C0FFC0;
  shell::Aggiorna_ColoriDisplay();
  EXPECT_EQ(BarRows(mixer->DisBar(9)), rows);
}

// ---- Item 7: the keyboard window ------------------------------------------------------

TEST_F(WindowBehaviour, KeyboardReleasesAKeyWhoseReleaseNeverArrives) {
  main->show();
  engine::SelectPart = 1;
  Item("Keyboard1")->trigger();
  editors::TKeyboardForm* form = editors::KeyboardForm();
  ASSERT_NE(form, nullptr);
  controls::TKeys& keys = form->Keys1();
  // The first press brings up a modal message (as the port's does); the
  // button is released over it, so the keyboard never sees the release.
  bool modalShown = false;
  keys.OnNoteOn = [&, previous = keys.OnNoteOn](controls::TKeys& k, int note, int velocity) {
    if (previous) previous(k, note, velocity);
    if (modalShown) return;
    modalShown = true;
    QDialog box(main.get());
    box.setModal(true);
    box.show();
    box.hide();
  };
  rec.clear();
  const QPoint onKey(keys.width() / 2, keys.height() - 5);
  const int note = keys.NoteAt(onKey.x(), onKey.y()).note;
  ASSERT_GE(note, 0);
  inputsim::Press(&keys, onKey);
  EXPECT_TRUE(modalShown);
  EXPECT_FALSE(keys.IsNoteDown(note));
  // A note-on and its note-off (velocity 0) reached the instrument.
  const auto sent = rec.messages();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0][1], note);
  EXPECT_GT(sent[0][2], 0);
  EXPECT_EQ(sent[1], (Bytes{0x90, static_cast<std::uint8_t>(note), 0}));

  // An ordinary press and release still play one note each way.
  rec.clear();
  inputsim::Press(&keys, onKey);
  EXPECT_TRUE(keys.IsNoteDown(note));
  inputsim::Release(&keys, onKey);
  EXPECT_FALSE(keys.IsNoteDown(note));
  EXPECT_EQ(rec.messages().size(), 2u);
}

TEST_F(WindowBehaviour, KeyboardClosedWithAKeyDownReleasesIt) {
  main->show();
  Item("Keyboard1")->trigger();
  controls::TKeys& keys = editors::KeyboardForm()->Keys1();
  const QPoint onKey(keys.width() / 3, keys.height() - 5);
  const int note = keys.NoteAt(onKey.x(), onKey.y()).note;
  inputsim::Press(&keys, onKey);
  rec.clear();
  main->ToolSubWindow(ToolWindow::Keyboard)->close();
  FlushDeletes();
  EXPECT_EQ(rec.messages(), (std::vector<Bytes>{{0x90, static_cast<std::uint8_t>(note), 0}}));
}

TEST_F(WindowBehaviour, TitleKeepsTheSongsNameAndOneChangeMark) {
  ASSERT_TRUE(OpenThroughMenu(MakeSong("song.mid", TwoPartSong())));
  EXPECT_EQ(Title(), "QK Lacquer Bench - song.mid");
  Item("QK9Turckish1")->trigger();
  EXPECT_EQ(Title(), "Turkish Lacquer Bench - song.mid");
  main->HoldSongHeader1Click();
  main->HoldSongHeader1Click();
  EXPECT_EQ(Title(), "Turkish Lacquer Bench - song.mid*");
  Item("Jamlet")->trigger();
  EXPECT_EQ(Title(), engine::TITOLO_APPLICAZIONE + " - song.mid*");
  Item("QK9QK31")->trigger();
  main->HoldSongHeader1Click();
  EXPECT_EQ(Title(), "QK Lacquer Bench - song.mid*");
}

}  // namespace
