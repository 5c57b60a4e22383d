#include "shell/Main.h"

#include <unistd.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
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
#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "engine/MidiFileOut.h"
#include "engine/ParamMap.h"
#include "engine/Remaster.h"
#include "engine/Take.h"
#include "platform/MessageBox.h"
#include "platform/MidiOut.h"
#include "platform/SafeFile.h"
#include "shell/Backdrop.h"
#include "shell/CutEvents.h"
#include "shell/FileHistory.h"
#include "shell/LiveDisplay.h"
#include "shell/MidiSetup.h"
#include "shell/Preferences.h"
#include "shell/ReadNotice.h"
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

// The file name of a path, for titles and questions.
std::string NameOnly(const fs::path& file) {
  return file.filename().string();
}

// Writes the current container as `file` with the song's division and time
// signature; reports a failure with the writer's message. The working copy is
// a scratch file: it is not waited for on the disk.
bool WriteCurrentContainer(const fs::path& file,
                           TMIDI_Out_File::Durability durability = TMIDI_Out_File::Durability::Kept) {
  try {
    TMIDI_Out_File(file, durability)
        .save(*MIDI_Container, Midi_Res, MIDI_MT_HEADER_LE.tim_num, MIDI_MT_HEADER_LE.tim_den);
    return true;
  } catch (const MidiFileWriteError& e) {
    platform::MessageBox(e.what());
    return false;
  }
}

// The title an open gives the main window in configurations 0 to 2; empty in
// the others, which keep theirs.
std::string OpenedSongTitle(int config, const fs::path& file) {
  switch (config) {
    case 0:
      return "QK Lacquer Bench - " + NameOnly(file);
    case 1:
      return "Turkish Lacquer Bench - " + NameOnly(file);
    case 2:
      return "ORVA Lacquer Bench - " + NameOnly(file);
    default:
      return {};
  }
}

// Releases the song the reader holds; the tempo changes it collected go too.
void ReleaseReaderSong() {
  Master_track.clear();
  CloseMidifile();
}

}  // namespace

bool Esiste_file(const fs::path& path, const fs::path& nome) {
  // Whether the file is there, readable or not: one the user may write but
  // not read is still replaced by a save.
  const fs::path file = path.empty() ? nome : path / nome;
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  return fs::exists(status) && !fs::is_directory(status);
}

bool EsisteDir(const fs::path& Path) {
  if (Path.empty()) return false;
  std::error_code ec;
  return fs::is_directory(Path, ec) && ::access(Path.c_str(), X_OK) == 0;
}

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

  OpenDialog1.kind = platform::FileDialogRequest::Kind::Open;
  OpenDialog1.title = "Open Standard Midifile";
  OpenDialog1.filter = "Standard Midi File (*.mid)|*.mid|All Files (*.*)|*.*";
  SaveDialog1.kind = platform::FileDialogRequest::Kind::Save;
  SaveDialog1.title = "Save SMF";
  SaveDialog1.defaultExt = "mid";
  SaveDialog1.filter = "Midi File|*.mid|All Files|*.*";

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
  // The end-of-song stop notification touches windows: it runs on the
  // user-interface thread (dropped once the window is gone).
  MidiPlayer1.SetUiPoster([this](std::function<void()> job) {
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
  });
  // Takes are stamped with the player's own position.
  SetSongTickSource([this] { return static_cast<Tick>(MidiPlayer1.Position()); });
  editors::LiveSender().SetLinks({&MidiOutputPort1, this, &TakeRecorder(), nullptr});
  LinkEditors();
}

void TMain::buildFileHistory() {
  history_ = new TMenuFileHistory(this);
  history_->SetMenuForList(findChild<QMenu*>("File1"));
  history_->SetHistoryListFile(ProgDir / "FileHistory.ini");
  history_->OnHistoryFileSelected = [this](TMenuFileHistory&, const fs::path& file) {
    Guarded([&] {
      if (!(transport_ && transport_->PlayDown())) Apri_Midifile(file);
    });
  };
  history_->FillMenuHistory();
  links.AddHistoryFile = [this](const fs::path& file) { history_->AddHistoryFile(file); };
}

namespace {

// The transport bar as the song workflow and the live sender see it.
class PlayBarAdapter : public ITransportBar {
 public:
  explicit PlayBarAdapter(Tplay_bar& bar) : bar_(bar) {}
  bool RecDown() const override { return bar_.State().RecDown(); }
  int SongPosition() const override { return bar_.State().SongPosition(); }
  bool PlayDown() const override { return bar_.PlayDown(); }
  void ReleaseButtons() override { bar_.ReleaseButtons(); }
  void SongLoaded(int lastBar) override { bar_.SongLoaded(lastBar); }

