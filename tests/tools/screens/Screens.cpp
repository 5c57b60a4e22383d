// The screens driver: starts the program as app/main.cpp does, opens a song,
// then every window and dialog through the program's own menus and buttons,
// and writes a picture of each, framed as the desktop shows it, into the
// output folder. Modal dialogs and message boxes are taken while they run,
// then cancelled, and named after the step that brought them up.
// Usage (under X with a window manager, see scripts/screens):
//   lb_screens OUT_DIR SONG

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/IcColBitBtn.h"
#include "editors/DrumMixer.h"
#include "editors/GlobalMixer.h"
#include "editors/PartEditor.h"
#include "editors/ScaleEditor.h"
#include "engine/GlobalVar.h"
#include "midi/OutputPort.h"
#include "platform/gui/QtFileDialog.h"
#include "platform/gui/QtMessageBox.h"
#include "shell/CutEvents.h"
#include "shell/FileHistory.h"
#include "shell/Main.h"
#include "shell/Preferences.h"
#include "shell/TransportBar.h"
#include "tests/controls/InputSim.h"

namespace {

namespace fs = std::filesystem;

// How long a window is left on screen before its picture is taken.
constexpr int kSettleMs = 700;

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A top-level window that the window manager gives a frame.
bool Framed(const QWidget& w) {
  return w.isWindow() && !(w.windowFlags() & Qt::FramelessWindowHint);
}

// Waits until the window system has placed `w` and it has kept its place for
// a moment: a top-level window with a frame once the frame is there. At least
// kSettleMs, at most 5 s.
void Settle(const QPointer<QWidget>& w) {
  Wait(kSettleMs);
  QRect last;
  for (int waited = 0, still = 0; w && waited < 5000 && still < 4; waited += 100) {
    const bool framed = Framed(*w);
    const QRect now = framed ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    const bool placed = now.width() >= 8 && (!framed || now != w->geometry());
    still = placed && now == last ? still + 1 : 0;
    last = now;
    Wait(100);
  }
}

class Screens {
 public:
  Screens(fs::path out, shell::TMain& main) : out_(std::move(out)), main_(main) {
    // Any modal dialog or message box: taken, then cancelled.
    watcher_.setInterval(100);
    QObject::connect(&watcher_, &QTimer::timeout, [this] { CatchModal(); });
    watcher_.start();
  }

  int written() const { return written_; }

  // Runs `step`; a modal window it brings up is taken under `name`; then the
  // window `shown` gives (if any) is taken under `name`.
  void Step(const std::string& name, const std::function<void()>& step,
            const std::function<QWidget*()>& shown = {}) {
    step_ = name;
    step();
    Wait(kSettleMs);
    if (shown) {
      QPointer<QWidget> w = shown();
      Settle(w);
      if (w)
        Take(*w, name);
      else
        std::fprintf(stderr, "screens: %s: no window\n", name.c_str());
    }
    step_ = name + "_after";
  }

  // Takes every page but the first of the tabbed pages in the MDI child in
  // front, each under `name`_<page caption>.
  void Pages(const std::string& name) {
    QMdiSubWindow* sub = main_.mdiArea()->activeSubWindow();
    QTabWidget* pages = sub ? sub->findChild<QTabWidget*>() : nullptr;
    if (!pages) {
      std::fprintf(stderr, "screens: %s: no pages\n", name.c_str());
      return;
    }
    for (int i = 1; i < pages->count(); ++i) {
      std::string caption = pages->tabText(i).toLower().toStdString();
      for (char& c : caption)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      Step(
          name + "_" + caption, [pages, i] { pages->setCurrentIndex(i); }, ActiveChild());
    }
  }

