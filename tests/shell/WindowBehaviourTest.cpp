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
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <iterator>
#include <map>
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
#include "kit/KitControls.h"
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

// Every tool window, with the menu item and the tool button that open it (no
// button: 0).
struct Opener {
  ToolWindow window;
  const char* item;
  int button;
};
constexpr Opener kOpeners[] = {
    {ToolWindow::ChannelMixer, "GlobalMixer2", 4}, {ToolWindow::DrumMixer, "ViewTrackSheet", 9},
    {ToolWindow::PartEditor, "GmPart1", 5},        {ToolWindow::Vocalizer, "GlobalMixer1", 6},
    {ToolWindow::Effects, "EffectsEditor1", 7},    {ToolWindow::Keyboard, "Keyboard1", 8},
    {ToolWindow::ScaleEditor, "ArabicScale1", 10}, {ToolWindow::Remix, "DrumRemix1", 0},
};

TEST_F(WindowBehaviour, EveryOpenerBringsBackItsMinimisedWindow) {
  main->show();
  main->play_bar()->show();
  for (const Opener& o : kOpeners) {
    SCOPED_TRACE(o.item);
    Item(o.item)->trigger();
    QMdiSubWindow* w = main->ToolSubWindow(o.window);
    ASSERT_NE(w, nullptr);
    // From the menu and, where there is one, from the tool button.
    for (const bool byButton : {false, true}) {
      if (byButton && o.button == 0) continue;
      Item("WindowMinimizeAll")->trigger();
      w->showMinimized();  // Minimize All leaves some windows alone
      ASSERT_TRUE(w->isMinimized());
      if (byButton) {
        main->Btn(o.button)->setVisible(true);
        ClickCentre(main->Btn(o.button));
      } else {
        Item(o.item)->trigger();
      }
      EXPECT_FALSE(w->isMinimized()) << (byButton ? "button" : "menu");
      EXPECT_TRUE(w->isVisible());
      EXPECT_EQ(main->mdiArea()->activeSubWindow(), w);
      EXPECT_TRUE(main->play_bar()->isVisible());
    }
  }
}

// ---- Tiling and a small main window ----------------------------------------------

class Tiling : public WindowBehaviour {
 protected:
  // Every tool window open and shown.
  std::vector<QMdiSubWindow*> OpenAll() {
    std::vector<QMdiSubWindow*> all;
    for (const Opener& o : kOpeners) {
      Item(o.item)->trigger();
      if (QMdiSubWindow* w = main->ToolSubWindow(o.window)) all.push_back(w);
    }
    return all;
  }
  // The windows' places in the area as if it were not scrolled.
  QRect Unscrolled(const QMdiSubWindow* w) const {
    const QMdiArea* area = main->mdiArea();
    return w->geometry().translated(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
  }
};

TEST_F(Tiling, BothDirectionsPlaceEveryVisibleWindowWholeAndApart) {
  main->resize(1024, 740);
  main->show();
  std::vector<QMdiSubWindow*> all = OpenAll();
  ASSERT_EQ(all.size(), std::size(kOpeners));
  // A child window that can change its size, beside the tool windows.
  auto* sizable = main->mdiArea()->addSubWindow(new QWidget);
  sizable->resize(200, 150);
  sizable->show();
  // A minimised and a hidden window are left where they are.
  QMdiSubWindow* minimised = main->ToolSubWindow(ToolWindow::Keyboard);
  minimised->showMinimized();
  QMdiSubWindow* hidden = main->ToolSubWindow(ToolWindow::Remix);
  hidden->hide();
  const QRect hiddenPlace = hidden->geometry();

  for (const bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal ? "Tile Horizontal" : "Tile Vertical");
    // Stacked as a user leaves them, all at one place.
    std::map<QMdiSubWindow*, QSize> sizes;
    for (QMdiSubWindow* w : all) {
      if (w == minimised || w == hidden) continue;
      w->move(30, 30);
      sizes[w] = w->size();
    }
    Item(horizontal ? "WindowTileHorizontal" : "WindowTileVertical")->trigger();

    const int room =
        horizontal ? main->mdiArea()->viewport()->width() : main->mdiArea()->viewport()->height();
    std::vector<QRect> placed;
    for (auto& [w, size] : sizes) {
      const QRect r = Unscrolled(w);
      EXPECT_GE(r.left(), 0) << w->windowTitle().toStdString();
      EXPECT_GE(r.top(), 0) << w->windowTitle().toStdString();
      // A tool window keeps its size; the other one is stretched across.
      if (w->widget()->minimumSize() == w->widget()->maximumSize())
        EXPECT_EQ(r.size(), size) << w->windowTitle().toStdString();
      else
        EXPECT_EQ(horizontal ? r.width() : r.height(), room);
      for (const QRect& other : placed) EXPECT_FALSE(r.intersects(other)) << w->windowTitle().toStdString();
      placed.push_back(r);
    }
    // Rows from the left (horizontal) or columns from the top (vertical):
    // every window begins a band at the area's edge or follows another one
    // in its band.
    for (const QRect& r : placed) {
      const int along = horizontal ? r.left() : r.top();
      bool follows = along == 0;
      for (const QRect& other : placed)
        follows = follows || (horizontal ? other.right() + 1 == r.left() && other.top() == r.top()
                                         : other.bottom() + 1 == r.top() && other.left() == r.left());
      EXPECT_TRUE(follows) << r.x() << "," << r.y();
    }
    EXPECT_TRUE(minimised->isMinimized());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(hidden->geometry(), hiddenPlace);
  }
}