 private:
  Tplay_bar& bar_;
};

}  // namespace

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
  tools.AddDialog(ToolWindow::CutEvents, [this](QWidget&) { Cut_Events1Click(*this); });
  tools.AddDialog(ToolWindow::Preferences, [this](QWidget&) {
    if (preference_) preference_->exec();
  });
  tools.AddDialog(ToolWindow::SongProperties,
                  [this](QWidget& owner) { ShowSongProperties(&owner, MidiData1); });
}

void TMain::LinkEditors() {
  // The editors' Help buttons reach the program's launcher through here.
  const auto help = [this](const std::string& page) { OpenPage(page); };
  editors::EffectHooks().OpenHelp = help;
  editors::VocalizerHooks().OpenHelp = help;
  editors::ScaleEditorHooks().OpenHelp = help;
  editors::VoiceBrowserHooks().openHelp = help;
  editors::VoiceBrowserHooks().setPatchForPosition = [this] { TrackOutputs1.SetPatchForPosition(); };
  editors::VoiceBrowserHooks().visualizzaDialDrum = &editors::VisualizzaDialDrum;

  // The editors open one another through this window's openers.
  editors::MixerHooks().showPartEditor = [this] { Button1Click(); };
  editors::MixerHooks().applyDisplayColours = &Aggiorna_ColoriDisplay;
  editors::PartEditorLinks& part = editors::PartEditorHooks();
  part.openDrumMixer = [this] { ViewTrackSheetClick(); };
  part.openKeyboard = [this] { Keyboard1Click(); };
  part.showVocalizer = [this] { Button4Click(); };
  part.closeDrumMixer = &editors::CloseDrumMixer;
  part.showVoiceBrowser = [] {
    if (editors::TVoice_form* f = editors::Voice_form()) f->exec();
  };
  part.drumSetInstruments = &editors::Carica_lista_strumenti_pecussivi;
  // The drum-note editor joins the part editor's drum panel and the keyboard.
  editors::InstallDrumNoteEditor();

  // The live display refreshes the open editors (each call is a no-op while
  // its window is closed).
  transportLinks_.partEditor = {&editors::PartEditorDinMeter, &editors::SetPartEditorDinMeter,
                                &editors::PartEditorControllerChoice, &editors::RefreshPartEditor};
  transportLinks_.tools.RefreshEffects = &editors::Aggiorna_parametri_visualizzazione_effetti;
  transportLinks_.tools.RefreshVocalizer = &editors::Aggiorna_parametri_visualizzazione_vocalizer;
  transportLinks_.tools.RefreshScale = &editors::Aggiorna_parametri_visualizzazione_arabic;
  transportLinks_.tools.RefreshDrumMixer = &editors::Aggiorna_parametri_visualizzazione_DrumMixer;
  transportLinks_.keyboard.PressNote = &editors::KeyboardPressNote;
  transportLinks_.keyboard.ReleaseNote = &editors::KeyboardReleaseNote;
  // Rec on the transport bar records a take through TakeRecorder().
  LinkTakeWindow();
  FillTakeHooks(transportLinks_.take, takeLinks_);

  links.RedrawPartCurves = [] {
    if (editors::TFormPart* f = editors::FormPart()) f->RedrawCurves();
  };
  links.PartEditorFormShow = [] {
    if (editors::TFormPart* f = editors::FormPart()) f->FormShow();
  };
  links.Aggiorna_LayOut_Finestre = &Aggiorna_LayOut_Finestre;

  // The preferences reach the device choice and the editors' looks.
  PreferenceLinks& prefs = PreferenceHooks();
  // A stored device number outside the list keeps the current device.
  prefs.MidiOpen = [this](int index) { MidiOpen(index); };
  prefs.PartEditorWindow = []() -> QWidget* { return editors::FormPart(); };
  prefs.EffectsWindow = []() -> QWidget* { return editors::Finestra_Effect(); };
  prefs.VocalizerWindow = []() -> QWidget* { return editors::FormVocalizer(); };
  prefs.DrumMixerWindow = []() -> QWidget* { return editors::DrumMixer(); };
  prefs.PartEditorDisplayColours = [] {
    if (editors::TFormPart* f = editors::FormPart()) f->SetDisplayColours();
  };
}

void TMain::LinkTakeWindow() {
  takeLinks_.area = mdi_;
  takeLinks_.StopPlayback = [this] {
    if (play_bar_ && play_bar_->PlayDown()) play_bar_->StopBtnClick();
  };
  takeLinks_.MergeTake = [this] { return Merge_DataToFile(WorkingCopy(), engine::MergeMidifile); };
  takeLinks_.MarkSongModified = [this] { MarkSongModified(); };
  takeLinks_.OpenHelp = [this](const std::string& page) { OpenPage(page); };
}

