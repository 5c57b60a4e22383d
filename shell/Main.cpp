#include "shell/Main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "controls/IcColBitBtn.h"
#include "editors/DrumMixer.h"
#include "editors/DrumNoteEditor.h"
#include "editors/DrumRemix.h"
#include "editors/Effects.h"
#include "editors/GlobalMixer.h"
#include "editors/KeyboardWindow.h"
#include "editors/PartEditor.h"
#include "editors/ScaleEditor.h"
#include "editors/Vocalizer.h"
#include "editors/VoiceBrowser.h"
#include "editors/WindowParts.h"
#include "engine/GlobalVar.h"
#include "engine/Take.h"
#include "platform/MessageBox.h"
#include "shell/Backdrop.h"
#include "shell/CutEvents.h"
#include "shell/FileHistory.h"
#include "shell/LiveDisplay.h"
#include "shell/MainServices.h"
#include "shell/MidiSetup.h"
#include "shell/Preferences.h"
#include "shell/SongProperties.h"
#include "shell/Splash.h"
#include "shell/TakeWindow.h"
#include "shell/TransportBar.h"
#include "shell/settings/SettingsFile.h"

namespace shell {

namespace fs = std::filesystem;
using namespace engine;

namespace {

// The tool buttons: a row of push buttons on the panel above the MDI area.
constexpr int kToolButtonPanelHeight = 30;
// The places of the program's floating windows, in the program folder.
constexpr const char* kPlacementFile = "Placement.ini";
constexpr int kToolButtonTop = 3;
constexpr int kToolButtonHeight = 24;

// The windows the Window menu closes and minimises, in that order.
constexpr std::array<ToolWindow, 6> kCloseAllOrder = {ToolWindow::PartEditor,   ToolWindow::Vocalizer,
                                                      ToolWindow::ChannelMixer, ToolWindow::DrumMixer,
                                                      ToolWindow::Keyboard,     ToolWindow::Effects};
constexpr std::array<ToolWindow, 6> kMinimizeAllOrder = {ToolWindow::PartEditor,   ToolWindow::Vocalizer,
                                                         ToolWindow::ChannelMixer, ToolWindow::DrumMixer,
                                                         ToolWindow::Effects,      ToolWindow::Keyboard};

}  // namespace

// ---- Creation ----------------------------------------------------------------

TMain::TMain(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(kApplicationTitle);
  setMinimumSize(640, 400);
  // The tool buttons' panel above the MDI area.
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* panel = new QWidget(central);
  panel->setObjectName("ButtonPanel");
  panel->setFixedHeight(kToolButtonPanelHeight);
  column->addWidget(panel);
  mdi_ = new QMdiArea(central);
  // A main window smaller than its tool windows scrolls to them.
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  column->addWidget(mdi_, 1);
  setCentralWidget(central);
  KitFormFill1 = PlaceBackdrop(*this);
  buildMenus();
  buildToolButtons(panel);
  tools.Add(ToolWindow::ChannelMixer, MakeWindow<editors::TGlobal_mixer>());

  // FormCreate.
  std::error_code ec;
  ProgDir = fs::current_path(ec);
  Inizializza_Valori_Parti(0);
  Inizializzazione_variabili_globali();
  // The channel mixer sets its flag when it is made; until then there is none.
  GlobalMixerOn = false;
  // Settings files found damaged from here on are told of at the first showing.
  ForgetDamagedSettingsFiles();
  buildFileHistory();

  TrackOutputs1.SetMidiData(&MidiData1);
  MidiPlayer1.SetTrackOutputs(&TrackOutputs1);
  // The port set-up dialog shows each new listing of the devices.
  devices_.SetListedHook([this] {
    if (midiSetup_) midiSetup_->FillDevices();
  });
  // The end-of-song stop notification touches windows: it runs on the
  // user-interface thread (dropped once the window is gone).
  MidiPlayer1.SetUiPoster([this](std::function<void()> job) {
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
  });
  // Takes are stamped with the player's own position.
  SetSongTickSource([this] { return static_cast<Tick>(MidiPlayer1.Position()); });
  LinkEditors();
  // The tool buttons in the layout of the first configuration until one is
  // applied, for the desktop's screen.
  if (const auto layout = ToolButtonLayoutFor(0, ToolBarWidth())) PlaceToolButtons(*layout);
}

void TMain::buildFileHistory() {
  history_ = new TMenuFileHistory(this);
  history_->SetMenuForList(findChild<QMenu*>("File1"));
  history_->SetHistoryListFile(ProgDir / "FileHistory.ini");
  history_->OnHistoryFileSelected = [this](TMenuFileHistory&, const fs::path& file) {
    Guarded([&] {
      if (!song_.PlayDown()) Apri_Midifile(file);
    });
  };
  history_->FillMenuHistory();
}

void TMain::RegisterToolWindows() {
  tools.Add(ToolWindow::PartEditor, MakeWindow<editors::TFormPart>());
  tools.Add(ToolWindow::Effects, MakeWindow<editors::TFinestra_Effect>());
  tools.Add(ToolWindow::Vocalizer, MakeWindow<editors::TFormVocalizer>());
  tools.Add(ToolWindow::ScaleEditor, MakeWindow<editors::TFormArabicScale>());
  tools.Add(ToolWindow::DrumMixer, MakeWindow<editors::TDrumMixer>());
  tools.Add(ToolWindow::Keyboard, MakeWindow<editors::TKeyboardForm>());
  tools.Add(ToolWindow::Remix, MakeWindow<editors::TDrumRemixForm>());
  tools.AddDialog(ToolWindow::VoiceBrowser, [](QWidget&) {
    if (editors::TVoice_form* f = editors::Voice_form()) f->exec();
  });
  // The shell's dialogs open their help pages through OpenWebPage themselves.
  tools.AddDialog(ToolWindow::CutEvents, [](QWidget& owner) { Cut_Events1Click(owner); });
  tools.AddDialog(ToolWindow::Preferences, [this](QWidget&) {
    if (preference_) preference_->exec();
  });
  tools.AddDialog(ToolWindow::SongProperties,
                  [this](QWidget& owner) { ShowSongProperties(&owner, MidiData1); });
}

void TMain::LinkEditors() {
  // Every window reaches this window's services (help pages, openers, the
  // output device) and the other windows through the service registry.
  services_ = std::make_unique<MainServices>(*this);
}

void TMain::ClearEditorLinks() {
  services_.reset();
}

void TMain::CreateWindows() {
  // The port set-up dialog, then the channel mixer at the top left of the MDI
  // area (shown with the main window).
  Midi_setup();
  MakeToolWindow(ToolWindow::ChannelMixer);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    if (!w) return;
    if (w == ToolSubWindow(ToolWindow::ChannelMixer) && editors::Global_mixer())
      editors::Global_mixer()->FormActivate();
    if (w == ToolSubWindow(ToolWindow::PartEditor) && editors::FormPart())
      editors::FormPart()->FormActivate();
  });

  // The transport bar floats over the main window; the live display plays and
  // shows the song through it.
  play_bar_ = new Tplay_bar(this);
  // Where the user leaves the bar, it stands at the next start.
  play_bar_->KeepPlaceIn(ProgDir / kPlacementFile);
  live_ = std::make_unique<TLiveDisplay>(*play_bar_);
  meterProvided_.emplace(*play_bar_);
  play_bar_->hide();

  // The preferences: Editor.ini read at the first showing, written without a
  // message at closing.
  preference_ = new TPreference(this);

  // The voice browser, kept until shut-down.
  new editors::TVoice_form(this);

  // The editors send at opening: they join once the transport bar's meter
  // shows what is sent.
  RegisterToolWindows();
}