TEST_F(Tiling, ASmallMainWindowScrollsToEveryToolWindow) {
  main->resize(640, 420);
  main->show();
  std::vector<QMdiSubWindow*> all = OpenAll();
  QMdiArea* area = main->mdiArea();
  QScrollBar* h = area->horizontalScrollBar();
  QScrollBar* v = area->verticalScrollBar();
  for (const bool tiled : {false, true}) {
    SCOPED_TRACE(tiled ? "tiled" : "as opened");
    if (tiled) Item("WindowTileVertical")->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(h->isVisible());
    ASSERT_TRUE(v->isVisible());
    // Every window can be brought whole into view, corner by corner.
    for (QMdiSubWindow* w : all) {
      const QRect r = Unscrolled(w);
      h->setValue(h->minimum());
      v->setValue(v->minimum());
      EXPECT_GE(w->geometry().left(), 0) << w->windowTitle().toStdString();
      EXPECT_GE(w->geometry().top(), 0) << w->windowTitle().toStdString();
      h->setValue(h->maximum());
      v->setValue(v->maximum());
      EXPECT_LE(w->geometry().right(), area->viewport()->width()) << w->windowTitle().toStdString();
      EXPECT_LE(w->geometry().bottom(), area->viewport()->height()) << w->windowTitle().toStdString();
      EXPECT_EQ(Unscrolled(w), r);
    }
  }
}

// ---- The transport bar's place ---------------------------------------------------

// The places of the controls of every tool window at its own place, in the
// main window's coordinates, with each window's title bar (its boxes).
std::vector<std::pair<std::string, QRect>> ToolWindowControls(shell::TMain& main) {
  std::vector<std::pair<std::string, QRect>> out;
  for (QMdiSubWindow* sub : main.mdiArea()->subWindowList()) {
    if (!sub->isVisible() || sub->isMinimized() || !sub->widget()) continue;
    const QPoint subAt = sub->mapTo(&main, QPoint(0, 0));
    const QPoint contentAt = sub->widget()->mapTo(&main, QPoint(0, 0));
    out.emplace_back(sub->windowTitle().toStdString() + " title bar",
                     QRect(subAt, QPoint(subAt.x() + sub->width() - 1, contentAt.y() - 1)));
    for (QWidget* w : sub->widget()->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      bool leaf = true;
      for (const QObject* c : w->children())
        if (c->isWidgetType() && static_cast<const QWidget*>(c)->isVisible()) leaf = false;
      if (!leaf && !qobject_cast<QLabel*>(w)) continue;
      out.emplace_back(sub->windowTitle().toStdString() + " " + w->objectName().toStdString() + " " +
                           w->metaObject()->className(),
                       QRect(w->mapTo(&main, QPoint(0, 0)), w->size()));
    }
  }
  return out;
}

// The tool windows that stand at places of their own (the channel mixer and
// the part editor of the start, the drum mixer and the keyboard window): the
// transport bar's default place covers none of their controls, on the
// default screen and on larger ones, and lies on the screen.
TEST_F(Tiling, TheTransportBarsDefaultPlaceCoversNoControlOfThePlacedToolWindows) {
  for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024), QSize(1600, 1000)}) {
    SCOPED_TRACE(screen.width());
    // The main window fills the screen.
    main->setGeometry(QRect(QPoint(0, 0), screen));
    main->show();
    for (const char* item : {"GlobalMixer2", "GmPart1", "ViewTrackSheet", "Keyboard1"}) Item(item)->trigger();
    const QRect bar(shell::Tplay_bar::DefaultPlace(screen), main->play_bar()->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(bar));
    const auto controls = ToolWindowControls(*main);
    EXPECT_GT(controls.size(), 100u);
    for (const auto& [name, place] : controls) EXPECT_FALSE(bar.intersects(place)) << name;
  }
  // Made on this screen, the bar stands at its default place.
  shell::Tplay_bar* bar = main->play_bar();
  EXPECT_EQ(bar->pos(), shell::Tplay_bar::DefaultPlace(bar->screen()->geometry().size()));
  // Shown, resized or hidden and shown again, it stays there.
  bar->show();
  bar->resize(500, 200);
  bar->hide();
  bar->show();
  EXPECT_EQ(bar->pos(), shell::Tplay_bar::DefaultPlace(bar->screen()->geometry().size()));
  EXPECT_EQ(bar->size(), QSize(372, 83));
}