void TMain::ClearEditorLinks() {
  editors::EffectHooks().OpenHelp = nullptr;
  editors::VocalizerHooks().OpenHelp = nullptr;
  editors::ScaleEditorHooks().OpenHelp = nullptr;
  editors::MixerHooks().showPartEditor = nullptr;
  editors::MixerHooks().applyDisplayColours = nullptr;
  editors::PartEditorLinks& part = editors::PartEditorHooks();
  part.openDrumMixer = nullptr;
  part.openKeyboard = nullptr;
  part.showVocalizer = nullptr;
  part.closeDrumMixer = nullptr;
  part.showVoiceBrowser = nullptr;
  part.drumSetInstruments = nullptr;
  editors::VoiceBrowserHooks().openHelp = nullptr;
  editors::VoiceBrowserHooks().setPatchForPosition = nullptr;
  editors::VoiceBrowserHooks().visualizzaDialDrum = nullptr;
  PreferenceLinks& prefs = PreferenceHooks();
  prefs.MidiOpen = nullptr;
  prefs.PartEditorWindow = nullptr;
  prefs.EffectsWindow = nullptr;
  prefs.VocalizerWindow = nullptr;
  prefs.DrumMixerWindow = nullptr;
  prefs.PartEditorDisplayColours = nullptr;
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
  links.MixerOpening = [](const std::string& fileName) {
    editors::Spegni_label_display();
    if (editors::TGlobal_mixer* m = editors::Global_mixer())
      m->ChannelProgram().setText(QString::fromStdString("Opening..: " + fileName));
  };
  links.MixerSongRead = [] {
    editors::Aggiorna_label_display();
    editors::Cancella_tutte_le_colonne();
  };
  transportLinks_.mixer.Disegna_Barra_dinamica = [](int part, int velocity) {
    editors::Disegna_Barra_dinamica(part, velocity);
  };
  transportLinks_.mixer.Disegna_Barre = [](int part, int value) {
    editors::Disegna_Barre(value, part, false);
  };
  transportLinks_.mixer.Aggiorna_parte = [](int part) { editors::Aggiorna_parte(part, false); };

  // The transport bar floats over the main window; the live display plays and
  // shows the song through it.
  transportLinks_.player = &MidiPlayer1;
  transportLinks_.trackOutputs = &TrackOutputs1;
  transportLinks_.port = &MidiOutputPort1;
  transportLinks_.OutputReady = [this] { return OutputReady(); };
  transportLinks_.OutputLost = [this] { OutputLost(); };
  play_bar_ = new Tplay_bar(transportLinks_, this);
  // Where the user leaves the bar, it stands at the next start.
  play_bar_->KeepPlaceIn(ProgDir / kPlacementFile);
  live_ = std::make_unique<TLiveDisplay>(transportLinks_, *play_bar_);
  transportAdapter_ = std::make_unique<PlayBarAdapter>(*play_bar_);
  SetTransportBar(transportAdapter_.get());
  editors::LiveSender().SetLinks({&MidiOutputPort1, this, &TakeRecorder(), play_bar_});
  links.Aggiorna_visualizzazione_GlobalMixer_FormPart = [this](int part) {
    live_->Aggiorna_visualizzazione_GlobalMixer_FormPart(part);
  };
  links.StopTimers = [this] { live_->StopTimers(); };
  links.CloseAllToolWindows = [this] { WindowCloseAllClick(); };
  play_bar_->hide();

  // The preferences: Editor.ini read at the first showing, written without a
  // message at closing.
  preference_ = new TPreference(this);
  links.Carica_Valori_file_ini = &Carica_Valori_file_ini;
  links.SavePreferences = [this] {
    if (preference_) preference_->SavePreferences(false);
  };
  links.DefaultFolderChanged = [this] {
    if (preference_) preference_->DefFolder().setChecked(USE_DEFAULT_FOLDER_FOR_SAVE);
  };

  // The voice browser, kept until shut-down: it names the parts of every song
  // opened.
  new editors::TVoice_form(this);
  links.Get_nome_parte = &editors::Get_nome_parte;

  // The editors send at opening: they join once the live sender is linked.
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
  // The live display and the transport bar use the links and the player
  // components held here: they go first.
  live_.reset();
  delete play_bar_.data();
  TrackOutputs1.SetActive(false);
  MidiOutputPort1.SetActive(false);
  if (editors::LiveSender().Links().port == &MidiOutputPort1) editors::LiveSender().SetLinks({});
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
  struct Spec {
    const char* name;
    const char* text;
    void (TMain::*click)();
  };
  // In panel order.
  static constexpr std::array<Spec, kToolButtons> kButtons = {{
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
    const Spec& spec = kButtons[i];
    auto* button = new controls::TIcColBitBtn(panel);
    button->setName(spec.name);
    button->SetMode(controls::mButton);
    button->setText(spec.text);
    button->SetTextOn(spec.text);
    button->SetTextOff(spec.text);
    button->OnClick = [this, click = spec.click](platform::Control&) {
      Guarded([this, click] { (this->*click)(); });
    };
    toolButtons_[i] = button;
  }
  // The layout of the first configuration until one is applied.
  if (const auto layout = ToolButtonLayoutFor(0, ToolBarWidth())) PlaceToolButtons(*layout);
}

int TMain::CurrentScreenWidth() const {
  if (ScreenWidth) return ScreenWidth();
  const QScreen* s = screen();
  return s ? s->geometry().width() : 1024;
}

int TMain::ToolBarWidth() const {
  // A window narrower than the screen lays the buttons out over its own width,
  // so that none falls off its right edge.
  const int screenWidth = CurrentScreenWidth();
  return isVisible() && !isMaximized() ? std::min(screenWidth, width()) : screenWidth;
}

void TMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (toolButtons_.back() == nullptr) return;
  if (const auto layout = ToolButtonLayoutFor(toolButtonConfig_, ToolBarWidth())) PlaceToolButtons(*layout);
}