Tplay_bar* TMain::play_bar() const {
  return play_bar_;
}

TPreference* TMain::Preference() const {
  return preference_;
}

TMain::~TMain() {
  // The player stops before its ports go; then the track outputs and the live
  // port switch off their counted notes and let go of the device.
  MidiPlayer1.Stop();
  // The live display and the transport bar use the player components held
  // here: they go first.
  meterProvided_.reset();
  live_.reset();
  delete play_bar_.data();
  TrackOutputs1.SetActive(false);
  MidiOutputPort1.SetActive(false);
  SetSongTickSource({});
  // The tool windows go with the MDI area; nothing may open them meanwhile.
  ClearEditorLinks();
}

void TMain::buildMenus() {
  // A menu item running `command` guarded.
  auto item = [this](QMenu* menu, const char* caption, const char* name, std::function<void()> command) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, command = std::move(command)] { Guarded(command); });
    return a;
  };
  auto call = [this](void (TMain::*handler)()) { return [this, handler] { (this->*handler)(); }; };

  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName("File1");
  item(file, "&Open SMF...", "FileOpenSong", call(&TMain::FileOpenSongClick));
  item(file, "Save SMF ...", "FileSaveSongAs", [this] { FileSaveSongAsClick(); });
  file->addSeparator();
  // Exit closes the window, whose closing is guarded on its own.
  QAction* exit = file->addAction("E&xit");
  exit->setObjectName("FileExit");
  connect(exit, &QAction::triggered, this, [this] { FileExitClick(); });

  QMenu* song = menuBar()->addMenu(tr("&Song"));
  song->setObjectName("Song1");
  item(song, "Hold Song Header", "HoldSongHeader1", call(&TMain::HoldSongHeader1Click));
  item(song, "Cut Events", "CutEvents1", call(&TMain::CutEvents1Click));
  item(song, "Properties", "Properties1", call(&TMain::Button3Click));
  // The transport bar's commands (nothing before it exists).
  auto barCommand = [this, &item](QMenu* menu, const char* caption, const char* name,
                                  void (Tplay_bar::*command)()) {
    item(menu, caption, name, [this, command] {
      if (play_bar_) (play_bar_->*command)();
    });
  };
  QMenu* goTo = song->addMenu("Go To");
  goTo->setObjectName("GoTo1");
  barCommand(goTo, "Start", "Start1", &Tplay_bar::Start1Click);
  barCommand(goTo, "End", "End1", &Tplay_bar::End1Click);
  barCommand(goTo, "Position", "Position1", &Tplay_bar::Position1Click);
  barCommand(song, "Playback Tempo", "PlaybackTempo1", &Tplay_bar::PlaybackTempo1Click);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->setObjectName("View1");
  item(view, "Gm Parts", "GmPart1", call(&TMain::Button1Click));
  item(view, "Effects Editor", "EffectsEditor1", call(&TMain::EffectsEditor1Click));
  item(view, "Vocalizer Editor", "GlobalMixer1", call(&TMain::GlobalMixer1Click));
  item(view, "Channel Mixer", "GlobalMixer2", call(&TMain::GlobalMixer2Click));
  item(view, "Drum Mixer", "ViewTrackSheet", call(&TMain::ViewTrackSheetClick));
  item(view, "&Keyboard", "Keyboard1", call(&TMain::Keyboard1Click));
  arabicScaleItem_ = item(view, "Arabic Scale", "ArabicScale1", call(&TMain::ArabicScale1Click));
  arabicScaleItem_->setVisible(false);
  // The drum remix panel has no command of its own in the menus it came
  // with; without this item it could not be opened.
  item(view, "Drum Remix", "DrumRemix1", [this] { OpenToolWindow(ToolWindow::Remix); });

  QMenu* settings = menuBar()->addMenu(tr("S&ettings"));
  settings->setObjectName("Settings1");
  for (int c = 0; c < kProgramConfigs; ++c) {
    const ProgramConfiguration& config = ProgramConfigurations()[static_cast<std::size_t>(c)];
    QAction* a = item(settings, config.caption, config.menuName, [this, c] { ConfigurationClick(c); });
    a->setCheckable(true);
    a->setChecked(c == 0);
    configItems_[static_cast<std::size_t>(c)] = a;
  }
  settings->addSeparator();
  item(settings, "Midi Setup", "MidiSetup1", call(&TMain::MidiSetup1Click));
  item(settings, "Preferences ...", "Preferences1", call(&TMain::Preferences1Click));
  item(settings, "Reset Devices", "RestDevices1", [] { All_Note_off_by_Control(); });

  QMenu* window = menuBar()->addMenu(tr("&Window"));
  window->setObjectName("Window1");
  item(window, "&Tile Horizontal", "WindowTileHorizontal", call(&TMain::WindowTileHorizontalClick));
  item(window, "Tile &Vertical", "WindowTileVertical", call(&TMain::WindowTileVerticalClick));
  item(window, "&Cascade", "WindowCascade", call(&TMain::WindowCascadeClick));
  item(window, "Close &All", "WindowCloseAll", call(&TMain::WindowCloseAllClick));
  item(window, "&Minimize All", "WindowMinimizeAll", call(&TMain::WindowMinimizeAllClick));

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->setObjectName("Help1");
  auto page = [this](const char* target) { return [this, target] { OpenPage(target); }; };
  item(help, "Index", "Index1", page(kHelpIndexPage));
  item(help, "Table of Contens", "TableofContens1", page(kHelpTocPage));
  help->addSeparator();
  QMenu* web = help->addMenu("Corvane Audio on the Web ...");
  web->setObjectName("OnTheWeb1");
  item(web, "QK\\ORVA Lacquer Bench Home Page", "HomePage1", page(kMakerHomePage));
  item(web, "Support, FAQ and User Manuals", "N8", page(kMakerSupportPage));
  item(web, "Bugs Report Page", "N7", page(kMakerBugsPage));
  help->addSeparator();
  item(help, "&About...", "HelpAbout", call(&TMain::HelpAboutClick));
}