  QAction* Item(const char* name) const {
    QAction* a = main_.findChild<QAction*>(name);
    if (!a) std::fprintf(stderr, "screens: no menu item %s\n", name);
    return a;
  }
  std::function<void()> Trigger(const char* name) const {
    return [this, name] {
      if (QAction* a = Item(name)) a->trigger();
    };
  }
  // The MDI child in front.
  std::function<QWidget*()> ActiveChild() const {
    return [this]() -> QWidget* { return main_.mdiArea()->activeSubWindow(); };
  }

  // The whole screen, under `name`.
  void TakeScreen(const std::string& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    Save(screen->grabWindow(0), name, screen->geometry(), "screen", "");
  }
  // Modal windows brought up from here on are also taken with the whole
  // screen around them (name_screen), to show where they stand.
  void WholeScreenToo(bool on) { wholeScreen_ = on; }

  void Take(QWidget& w, const std::string& name) {
    const QRect r = Framed(w) ? w.frameGeometry() : QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
    QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    Save(screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()), name, r, w.metaObject()->className(),
         w.windowTitle().toStdString());
  }

 private:
  void Save(const QPixmap& shot, const std::string& name, const QRect& r, const char* kind,
            const std::string& title) {
    std::string file = name;
    for (int n = 2; taken_.count(file); ++n) file = name + "_" + std::to_string(n);
    taken_[file] = true;
    const fs::path path = out_ / (file + ".png");
    if (shot.save(QString::fromStdString(path.string()))) {
      ++written_;
      std::printf("%s (%dx%d at %d,%d) %s \"%s\"\n", path.c_str(), r.width(), r.height(), r.x(), r.y(), kind,
                  title.c_str());
    } else {
      std::fprintf(stderr, "screens: cannot write %s\n", path.c_str());
    }
  }

  void CatchModal() {
    // A dialog just closed may still be the active modal widget for a moment.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == handling_ || !modal->isVisible()) return;
    handling_ = modal;
    QPointer<QWidget> guard(modal);
    watcher_.stop();
    Settle(guard);
    if (guard) {
      Take(*guard, step_);
      if (wholeScreen_) TakeScreen(step_ + "_screen");
      if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
        dialog->reject();
      else
        guard->close();
    }
    watcher_.start();
  }

  fs::path out_;
  shell::TMain& main_;
  QTimer watcher_;
  QPointer<QWidget> handling_;
  std::string step_ = "start";
  std::map<std::string, bool> taken_;
  int written_ = 0;
  bool wholeScreen_ = false;
};

// The child of `window` named `name` (the first of its kind without a name).
template <class W>
W* FindIn(QWidget* window, const char* name) {
  if (!window) return nullptr;
  return name ? window->findChild<W*>(name) : window->findChild<W*>();
}

// The MDI child frame that holds tool window `w`.
QWidget* FrameOf(QWidget* w) {
  while (w && !qobject_cast<QMdiSubWindow*>(w)) w = w->parentWidget();
  return w;
}

void ClickCentre(QWidget* w) {
  if (w) inputsim::Click(w, QPoint(w->width() / 2, w->height() / 2));
}

void DoubleClick(QWidget* w) {
  if (!w) return;
  const QPoint p(w->width() / 2, w->height() / 2);
  inputsim::Press(w, p);
  inputsim::Release(w, p);
  QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
  inputsim::Release(w, p);
}