void TMain::PlaceToolButtons(const ToolButtonLayout& layout) {
  for (std::size_t i = 0; i < toolButtons_.size(); ++i)
    toolButtons_[i]->setBounds(layout.left[i], kToolButtonTop, layout.width, kToolButtonHeight);
  toolButtons_.back()->setVisible(layout.tenthShown);
  arabicScaleItem_->setVisible(layout.tenthShown);
}

void TMain::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::bad_alloc&) {
    platform::MessageBox("There is not enough memory to finish this command.");
  } catch (const std::exception& e) {
    platform::MessageBox(e.what());
  }
}

void TMain::ProcessPendingMessages() {
  // User input waits: a click must not start another command half-way.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TMain::RecDown() const {
  return transport_ && transport_->RecDown();
}

int TMain::SongPosition() const {
  return transport_ ? transport_->SongPosition() : 0;
}

fs::path TMain::WorkingCopy() const {
  return ProgDir / kWorkingCopyName;
}

// ---- Song workflow -----------------------------------------------------------

bool TMain::CloseSong(bool ask) {
  if (ask && fsMidifileOpen && fsMidifileModify) {
    const int answer = platform::MessageBox("Save changes to " + NameOnly(MIDIFILE_PATH_E_NAME), {},
                                            platform::MB_YESNOCANCEL | platform::MB_ICONINFORMATION);
    if (answer == platform::IDCANCEL) return false;
    // A save that was asked for and not done (cancelled in its dialog, or
    // failed) keeps the song: closing it now would lose the changes.
    if (answer == platform::IDYES && FileSaveSongAsClick() != SaveResult::Saved) return false;
  }
  // A take belongs to the song it was recorded on.
  DiscardTake();
  EmptyPlayer();
  return true;
}

void TMain::EmptyPlayer() {
  MidiPlayer1.SetPlay(false);
  MidiPlayer1.SetPosition(0);
  TrackOutputs1.AllNotesOff();
  TrackOutputs1.SetActive(false);
  MidiPlayer1.Reset();
  MidiData1.SetActive(false);
  ProcessPendingMessages();
  if (transport_) transport_->ReleaseButtons();
}

void TMain::FileOpenSongClick() {
  if (transport_ && transport_->PlayDown()) return;
  const auto chosen = platform::FileDialog(OpenDialog1);
  OpenDialog1Close();
  if (chosen) Apri_Midifile(*chosen);
}

void TMain::OpenDialog1Close() {
  if (PartOn && links.RedrawPartCurves) links.RedrawPartCurves();
}

class TMain::OpenRollback {
 public:
  // Takes what the open changes; the current container is set aside for a
  // new one.
  explicit OpenRollback(TMain& main);
  // Puts it all back and reloads the player with the working copy.
  void Restore();

 private:
  TMain& main_;
  TGlobalVar gv_;
  TMIDI_MT_HEADER_LE header_;
  std::vector<TMTRK_ELEMENT> tempoChanges_;
  bool timeSignature_;
  QString title_;
  std::string dialogName_;
  std::unique_ptr<TMIDI_Container> container_;
};