void TMain::buildToolButtons(QWidget* panel) {
  struct ToolButtonRow {
    const char* name;
    const char* text;
    void (TMain::*click)();
  };
  // In panel order.
  static constexpr std::array<ToolButtonRow, kToolButtons> kButtons = {{
      {"Btn1", "Open SMF", &TMain::FileOpenSongClick},
      {"Btn2", "Save SMF", &TMain::Btn2Click},
      {"Btn3", "Midifile Info", &TMain::Button3Click},
      {"Btn4", "Mixer", &TMain::GlobalMixer2Click},
      {"Btn9", "Drum Mixer", &TMain::ViewTrackSheetClick},
      {"Btn5", "GM Parts", &TMain::Button1Click},
      {"Btn6", "Vocalizer", &TMain::Button4Click},
      {"Btn7", "Effect", &TMain::Button2Click},
      {"Btn8", "Keyboard", &TMain::Keyboard1Click},
      {"Btn10", "ArabScale", &TMain::ArabicScale1Click},
  }};
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    const ToolButtonRow& row = kButtons[i];
    auto* button = new controls::TIcColBitBtn(panel);
    button->setName(row.name);
    button->SetMode(controls::mButton);
    button->setText(row.text);
    button->SetTextOn(row.text);
    button->SetTextOff(row.text);
    button->OnClick = [this, click = row.click](platform::Control&) {
      Guarded([this, click] { (this->*click)(); });
    };
    toolButtons_[i] = button;
  }
}