// Where the user leaves the transport bar, it stands at the next start of
// the program; a stored place off the screen is brought back onto it, and a
// damaged or missing one gives the default place.
TEST_F(WindowBehaviour, TheTransportBarKeepsTheUsersPlaceFromOneRunToTheNext) {
  const auto nextRun = [this] {
    main.reset();
    main = std::make_unique<shell::TMain>();
    main->FormCreate_Procedure();
    screen.emplace(1024);
    main->CreateWindows();
    main->show();
    main->play_bar()->show();
    return main->play_bar();
  };
  shell::Tplay_bar* bar = main->play_bar();
  main->show();
  bar->show();
  const QPoint start = bar->pos();
  const QSize screen = bar->screen()->geometry().size();
  EXPECT_EQ(start, shell::Tplay_bar::DefaultPlace(screen));
  // Dragged by its panel, 200 to the left and 150 up.
  const QPoint grip(12, 12);
  inputsim::Press(bar->Panel1, grip);
  inputsim::Move(bar->Panel1, grip + QPoint(-200, -150), Qt::LeftButton);
  inputsim::Release(bar->Panel1, grip + QPoint(-200, -150));
  ASSERT_EQ(bar->pos(), start + QPoint(-200, -150));
  // Put away and back (Minimize All) it stays.
  Item("WindowMinimizeAll")->trigger();
  Item("GlobalMixer2")->trigger();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->pos(), start + QPoint(-200, -150));

  bar = nextRun();
  EXPECT_EQ(bar->pos(), start + QPoint(-200, -150));

  const fs::path file = dir / "Placement.ini";
  ASSERT_TRUE(fs::exists(file));
  struct Stored {
    const char* name;
    std::string line;
    QPoint expected;
  };
  const Stored cases[] = {
      {"off the screen's bottom right", "play_bar=200,0,1,5000,4000,5372,4083",
       QPoint(screen.width() - 372, screen.height() - 83)},
      // A monitor left of or above this one that has gone.
      {"left of the screen", "play_bar=200,0,1,-1500,100,-1128,183", QPoint(0, 100)},
      {"above the screen", "play_bar=200,0,1,100,-900,472,-817", QPoint(100, 0)},
      {"above and left of it", "play_bar=200,0,1,-3000,-3000,-2628,-2917", QPoint(0, 0)},
      {"half off the left edge", "play_bar=200,0,1,-200,300,172,383", QPoint(0, 300)},
      {"damaged", "play_bar=200,0,one,10,10,382,93", shell::Tplay_bar::DefaultPlace(screen)},
      {"none", "", shell::Tplay_bar::DefaultPlace(screen)},
  };
  for (const Stored& c : cases) {
    SCOPED_TRACE(c.name);
    main.reset();  // the bar writes its place as it goes: replaced below
    testsupport::WriteText(file, "[Common]\n" + c.line + "\n");
    bar = nextRun();
    EXPECT_EQ(bar->pos(), c.expected);
  }
}

// At the first showing the part editor stands clear of the channel mixer, on
// small and large screens.
TEST_F(WindowBehaviour, AtFirstStartThePartEditorLeavesTheChannelMixerInSight) {
  for (const QSize size : {QSize(1024, 768), QSize(1280, 1024), QSize(1920, 1080), QSize(800, 600)}) {
    SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
    main.reset();
    main = std::make_unique<shell::TMain>();
    main->FormCreate_Procedure();
    screen.emplace(size.width());
    main->CreateWindows();
    main->resize(size);
    main->show();
    QMdiSubWindow* mixer = main->ToolSubWindow(shell::ToolWindow::ChannelMixer);
    QMdiSubWindow* part = main->ToolSubWindow(shell::ToolWindow::PartEditor);
    ASSERT_TRUE(mixer && part);
    const QRect m = mixer->geometry();
    const QRect covered = m.intersected(part->geometry());
    const int area = m.width() * m.height();
    EXPECT_LT(covered.width() * covered.height(), area / 2)
        << "mixer " << m.x() << "," << m.y() << " " << m.width() << "x" << m.height() << ", part editor "
        << part->x() << "," << part->y() << " " << part->width() << "x" << part->height();
    // Neither covers the other; the area scrolls to what it cannot show.
    EXPECT_TRUE(covered.isEmpty());
  }
}