bool TMain::Apri_Midifile(const fs::path& FileName) {
  deviceFailureShown_ = false;
  ProcessPendingMessages();
  // A song that cannot be read leaves the current one open as it was, and
  // the user is told why.
  bool readable = false;
  try {
    readable = TellReadReport(CheckMidifile(FileName));
  } catch (const std::exception& e) {
    platform::MessageBox(OpenFailure(FileName, e));
  }
  if (!readable || !CloseSong(true)) return false;

  // From here the open completes, or everything it changed is put back: the
  // song open before keeps its name, title, flags, set-up, working copy and
  // player song.
  std::optional<OpenRollback> rollback;
  std::string failure;
  bool opened = false;
  try {
    rollback.emplace(*this);
    opened = ReadSong(FileName);  // false: the reason has been given
  } catch (const std::exception& e) {
    failure = OpenFailure(FileName, e);
  } catch (...) {
    failure = OpenFailure(FileName, std::runtime_error({}));
  }
  if (opened) return true;
  if (rollback) rollback->Restore();
  if (!failure.empty()) platform::MessageBox(failure);
  return false;
}

std::string TMain::OpenFailure(const fs::path& FileName, const std::exception& e) {
  const std::string stays = fsMidifileOpen ? " The song that was open stays open." : "";
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr ||
      dynamic_cast<const std::length_error*>(&e) != nullptr)
    return "There is not enough memory to open " + NameOnly(FileName) + "." + stays;
  return NameOnly(FileName) + " could not be opened: the program met a fault while reading it." + stays;
}

TMain::OpenRollback::OpenRollback(TMain& main)
    : main_(main),
      gv_(GV),
      header_(MIDI_MT_HEADER_LE),
      tempoChanges_(Master_track),
      timeSignature_(fsTempoMetaPresente),
      title_(main.windowTitle()),
      dialogName_(main.OpenDialog1.fileName),
      container_(std::exchange(MIDI_Container, std::make_unique<TMIDI_Container>())) {}

void TMain::OpenRollback::Restore() {
  CloseMidifile();
  GV = std::move(gv_);
  MIDI_MT_HEADER_LE = header_;
  Master_track = std::move(tempoChanges_);
  fsTempoMetaPresente = timeSignature_;
  MIDI_Container = std::move(container_);
  main_.setWindowTitle(title_);
  main_.OpenDialog1.fileName = std::move(dialogName_);
  // The windows show the song again, and the player holds its working copy
  // (left as it was: it is replaced only by a complete open).
  try {
    for (int n = 1; n <= kParts; ++n)
      if (Present_Channel[n] && main_.links.Aggiorna_visualizzazione_GlobalMixer_FormPart)
        main_.links.Aggiorna_visualizzazione_GlobalMixer_FormPart(n);
    if (GlobalMixerOn && main_.links.MixerSongRead) main_.links.MixerSongRead();
    if (fsMidifileOpen) main_.LoadWorkingCopy();
  } catch (const std::exception&) {
    // The state is back; a window that cannot be refreshed shows it later.
  }
}

bool TMain::ReadSong(const fs::path& FileName) {
  n_record = 0;
  Inizializza_Valori_Parti(kMarkAbsent);
  // Nothing read from one song carries into the next.
  if (!TellReadReport(OpenMidifile(FileName, true))) return false;  // gone since the check

  if (GlobalMixerOn && links.MixerOpening) {
    links.MixerOpening(NameOnly(FileName));
    ProcessPendingMessages();
  }

  NewMidiContainer();
  Keep_event = true;
  editors::mute_solo_off();
  TellReadReport(ClearMidifile());  // what of the file was left out
  Controllo_Parametri_mancanti();

  for (int n = 1; n <= kParts; ++n) {
    // A part the song does not use has its defaults now: the windows show
    // them too, not what the previous song left there (nothing is sent).
    if (!Present_Channel[n]) {
      if (links.Aggiorna_visualizzazione_GlobalMixer_FormPart)
        links.Aggiorna_visualizzazione_GlobalMixer_FormPart(n);
      continue;
    }
    if (links.Get_nome_parte) Parte[n].Nome_Voice = links.Get_nome_parte(n);
    if (links.Aggiorna_visualizzazione_GlobalMixer_FormPart)
      links.Aggiorna_visualizzazione_GlobalMixer_FormPart(n);
    if (Parte[n].DrumPart && !Parte[n].LiveDrum) editors::OUT_DATA_MIDI_SYS(engine::BuildPartMode(n, true));
    // The sender sends from the held header while the song stands at its
    // first bar: bring it up to the values just read.
    Salva_header();
    editors::Invia_DatiMIDI_Parte(n);
    // The sender has reported a device it could not open: loading the
    // player on the same device need not report it again.
    deviceFailureShown_ = !MidiOutputPort1.Active();
  }
  Salva_header();

  for (int n = 1; n <= kParts; ++n) Display_Dinamic_Bar[n] = Present_Channel[n] ? 2 : 0;
  if (GlobalMixerOn && links.MixerSongRead) links.MixerSongRead();

  // A song without a time signature needs none added here: the writer puts
  // 4/4 into the working copy's tempo track. The working copy is replaced
  // whole or not at all: up to here the song open before keeps its own.
  const bool written = WriteWorkingCopy();
  ReleaseReaderSong();
  if (!written) return false;

  // The open is complete from here: the new song is the open one.
  OpenDialog1.fileName = FileName.string();
  MIDIFILE_PATH_E_NAME = FileName;
  LoadWorkingCopy();

  // Configurations 3 and 4 keep their title.
  if (const std::string title = OpenedSongTitle(PROGRAM_CONFIG, FileName); !title.empty())
    setWindowTitle(QString::fromStdString(title));
  fsMidifileOpen = true;
  fsMidifileModify = false;
  if (links.AddHistoryFile) links.AddHistoryFile(FileName);
  return true;
}