int TMain::CurrentScreenWidth() const {
  return editors::Need<editors::IDesktop>().ScreenWidth();
}

int TMain::ToolBarWidth() const {
  // A window narrower than the screen lays the buttons out over its own width,
  // so that none falls off its right edge.
  const int screenWidth = CurrentScreenWidth();
  return isVisible() && !isMaximized() ? std::min(screenWidth, width()) : screenWidth;
}

void TMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (toolButtons_.back() == nullptr || !services_) return;
  if (const auto layout = ToolButtonLayoutFor(toolButtonConfig_, ToolBarWidth())) PlaceToolButtons(*layout);
}

void TMain::PlaceToolButtons(const ToolButtonLayout& layout) {
  for (std::size_t i = 0; i < toolButtons_.size(); ++i)
    toolButtons_[i]->setBounds(layout.left[i], kToolButtonTop, layout.width, kToolButtonHeight);
  toolButtons_.back()->setVisible(layout.tenthShown);
  arabicScaleItem_->setVisible(layout.tenthShown);
}

void TMain::Guarded(const std::function<void()>& command) {
  shell::Guarded(command);
}

void TMain::ProcessPendingMessages() {
  // User input waits: a click must not start another command half-way.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::string TMain::Title() const {
  return windowTitle().toStdString();
}

void TMain::SetTitle(const std::string& title) {
  setWindowTitle(QString::fromStdString(title));
}

void TMain::DiscardTake() {
  shell::DiscardTake();
}

void TMain::ClearMuteSolo() {
  editors::mute_solo_off();
}

bool TMain::RecDown() const {
  return play_bar_ && play_bar_->State().RecDown();
}

int TMain::SongPosition() const {
  return play_bar_ ? play_bar_->State().SongPosition() : 0;
}

bool TMain::PlayDown() const {
  return play_bar_ && play_bar_->PlayDown();
}