// Each menu's mnemonics, and the menu bar's, are unique: Alt and a letter
// open one menu, and in a menu one item.
TEST_F(WindowBehaviour, MenuMnemonicsAreUnique) {
  const auto mnemonic = [](const QString& text) -> QChar {
    for (int i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '&') continue;
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      return text[i + 1].toLower();
    }
    return {};
  };
  std::function<void(const QString&, const QList<QAction*>&)> check = [&](const QString& where,
                                                                          const QList<QAction*>& actions) {
    std::map<QChar, QString> taken;
    for (QAction* a : actions) {
      if (a->isSeparator()) continue;
      const QChar key = mnemonic(a->text());
      if (!key.isNull()) {
        const auto [it, fresh] = taken.emplace(key, a->text());
        EXPECT_TRUE(fresh) << where.toStdString() << ": " << a->text().toStdString() << " and "
                           << it->second.toStdString() << " both take " << QString(key).toStdString();
      }
      if (QMenu* sub = a->menu()) check(where + " > " + a->text(), sub->actions());
    }
  };
  check("menu bar", main->menuBar()->actions());
  // Song and Settings in particular.
  const QChar song = mnemonic(main->findChild<QMenu*>("Song1")->title());
  const QChar settings = mnemonic(main->findChild<QMenu*>("Settings1")->title());
  EXPECT_EQ(song, QChar('s'));
  EXPECT_FALSE(settings.isNull());
  EXPECT_NE(settings, song);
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

// The message that the device was lost during playback stands over the
// middle of the main window, whichever window is active when it comes.
TEST_F(WindowBehaviour, DeviceLostMessageIsCentredOnTheMainWindow) {
  main->setGeometry(40, 60, 900, 640);
  main->show();
  main->play_bar()->show();
  ASSERT_TRUE(OpenThroughMenu(MakeSong("song.mid", TwoPartSong())));
  const platform::MessageBoxHandler previous = platform::SetMessageBoxHandler({});
  platform::InstallQtMessageBoxHandler();
  struct Case {
    const char* name;
    QWidget* active;
  };
  for (const Case& c :
       {Case{"no window of the program active", nullptr}, Case{"the transport bar active", main->play_bar()},
        Case{"the main window active", main.get()}}) {
    SCOPED_TRACE(c.name);
    main->ReloadWorkingCopy();
    QApplication::setActiveWindow(c.active);
    QString text;
    QWidget* owner = nullptr;
    QPoint centre;
    QTimer::singleShot(0, [&] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        text = box->findChild<QLabel*>("qt_msgbox_label") ? box->findChild<QLabel*>("qt_msgbox_label")->text()
                                                          : "";
        owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        centre = box->frameGeometry().center();
        box->close();
      }
    });
    main->OutputLost();
    EXPECT_EQ(text.toStdString(), "Error. Midi Device not found.");
    EXPECT_EQ(owner, main.get());
    EXPECT_LE((centre - main->frameGeometry().center()).manhattanLength(), 4);
  }
  platform::SetMessageBoxHandler(previous);
}

// Song > Playback Tempo opens over the middle of the main window, not over
// its menus.
TEST_F(WindowBehaviour, PlaybackTempoOpensClearOfTheMenus) {
  for (const QRect place : {QRect(0, 0, 1000, 700), QRect(120, 80, 800, 560)}) {
    main->setGeometry(place);
    main->show();
    Item("PlaybackTempo1")->trigger();
    QWidget* tempo = main->play_bar()->fmPlaybackTempo;
    ASSERT_NE(tempo, nullptr);
    ASSERT_TRUE(tempo->isVisible());
    const QRect menus(main->menuBar()->mapToGlobal(QPoint(0, 0)), main->menuBar()->size());
    EXPECT_FALSE(tempo->frameGeometry().intersects(menus));
    EXPECT_LE((tempo->frameGeometry().center() - main->frameGeometry().center()).manhattanLength(), 4);
    Item("PlaybackTempo1")->trigger();  // closes it
    FlushDeletes();
  }
}

TEST_F(WindowBehaviour, ToolButtonsStayOnANarrowerWindow) {
  screen.emplace(1600);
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