bool TMain::WriteWorkingCopy() {
  try {
    TMIDI_Out_File(WorkingCopy(), TMIDI_Out_File::Durability::Scratch)
        .save(*MIDI_Container, Midi_Res, MIDI_MT_HEADER_LE.tim_num, MIDI_MT_HEADER_LE.tim_den);
    return true;
  } catch (const MidiFileWriteError& e) {
    platform::MessageBox(std::string(e.what()) +
                         " It is the program's working copy: remove or rename it, or make its folder "
                         "writable, then open the song again.");
    return false;
  }
}

bool TMain::OpenSong(const fs::path& FileName) {
  ScopedFlag bankFromModel(FApri_senza_patch, true);
  try {
    MidiData1.SetFileName(FileName);
    MidiData1.SetActive(true);
    TrackOutputs1.SetActive(true);
    MidiPlayer1.Reset();
    return true;
  } catch (const midi::EMidiOutputPort& e) {
    MidiPlayer1.Reset();
    if (!std::exchange(deviceFailureShown_, false)) platform::MessageBox(e.what());
    return false;
  } catch (const std::exception& e) {
    MidiPlayer1.Reset();
    platform::MessageBox(e.what());
    return false;
  }
}

void TMain::LoadWorkingCopy() {
  ScopedFlag silent(FPlay_first, true);
  OpenSong(WorkingCopy());
  MidiPlayer1.SetEndPosition();
  const int lastBar = static_cast<int>(MidiPlayer1.Snapshot().bar);
  MidiPlayer1.SetPosition(0);
  if (transport_) transport_->SongLoaded(lastBar);
  deviceFailureShown_ = false;
}

bool TMain::Merge_DataToFile(const fs::path& FileName, const std::function<void()>& MergeMidifile) {
  if (!MergeMidifile) return false;  // nothing would fill the new container
  const bool wasOpen = fsMidifileOpen;
  if (!TellReadReport(OpenMidifile(FileName, false))) {
    fsMidifileOpen = wasOpen;
    return false;
  }
  NewMidiContainer();
  MergeMidifile();
  const bool written = WriteCurrentContainer(FileName, TMIDI_Out_File::Durability::Scratch);
  ReleaseReaderSong();
  fsMidifileOpen = wasOpen;
  if (!written) return false;
  // The take just merged is the take window's to empty.
  EmptyPlayer();
  LoadWorkingCopy();
  return true;
}

void TMain::HoldSongHeader1Click() {
  if (!fsMidifileOpen) return;
  Salva_header();
  platform::MessageBox("Header Saved.");
  MarkSongModified();
}

void TMain::MarkSongModified() {
  fsMidifileModify = true;
  // One mark says the song has changes, however many made them.
  if (!windowTitle().endsWith('*')) setWindowTitle(windowTitle() + "*");
}

fs::path TMain::InitialSaveFolder() {
  const fs::path songFolder = MIDIFILE_PATH_E_NAME.parent_path();
  if (!USE_DEFAULT_FOLDER_FOR_SAVE) return songFolder;
  if (EsisteDir(MIDIFILE_SAVE_PATH)) return MIDIFILE_SAVE_PATH;
  std::error_code ec;
  if (!MIDIFILE_SAVE_PATH.empty()) fs::create_directories(MIDIFILE_SAVE_PATH, ec);
  if (EsisteDir(MIDIFILE_SAVE_PATH)) return MIDIFILE_SAVE_PATH;
  platform::MessageBox("Error : Folder " + MIDIFILE_SAVE_PATH.string() + " not Exist.");
  USE_DEFAULT_FOLDER_FOR_SAVE = false;
  if (links.DefaultFolderChanged) links.DefaultFolderChanged();
  return songFolder;
}