void TMain::ReleaseButtons() {
  if (play_bar_) play_bar_->ReleaseButtons();
}

void TMain::SongLoaded(int lastBar) {
  if (play_bar_) play_bar_->SongLoaded(lastBar);
}

void TMain::ShowPlayerPosition() {
  if (play_bar_) play_bar_->ShowPlayerPosition();
}

// ---- Start-up and shut-down --------------------------------------------------

bool TMain::OutputReady() {
  if (!devices_.PortReady()) return false;
  song_.ReloadWorkingCopy();  // says why when the device cannot be opened
  return !fsMidifileOpen || TrackOutputs1.Active();
}

TMidi_setup& TMain::Midi_setup() {
  if (!midiSetup_) midiSetup_ = new TMidi_setup(devices_, song_, this);
  return *midiSetup_;
}

bool TMain::FormCloseQuery() {
  if (!CloseSong(true)) return false;
  // The live display's meter and update timers stop; every tool window closes.
  if (live_) live_->StopTimers();
  WindowCloseAllClick();
  MidiPlayer1.Stop();
  // Only the file this run wrote: a song by that name stays.
  song_.RemoveWorkingCopy();
  return true;
}

void TMain::FormClose() {
  // Editor.ini written without a message.
  if (preference_) preference_->SavePreferences(false);
}

void TMain::closeEvent(QCloseEvent* event) {
  bool close = true;
  Guarded([&] { close = FormCloseQuery(); });
  if (!close) {
    event->ignore();
    return;
  }
  Guarded([&] { FormClose(); });
  event->accept();
}

void TMain::FileExitClick() {
  close();
}

void TMain::HelpAboutClick() {
  TSplashForm about(this);
  about.exec();
}

void TMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  Guarded([this] { FormShow(); });
}

void TMain::FormShow() {
  // Editor.ini: the stored configuration and device among the rest.
  Carica_Valori_file_ini();
  // Once, when a settings file read at start-up was damaged.
  if (const std::string notice = TakeDamagedSettingsNotice(); !notice.empty())
    platform::MessageBox(notice, {}, platform::MB_OK | platform::MB_ICONWARNING);
  ConfigurationClick(PROGRAM_CONFIG);
  Button1Click();
  if (QMdiSubWindow* mixer = ToolSubWindow(ToolWindow::ChannelMixer)) mixer->show();
  PlacePartEditorByMixer();
}

void TMain::PlacePartEditorByMixer() {
  QMdiSubWindow* mixer = ToolSubWindow(ToolWindow::ChannelMixer);
  QMdiSubWindow* part = ToolSubWindow(ToolWindow::PartEditor);
  if (!mixer || !part) return;
  // Beside the mixer, or under it where the area shows it whole there and
  // not beside; else beside it all the same, reached by scrolling.
  const QSize area = mdi_->viewport()->size();
  const QRect m = mixer->geometry();
  const bool besideFits = m.right() + 1 + part->width() <= area.width();
  const bool belowFits = m.bottom() + 1 + part->height() <= area.height();
  if (!besideFits && belowFits)
    part->move(m.left(), m.bottom() + 1);
  else
    part->move(m.right() + 1, m.top());
}

// ---- Program configuration ------------------------------------------------------

void TMain::ConfigurationClick(int config) {
  if (config < 0 || config >= kProgramConfigs) return;
  PROGRAM_CONFIG = static_cast<Byte>(config);
  Set_Menu_Button_panel();
  ApplyConfigurationNames(config);
  if (fsMidifileOpen) {
    // The open song keeps its name (and its change mark) in the title.
    std::string title = OpenedSongTitle(config, MIDIFILE_PATH_E_NAME);
    if (title.empty()) title = TITOLO_APPLICAZIONE + " - " + NameOnly(MIDIFILE_PATH_E_NAME);
    setWindowTitle(QString::fromStdString(title + (fsMidifileModify ? "*" : "")));
  } else {
    setWindowTitle(QString::fromStdString(TITOLO_APPLICAZIONE + " " + kVersion));
  }
  Disponi_Pulsanti();
  // The part editor's show handler again, so that it follows the change.
  if (PartOn)
    if (editors::TFormPart* f = editors::FormPart()) f->FormShow();
}