// Every window and dialog, in the order a user meets them.
void Tour(Screens& s, shell::TMain& main, const fs::path& song) {
  Wait(1500);  // the first showing: part editor and channel mixer
  // The transport bar at its own place beside the windows that have places
  // of their own.
  s.Step("start_placed_windows", [&] {
    for (const char* item : {"ViewTrackSheet", "Keyboard1", "GmPart1"})
      if (QAction* a = s.Item(item)) a->trigger();
  });
  s.TakeScreen("start_screen");
  // The transport bar to the screen's bottom right corner, as a user would
  // move it, so that it covers none of the windows taken.
  if (shell::Tplay_bar* bar = main.play_bar()) {
    const QRect screen = bar->screen()->availableGeometry();
    bar->move(screen.right() - bar->frameGeometry().width() - 8,
              screen.bottom() - bar->frameGeometry().height() - 8);
  }
  // The message that the song cannot play without a device, with the
  // screen around it.
  s.WholeScreenToo(true);
  s.Step("open_song", [&] { main.Apri_Midifile(song); });
  s.WholeScreenToo(false);
  s.Step(
      "main_window", [] {}, [&]() -> QWidget* { return &main; });
  s.Step(
      "transport_bar", [] {}, [&]() -> QWidget* { return main.play_bar(); });

  // The tool windows (View menu; the tool buttons open the same windows).
  s.Step("channel_mixer", s.Trigger("GlobalMixer2"), s.ActiveChild());
  s.Step(
      "channel_mixer_volume", [] { ClickCentre(FindIn<QWidget>(editors::Global_mixer(), "VolBtn")); },
      s.ActiveChild());
  s.Step("part_editor", s.Trigger("GmPart1"), s.ActiveChild());
  s.Step("voice_browser", [&] { DoubleClick(FindIn<QLineEdit>(editors::FormPart(), "VoceEdit")); });
  // Part 10, the song's drum part.
  s.Step(
      "part_editor_drum",
      [] {
        if (auto* parts = FindIn<QTabBar>(editors::FormPart(), nullptr)) parts->setCurrentIndex(9);
      },
      s.ActiveChild());
  const struct {
    const char* name;
    const char* item;
    bool pages;
  } tools[] = {{"drum_mixer", "ViewTrackSheet", false},
               {"effects", "EffectsEditor1", true},
               {"vocalizer", "GlobalMixer1", true},
               {"keyboard", "Keyboard1", false},
               {"drum_remix", "DrumRemix1", false}};
  for (const auto& tool : tools) {
    s.Step(tool.name, s.Trigger(tool.item), s.ActiveChild());
    if (tool.pages) s.Pages(tool.name);
  }
  // The channel mixer's equaliser and the drum mixer's groups follow the
  // configuration.
  s.Step("configuration_jamlet", s.Trigger("Jamlet"));
  s.Step("channel_mixer_jamlet", s.Trigger("GlobalMixer2"), s.ActiveChild());
  s.Step("configuration_oriental", s.Trigger("Orva1"));
  // The drum mixer lays out its groups when it is made: closed and opened
  // again, it shows the oriental configuration's fifteen groups.
  s.Step(
      "drum_mixer_oriental",
      [&] {
        if (QWidget* frame = FrameOf(editors::DrumMixer())) frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s.Trigger("ViewTrackSheet")();
      },
      [] { return FrameOf(editors::DrumMixer()); });
  // The oriental scale editor belongs to the oriental configurations.
  s.Step("configuration_turkish", s.Trigger("QK9Turckish1"));
  s.Step("arabic_scale", s.Trigger("ArabicScale1"), s.ActiveChild());
  s.Step("note_tuning", [] {
    if (editors::TFormArabicScale* scale = editors::FormArabicScale())
      if (auto* key = scale->findChild<QWidget*>("Key1")) {
        const QPoint p(key->width() / 2, key->height() - 8);
        inputsim::Press(key, p, Qt::RightButton);
        inputsim::Release(key, p, Qt::RightButton);
      }
  });
  s.Step("configuration_occidental", s.Trigger("QK9QK31"));

  // File, Song, Settings and Help menus.
  for (const auto& [name, item] : std::vector<std::pair<const char*, const char*>>{
           {"open_dialog", "FileOpenSong"},
           {"save_dialog", "FileSaveSongAs"},
           {"hold_song_header", "HoldSongHeader1"},
           {"cut_events", "CutEvents1"},
           {"song_properties", "Properties1"},
           {"go_to_position", "Position1"},
           {"midi_setup", "MidiSetup1"},
           {"preferences", "Preferences1"},
           {"about", "HelpAbout"},
       })
    s.Step(name, s.Trigger(item));
  // The event filter of part 1, as the cut-events dialog's filter button of
  // a checked channel shows it.
  s.Step("event_filter", [&] {
    engine::Part_index_Filter = 1;
    shell::TEvent_filter filter(&main);
    filter.FormShow();
    filter.exec();
  });
  s.Step("playback_tempo", s.Trigger("PlaybackTempo1"),
         [&]() -> QWidget* { return main.play_bar() ? main.play_bar()->fmPlaybackTempo.data() : nullptr; });
  s.TakeScreen("playback_tempo_screen");
  s.Step("playback_tempo_closed", s.Trigger("PlaybackTempo1"));

  // The transport bar's dialog buttons.
  if (shell::Tplay_bar* bar = main.play_bar()) {
    s.Step("loop", [bar] { ClickCentre(bar->Riloop); });
    s.Step("go_to_position_button", [bar] { ClickCentre(bar->GotoPos); });
  }

  // The Window menu: every tool window open, tiled both ways; minimised all
  // and brought back by the Mixer tool button; then a small main window,
  // scrolled to its far corner.
  for (const char* item : {"GlobalMixer2", "ViewTrackSheet", "GmPart1", "GlobalMixer1", "EffectsEditor1",
                           "Keyboard1", "DrumRemix1"})
    if (QAction* a = s.Item(item)) a->trigger();
  const auto mainWindow = [&]() -> QWidget* { return &main; };
  const auto scrollToFarCorner = [&] {
    for (QScrollBar* b : {main.mdiArea()->horizontalScrollBar(), main.mdiArea()->verticalScrollBar()})
      b->setValue(b->maximum());
  };
  s.Step("tile_horizontal", s.Trigger("WindowTileHorizontal"), mainWindow);
  s.Step("tile_horizontal_scrolled", scrollToFarCorner, mainWindow);
  s.Step("tile_vertical", s.Trigger("WindowTileVertical"), mainWindow);
  s.Step("minimize_all", s.Trigger("WindowMinimizeAll"), mainWindow);
  s.Step(
      "minimize_all_then_mixer_button", [&] { ClickCentre(main.Btn(4)); }, mainWindow);
  s.Step(
      "small_main_window",
      [&] {
        main.showNormal();
        Wait(kSettleMs);
        main.resize(640, 420);
        Wait(kSettleMs);
        s.Trigger("GmPart1")();
      },
      mainWindow);
  s.TakeScreen("small_main_window_screen");
  s.Step("small_main_window_scrolled", scrollToFarCorner, mainWindow);
  main.showMaximized();

  // File > Exit with the song changed: the question (answered Cancel).
  s.Step("exit", s.Trigger("FileExit"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUT_DIR SONG\n", argv[0]);
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  const fs::path song = fs::absolute(argv[2]);
  fs::create_directories(out);

  QApplication app(argc, argv);
  platform::InstallQtMessageBoxHandler();
  platform::InstallQtFileDialogHandler();

  // The start-up of app/main.cpp (without the splash, which the About box shows).
  QApplication::setApplicationName(shell::kApplicationTitle);
  auto main = std::make_unique<shell::TMain>();
  main->CreateWindows();
  main->FormCreate_Procedure();
  shell::Carica_Valori_file_ini();
  shell::Aggiorna_ColoriDisplay();
  main->showMaximized();
  if (main->play_bar()) main->play_bar()->show();

  Screens screens(out, *main);
  QTimer::singleShot(0, [&] {
    Tour(screens, *main, song);
    // Leave without closing the windows (no further questions).
    QCoreApplication::exit(0);
  });
  app.exec();
  main.reset();
  midi::CloseAllPhysicalPorts();
  std::printf("%d pictures in %s\n", screens.written(), out.c_str());
  return screens.written() > 0 ? 0 : 1;
}