TMain::SaveResult TMain::FileSaveSongAsClick() {
  // Only an open song has a working copy that belongs to it.
  if (!fsMidifileOpen) return SaveResult::Cancelled;
  struct RedrawCurves {
    TMain& main;
    ~RedrawCurves() {
      if (PartOn && main.links.RedrawPartCurves) main.links.RedrawPartCurves();
    }
  } redraw{*this};

  SaveDialog1.fileName = NameOnly(MIDIFILE_PATH_E_NAME);
  SaveDialog1.initialDir = InitialSaveFolder();

  fs::path target;
  for (;;) {
    const auto chosen = platform::FileDialog(SaveDialog1);
    if (!chosen) return SaveResult::Cancelled;
    if (!Esiste_file(chosen->parent_path(), chosen->filename())) {
      target = *chosen;
      break;
    }
    const int answer = platform::MessageBox("Midifile " + chosen->string() + " exist. Rewrite this File?", {},
                                            platform::MB_YESNOCANCEL | platform::MB_ICONINFORMATION);
    if (answer == platform::IDYES) {
      target = *chosen;
      break;
    }
    if (answer == platform::IDCANCEL) return SaveResult::Cancelled;
    // No: the dialog again, with the same choice.
    SaveDialog1.initialDir = chosen->parent_path();
    SaveDialog1.fileName = NameOnly(*chosen);
  }

  // The reader's song is the working copy only for the save: the open song
  // stays open whatever happens.
  if (!TellReadReport(OpenMidifile(WorkingCopy(), false))) {
    fsMidifileOpen = true;
    return SaveResult::Failed;
  }
  NewMidiContainer();
  save_midifile_con_header_statico();
  const bool written = WriteCurrentContainer(target);
  ReleaseReaderSong();
  fsMidifileOpen = true;
  if (!written) return SaveResult::Failed;

  MIDIFILE_PATH_E_NAME = target;
  fsMidifileModify = false;
  setWindowTitle(QString::fromStdString(TITOLO_APPLICAZIONE + " - " + NameOnly(target)));
  return SaveResult::Saved;
}

// ---- Start-up and shut-down --------------------------------------------------

bool TMain::ListDevices() {
  cmbInput_.clear();
  const unsigned count = platform::midiOutGetNumDevs();
  for (unsigned d = 0; d < count; ++d) {
    platform::MIDIOUTCAPS caps;
    if (platform::midiOutGetDevCaps(d, caps) != platform::MMSYSERR_NOERROR) {
      platform::MessageBox("Error. Midi Device not found.");
      return false;
    }
    cmbInput_.push_back(caps.szPname);
  }
  return true;
}

void TMain::FormCreate_Procedure() {
  cmbInputIndex_ = -1;
  if (!ListDevices()) {
    if (midiSetup_) midiSetup_->FillDevices();
    return;
  }
  if (!cmbInput_.empty()) {
    cmbInputIndex_ = 0;
    MidiOpen(-1);
  }
  if (midiSetup_) midiSetup_->FillDevices();
}

void TMain::RefreshDevices() {
  if (cmbInput_.empty()) {
    FormCreate_Procedure();
    return;
  }
  const std::vector<std::string> before = cmbInput_;
  const bool complete = ListDevices();
  // A number of the list before: the same device's number now; a device no
  // longer listed (or a number the list did not hold) keeps its number.
  auto renumber = [&](int number) {
    if (number < 0 || number >= static_cast<int>(before.size())) return number;
    const auto found =
        std::find(cmbInput_.begin(), cmbInput_.end(), before[static_cast<std::size_t>(number)]);
    return found == cmbInput_.end() ? number : static_cast<int>(found - cmbInput_.begin());
  };
  cmbInputIndex_ = complete ? renumber(cmbInputIndex_) : -1;
  MIDI_OUT_PORT = renumber(MIDI_OUT_PORT);
  TrackOutputs1.SetDefaultOutputPort(renumber(TrackOutputs1.DefaultOutputPort()));
  // Open track outputs stay on their device, which they hold by itself.
  try {
    MidiOutputPort1.SetPortId(renumber(MidiOutputPort1.PortId()));
  } catch (const midi::EMidiOutputPort&) {
    // The live port is closed now; the next send opens it and says so.
  }
  if (midiSetup_) midiSetup_->FillDevices();
}