void TMain::Set_Menu_Button_panel() {
  auto* settings = qobject_cast<QMenu*>(configItems_.front()->parent());
  for (QAction* a : configItems_) a->setChecked(false);
  if (settings) settings->setDefaultAction(nullptr);
  if (PROGRAM_CONFIG >= kProgramConfigs) return;
  QAction* chosen = configItems_[PROGRAM_CONFIG];
  chosen->setChecked(true);
  if (settings) settings->setDefaultAction(chosen);
  if (editors::TGlobal_mixer* mixer = editors::Global_mixer()) mixer->ShowEqualizerPanel(PROGRAM_CONFIG);
}

void TMain::Disponi_Pulsanti() {
  Disponi_Pulsanti(ToolBarWidth());
}

void TMain::Disponi_Pulsanti(int screenWidth) {
  if (const auto layout = ToolButtonLayoutFor(PROGRAM_CONFIG, screenWidth)) {
    toolButtonConfig_ = PROGRAM_CONFIG;
    PlaceToolButtons(*layout);
  }
}

QAction* TMain::ConfigurationItem(int config) const {
  return configItems_.at(static_cast<std::size_t>(config));
}

controls::TIcColBitBtn* TMain::Btn(int n) const {
  const std::string name = "Btn" + std::to_string(n);
  for (controls::TIcColBitBtn* b : toolButtons_)
    if (b->name() == name) return b;
  return nullptr;
}

// ---- Tool windows ---------------------------------------------------------------

QMdiSubWindow* TMain::ToolSubWindow(ToolWindow id) const {
  return toolWindows_.at(static_cast<std::size_t>(id));
}

QMdiSubWindow* TMain::MakeToolWindow(ToolWindow id) {
  const ToolWindows::WindowMaker& make = tools.Maker(id);
  if (!make) return nullptr;
  bool* flag = ToolWindowFlag(id);
  // The flag stands before the window is made, as the window expects.
  if (flag) *flag = true;
  std::unique_ptr<QWidget> window;
  try {
    window = make();
  } catch (...) {
    if (flag) *flag = false;
    throw;
  }
  if (!window) {
    if (flag) *flag = false;
    return nullptr;
  }
  QWidget* content = window.release();
  QMdiSubWindow* sub = mdi_->addSubWindow(content, editors::kToolWindowFrame);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // A window that frees itself takes its frame with it.
  connect(content, &QObject::destroyed, sub, &QObject::deleteLater);
  if (id == ToolWindow::ChannelMixer) sub->move(0, 0);
  connect(sub, &QMdiSubWindow::windowStateChanged, this,
          [this](Qt::WindowStates before, Qt::WindowStates now) {
            if ((before & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)) BringBackPlayBar();
          });
  toolWindows_[static_cast<std::size_t>(id)] = sub;
  return sub;
}

void TMain::OpenToolWindow(ToolWindow id, int layout) {
  BringBackPlayBar();
  if (QMdiSubWindow* existing = ToolSubWindow(id)) {
    // A minimised window shown as it is would stay an icon: the command
    // brings the window itself back.
    if (existing->isMinimized()) existing->showNormal();
    existing->show();
    mdi_->setActiveSubWindow(existing);
    return;
  }
  QMdiSubWindow* sub = MakeToolWindow(id);
  if (!sub) return;
  // The dial/button look: 3 part editor, 4 effects editor, 5 vocal
  // harmonizer editor.
  if (layout != 0) Aggiorna_LayOut_Finestre(layout);
  sub->show();
  mdi_->setActiveSubWindow(sub);
}

void TMain::RunDialog(ToolWindow id) {
  if (const ToolWindows::DialogRunner& run = tools.Dialog(id)) run(*this);
}

void TMain::Btn2Click() {
  if (fsMidifileOpen && !song_.PlayDown()) FileSaveSongAsClick();
}

void TMain::Button1Click() {
  OpenToolWindow(ToolWindow::PartEditor, 3);
}

void TMain::Button2Click() {
  if (!ToolSubWindow(ToolWindow::Effects)) ProcessPendingMessages();
  OpenToolWindow(ToolWindow::Effects, 4);
}

void TMain::EffectsEditor1Click() {
  OpenToolWindow(ToolWindow::Effects);
}

void TMain::Button4Click() {
  OpenToolWindow(ToolWindow::Vocalizer, 5);
}

void TMain::GlobalMixer1Click() {
  OpenToolWindow(ToolWindow::Vocalizer);
}