bool TMain::MidiOpen(int index) {
  if (index == -1) {
    if (cmbInputIndex_ < 0) return false;
    index = cmbInputIndex_;
  }
  // A stored number from another set of devices would leave every part
  // silent: the device in use stays.
  if (index < 0 || index >= static_cast<int>(cmbInput_.size())) return false;
  TrackOutputs1.SetDefaultOutputPort(index);
  MidiOutputPort1.SetPortId(index);
  return true;
}

bool TMain::MidiClose() {
  // The track outputs may not go while the player's timer sends through them.
  if (MidiPlayer1.State() != midi::stStopped) {
    platform::MessageBox("Midi port not be changed in play mode.");
    return false;
  }
  if (TrackOutputs1.Active()) TrackOutputs1.SetActive(false);
  return true;
}

bool TMain::Change_Midi_port() {
  if (!MidiClose()) return false;
  MidiOpen(-1);
  return true;
}

bool TMain::OutputReady() {
  // No device at start-up: one may have come since (a MIDI server started).
  if (cmbInput_.empty()) FormCreate_Procedure();
  if (cmbInput_.empty()) {
    platform::MessageBox("Error. Midi Device not found.");
    return false;
  }
  // A device that has gone away is let go of and opened anew.
  if (MidiOutputPort1.DeviceLost()) MidiOutputPort1.SetActive(false);
  if (TrackOutputs1.DeviceLost()) TrackOutputs1.SetActive(false);
  try {
    MidiOutputPort1.SetActive(true);
  } catch (const midi::EMidiOutputPort& e) {
    platform::MessageBox(e.what());
    return false;
  }
  if (fsMidifileOpen && !TrackOutputs1.Active()) {
    deviceFailureShown_ = false;
    LoadWorkingCopy();  // says why when the device cannot be opened
    return TrackOutputs1.Active();
  }
  return true;
}

void TMain::OutputLost() {
  if (!TrackOutputs1.Active()) return;  // this loss has been told
  platform::MessageBox("Error. Midi Device not found.");
  // The next Play or live edit opens the device again.
  TrackOutputs1.SetActive(false);
  if (MidiOutputPort1.DeviceLost()) MidiOutputPort1.SetActive(false);
}

TMidi_setup& TMain::Midi_setup() {
  if (!midiSetup_) midiSetup_ = new TMidi_setup(*this);
  return *midiSetup_;
}

void TMain::ReloadWorkingCopy() {
  if (fsMidifileOpen && !TrackOutputs1.Active()) LoadWorkingCopy();
}

bool TMain::FormCloseQuery() {
  if (!CloseSong(true)) return false;
  if (links.StopTimers) links.StopTimers();
  if (links.CloseAllToolWindows) links.CloseAllToolWindows();
  MidiPlayer1.Stop();
  if (Esiste_file({}, WorkingCopy())) {
    std::error_code ec;
    std::filesystem::remove(WorkingCopy(), ec);  // a link itself, as the system removes it
  }
  return true;
}

void TMain::FormClose() {
  if (links.SavePreferences) links.SavePreferences();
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
  about.OpenWebPage = [this](const std::string& url) { OpenPage(url); };
  about.exec();
}

void TMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  Guarded([this] { FormShow(); });
}

void TMain::FormShow() {
  if (links.Carica_Valori_file_ini) links.Carica_Valori_file_ini();
  // Once, when a settings file read at start-up was damaged.
  if (const std::string notice = TakeDamagedSettingsNotice(); !notice.empty())
    platform::MessageBox(notice, {}, platform::MB_OK | platform::MB_ICONWARNING);
  ConfigurationClick(PROGRAM_CONFIG);
  Button1Click();
  if (QMdiSubWindow* mixer = ToolSubWindow(ToolWindow::ChannelMixer)) mixer->show();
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
  if (PartOn && links.PartEditorFormShow) links.PartEditorFormShow();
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
  if (layout != 0 && links.Aggiorna_LayOut_Finestre) links.Aggiorna_LayOut_Finestre(layout);
  sub->show();
  mdi_->setActiveSubWindow(sub);
}

void TMain::RunDialog(ToolWindow id) {
  if (const ToolWindows::DialogRunner& run = tools.Dialog(id)) run(*this);
}

void TMain::Btn2Click() {
  if (fsMidifileOpen && !(transport_ && transport_->PlayDown())) FileSaveSongAsClick();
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
  if (!fsMidifileOpen || (transport_ && transport_->PlayDown())) return;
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

}  // namespace shell