void TMain::GlobalMixer2Click() {
  OpenToolWindow(ToolWindow::ChannelMixer);
}

void TMain::ViewTrackSheetClick() {
  OpenToolWindow(ToolWindow::DrumMixer);
}

void TMain::Keyboard1Click() {
  OpenToolWindow(ToolWindow::Keyboard);
}

void TMain::ArabicScale1Click() {
  OpenToolWindow(ToolWindow::ScaleEditor);
}

void TMain::CutEvents1Click() {
  if (!fsMidifileOpen || song_.PlayDown()) return;
  RunDialog(ToolWindow::CutEvents);
}

void TMain::Button3Click() {
  if (fsMidifileOpen) RunDialog(ToolWindow::SongProperties);
}

void TMain::MidiSetup1Click() {
  Midi_setup().exec();
}

void TMain::Preferences1Click() {
  RunDialog(ToolWindow::Preferences);
}

void TMain::TileSubWindows(bool horizontal) {
  std::vector<QMdiSubWindow*> fixed, sizable;
  for (QMdiSubWindow* w : mdi_->subWindowList()) {
    if (!w->isVisible() || w->isMinimized()) continue;
    if (w->isMaximized()) w->showNormal();
    const QWidget* content = w->widget();
    (!content || content->minimumSize() == content->maximumSize() ? fixed : sizable).push_back(w);
  }
  if (fixed.empty() && sizable.empty()) return;
  // From the area's first place: the windows are placed as seen unscrolled.
  for (QScrollBar* bar : {mdi_->horizontalScrollBar(), mdi_->verticalScrollBar()})
    bar->setValue(bar->minimum());
  const QSize area = mdi_->viewport()->size();
  const auto length = [horizontal](QSize s) { return horizontal ? s.width() : s.height(); };
  const auto depth = [horizontal](QSize s) { return horizontal ? s.height() : s.width(); };
  const auto at = [horizontal](int along, int across) {
    return horizontal ? QPoint(along, across) : QPoint(across, along);
  };
  // Horizontal: rows from the top, each filled from the left; a new row
  // begins below the tallest window of the one before when the next window
  // would pass the right edge. Vertical: columns from the left, each filled
  // from the top. A window that cannot change its size keeps it; what does
  // not fit is reached by scrolling.
  int along = 0, across = 0, band = 0;  // place in the band, the band's start and depth
  for (QMdiSubWindow* w : fixed) {
    if (along > 0 && along + length(w->size()) > length(area)) {
      across += band;
      along = 0;
      band = 0;
    }
    w->move(at(along, across));
    band = std::max(band, depth(w->size()));
    along += length(w->size());
  }
  across += band;
  // Windows that can change their size: a band each, across the whole area,
  // sharing what the others leave.
  if (sizable.empty()) return;
  const int share = std::max(0, depth(area) - across) / static_cast<int>(sizable.size());
  for (QMdiSubWindow* w : sizable) {
    const QSize wanted = horizontal ? QSize(area.width(), share) : QSize(share, area.height());
    w->setGeometry(QRect(at(0, across), wanted.expandedTo(w->minimumSize()).boundedTo(w->maximumSize())));
    across += depth(w->size());
  }
}

void TMain::WindowTileHorizontalClick() {
  TileSubWindows(true);
}

void TMain::WindowTileVerticalClick() {
  TileSubWindows(false);
}

void TMain::WindowCascadeClick() {
  mdi_->cascadeSubWindows();
}

void TMain::WindowCloseAllClick() {
  for (const ToolWindow id : kCloseAllOrder)
    if (QMdiSubWindow* w = ToolSubWindow(id)) w->close();
}

void TMain::WindowMinimizeAllClick() {
  for (const ToolWindow id : kMinimizeAllOrder)
    if (QMdiSubWindow* w = ToolSubWindow(id)) w->showMinimized();
  // The bar is a tool window of this one: a window manager asked to iconify
  // it iconifies this window with it, which then has no button anywhere to
  // come back by. The bar is put away instead and this window stays.
  if (play_bar_ && play_bar_->isVisible()) {
    play_bar_->hide();
    playBarPutAway_ = true;
  }
}

void TMain::BringBackPlayBar() {
  if (!std::exchange(playBarPutAway_, false) || !play_bar_) return;
  play_bar_->show();
}

// ---- Help -----------------------------------------------------------------------

void TMain::OpenPage(const std::string& pageOrAddress) {
  OpenWebPage(pageOrAddress);
}

// ---- MainServices

void Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::bad_alloc&) {
    platform::MessageBox("There is not enough memory to finish this command.");
  } catch (const std::exception& e) {
    platform::MessageBox(e.what());
  }
}

MainServices::MainServices(TMain& main) : main_(main) {}

void MainServices::OpenHelp(const std::string& page) {
  main_.OpenPage(page);
}

int MainServices::ExecModal(QDialog& dialog) {
  return editors::desktop::RunModal(dialog);
}

int MainServices::ScreenWidth() const {
  return editors::desktop::ScreenWidth();
}

std::optional<engine::TColor> MainServices::ChooseColour(QWidget* parent, engine::TColor initial) {
  return editors::desktop::PickColour(parent, initial);
}

void MainServices::Pause(int ms) {
  editors::desktop::Pause(ms);
}

void MainServices::ShowPartEditor() {
  main_.Button1Click();
}

void MainServices::OpenDrumMixer() {
  main_.ViewTrackSheetClick();
}

void MainServices::OpenKeyboard() {
  main_.Keyboard1Click();
}

void MainServices::ShowVocalizer() {
  main_.Button4Click();
}

void MainServices::SetPatchForPosition() {
  main_.TrackOutputs1.SetPatchForPosition();
}

void MainServices::ApplyDisplayColours() {
  Aggiorna_ColoriDisplay();
}

void MainServices::MidiOpen(int index) {
  main_.MidiOpen(index);
}

bool MainServices::OutputReady() {
  return main_.OutputReady();
}

void MainServices::OutputLost() {
  main_.OutputLost();
}

void MainServices::ClearOverdubCounts() {
  shell::ClearOverdubCounts();
}

bool MainServices::TakeRecorded() {
  return shell::TakeRecorded();
}

void MainServices::OpenTakeWindow() {
  shell::OpenTakeWindow(main_.mdiArea());
}

void MainServices::FreeRecordedList() {
  shell::FreeRecordedList();
}

bool MainServices::SongOpen() const {
  return engine::fsMidifileOpen;
}

bool MainServices::PlayDown() const {
  const Tplay_bar* bar = main_.play_bar();
  return bar && bar->PlayDown();
}

void MainServices::StopPlayback() {
  if (PlayDown()) main_.play_bar()->StopBtnClick();
}

bool MainServices::CloseSong(bool ask) {
  return main_.CloseSong(ask);
}

bool MainServices::MergeWorkingCopy(const std::function<void()>& merge) {
  return main_.Merge_DataToFile(main_.WorkingCopy(), merge);
}

void MainServices::MarkSongModified() {
  main_.MarkSongModified();
}

void MainServices::NamePart(int part) {
  engine::Parte[part].Nome_Voice = editors::Get_nome_parte(part);
}

void MainServices::ShowPart(int part) {
  if (TLiveDisplay* live = main_.LiveDisplay()) live->Aggiorna_visualizzazione_GlobalMixer_FormPart(part);
}

void MainServices::MixerOpening(const std::string& fileName) {
  editors::Spegni_label_display();
  if (editors::TGlobal_mixer* m = editors::Global_mixer())
    m->ChannelProgram().setText(QString::fromStdString("Opening..: " + fileName));
}

void MainServices::MixerSongRead() {
  // The parts the song does not use are shown absent, whatever showed before.
  editors::Spegni_label_display();
  editors::Aggiorna_label_display();
  editors::Cancella_tutte_le_colonne();
}

void MainServices::DefaultFolderChanged() {
  if (TPreference* preference = main_.Preference())
    preference->DefFolder().setChecked(engine::USE_DEFAULT_FOLDER_FOR_SAVE);
}

void MainServices::RedrawPartCurves() {
  if (editors::TFormPart* f = editors::FormPart()) f->RedrawCurves();
}

void MainServices::AddHistoryFile(const std::filesystem::path& file) {
  main_.FileHistory().AddHistoryFile(file);
}

void MainServices::SongChanged(bool newSong) {
  if (TLiveDisplay* live = main_.LiveDisplay()) live->ForgetSong(newSong);
}

}  // namespace shell
