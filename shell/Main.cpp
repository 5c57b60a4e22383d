#include "shell/Main.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <array>
#include <exception>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "editors/GlobalMixer.h"
#include "engine/MidiFileOut.h"
#include "engine/ParamMap.h"
#include "engine/Remaster.h"
#include "platform/MessageBox.h"
#include "platform/MidiOut.h"
#include "shell/LiveDisplay.h"
#include "shell/Splash.h"
#include "shell/TransportBar.h"

namespace shell {

namespace fs = std::filesystem;
using namespace engine;

namespace {


// The file name of a path, for titles and questions.
std::string NameOnly(const fs::path& file) {
  return file.filename().string();
}

// Writes the current container as `file` with the song's division and time
// signature; reports a failure with the writer's message.
bool WriteCurrentContainer(const fs::path& file) {
  try {
    TMIDI_Out_File(file).save(*MIDI_Container, Midi_Res, MIDI_MT_HEADER_LE.tim_num,
                              MIDI_MT_HEADER_LE.tim_den);
    return true;
  } catch (const MidiFileWriteError& e) {
    platform::MessageBox(e.what());
    return false;
  }
}

// Releases the song the reader holds; the tempo changes it collected go too.
void ReleaseReaderSong() {
  Master_track.clear();
  CloseMidifile();
}

}  // namespace

bool Esiste_file(const fs::path& path, const fs::path& nome) {
  const fs::path file = path.empty() ? nome : path / nome;
  std::error_code ec;
  if (fs::is_directory(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  return static_cast<bool>(in);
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
  mdi_ = new QMdiArea(this);
  setCentralWidget(mdi_);
  buildMenus();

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
  // The recent-files menu fills itself from ProgDir / "FileHistory.ini" when it
  // joins the window.

  TrackOutputs1.SetMidiData(&MidiData1);
  MidiPlayer1.SetTrackOutputs(&TrackOutputs1);
  // The end-of-song stop notification touches windows: it runs on the
  // user-interface thread (dropped once the window is gone).
  MidiPlayer1.SetUiPoster([this](std::function<void()> job) {
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
  });
  SetBarPositionSource([this](int& bar, int& beat, int& tick) { MidiPlayer1.GetBarPos(bar, beat, tick); });
  editors::LiveSender().SetLinks({&MidiOutputPort1, this, nullptr, nullptr});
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

void TMain::CreateWindows() {
  // The channel mixer, at the top left of the MDI area.
  auto* mixer = new editors::TGlobal_mixer;
  mixerWindow_ = mdi_->addSubWindow(mixer, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  mixerWindow_->setAttribute(Qt::WA_DeleteOnClose);
  mixerWindow_->move(0, 0);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    if (w && w == mixerWindow_ && editors::Global_mixer()) editors::Global_mixer()->FormActivate();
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
  transportLinks_.mixer.Disegna_Barre = [](int part, int value) { editors::Disegna_Barre(value, part, false); };
  transportLinks_.mixer.Aggiorna_parte = [](int part) { editors::Aggiorna_parte(part, false); };

  // The transport bar floats over the main window; the live display plays and
  // shows the song through it.
  transportLinks_.player = &MidiPlayer1;
  transportLinks_.trackOutputs = &TrackOutputs1;
  transportLinks_.port = &MidiOutputPort1;
  play_bar_ = new Tplay_bar(transportLinks_, this);
  live_ = std::make_unique<TLiveDisplay>(transportLinks_, *play_bar_);
  transportAdapter_ = std::make_unique<PlayBarAdapter>(*play_bar_);
  SetTransportBar(transportAdapter_.get());
  editors::LiveSender().SetLinks({&MidiOutputPort1, this, nullptr, play_bar_});
  links.Aggiorna_visualizzazione_GlobalMixer_FormPart = [this](int part) {
    live_->Aggiorna_visualizzazione_GlobalMixer_FormPart(part);
  };
  links.StopTimers = [this] { live_->StopTimers(); };
  links.CloseAllToolWindows = [this] { mdi_->closeAllSubWindows(); };
  play_bar_->hide();
}

Tplay_bar* TMain::play_bar() const {
  return play_bar_;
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
  SetBarPositionSource({});
}

void TMain::buildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName("File1");
  QAction* open = file->addAction("&Open SMF...");
  open->setObjectName("FileOpenSong");
  connect(open, &QAction::triggered, this, [this] { Guarded([this] { FileOpenSongClick(); }); });
  QAction* save = file->addAction("Save SMF ...");
  save->setObjectName("FileSaveSongAs");
  connect(save, &QAction::triggered, this, [this] { Guarded([this] { FileSaveSongAsClick(); }); });
  file->addSeparator();
  QAction* exit = file->addAction("E&xit");
  exit->setObjectName("FileExit");
  connect(exit, &QAction::triggered, this, [this] { FileExitClick(); });

  QMenu* song = menuBar()->addMenu(tr("&Song"));
  song->setObjectName("Song1");
  QAction* hold = song->addAction("Hold Song Header");
  hold->setObjectName("HoldSongHeader1");
  connect(hold, &QAction::triggered, this, [this] { Guarded([this] { HoldSongHeader1Click(); }); });
  // The transport bar's commands (nothing before it exists).
  auto barCommand = [this](QMenu* menu, const char* caption, const char* name, void (Tplay_bar::*command)()) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, command] {
      Guarded([this, command] {
        if (play_bar_) (play_bar_->*command)();
      });
    });
  };
  QMenu* goTo = song->addMenu("Go To");
  goTo->setObjectName("GoTo1");
  barCommand(goTo, "Start", "Start1", &Tplay_bar::Start1Click);
  barCommand(goTo, "End", "End1", &Tplay_bar::End1Click);
  barCommand(goTo, "Position", "Position1", &Tplay_bar::Position1Click);
  barCommand(song, "Playback Tempo", "PlaybackTempo1", &Tplay_bar::PlaybackTempo1Click);

  QMenu* settings = menuBar()->addMenu(tr("S&ettings"));
  settings->setObjectName("Settings1");
  QAction* reset = settings->addAction("Reset Devices");
  reset->setObjectName("RestDevices1");
  connect(reset, &QAction::triggered, this, [this] { Guarded([] { All_Note_off_by_Control(); }); });
  menuBar()->addMenu(tr("&Window"))->setObjectName("Window1");
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->setObjectName("Help1");
  QAction* about = help->addAction("&About...");
  about->setObjectName("HelpAbout");
  connect(about, &QAction::triggered, this, [this] { Guarded([this] { HelpAboutClick(); }); });
}

void TMain::Guarded(const std::function<void()>& command) {
  try {
    command();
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
    // A save that was asked for and failed keeps the song: closing it now
    // would lose the changes.
    if (answer == platform::IDYES && FileSaveSongAsClick() == SaveResult::Failed) return false;
  }
  MidiPlayer1.SetPlay(false);
  MidiPlayer1.SetPosition(0);
  TrackOutputs1.AllNotesOff();
  TrackOutputs1.SetActive(false);
  MidiPlayer1.Reset();
  MidiData1.SetActive(false);
  ProcessPendingMessages();
  if (transport_) transport_->ReleaseButtons();
  return true;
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

bool TMain::Apri_Midifile(const fs::path& FileName) {
  deviceFailureShown_ = false;
  ProcessPendingMessages();
  if (!CloseSong(true)) return false;

  n_record = 0;
  Inizializza_Valori_Parti(kMarkAbsent);
  if (!OpenMidifile(FileName, true)) {  // the reader has said why
    SongNotOpened();
    return false;
  }

  if (GlobalMixerOn && links.MixerOpening) {
    links.MixerOpening(NameOnly(FileName));
    ProcessPendingMessages();
  }
  OpenDialog1.fileName = FileName.string();
  MIDIFILE_PATH_E_NAME = FileName;

  NewMidiContainer();
  Keep_event = true;
  editors::mute_solo_off();
  ClearMidifile();
  Controllo_Parametri_mancanti();

  for (int n = 1; n <= kParts; ++n) {
    if (!Present_Channel[n]) continue;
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
  // 4/4 into the working copy's tempo track.
  const bool written = WriteCurrentContainer(WorkingCopy());
  ReleaseReaderSong();
  if (!written) {
    SongNotOpened();
    return false;
  }

  LoadWorkingCopy();

  switch (PROGRAM_CONFIG) {
    case 0:
      setWindowTitle(QString::fromStdString("QK Lacquer Bench - " + NameOnly(FileName)));
      break;
    case 1:
      setWindowTitle(QString::fromStdString("Turkish Lacquer Bench - " + NameOnly(FileName)));
      break;
    case 2:
      setWindowTitle(QString::fromStdString("ORVA Lacquer Bench - " + NameOnly(FileName)));
      break;
    default:
      break;
  }
  fsMidifileOpen = true;
  if (links.AddHistoryFile) links.AddHistoryFile(FileName);
  fsMidifileModify = false;
  return true;
}

void TMain::SongNotOpened() {
  // The previous song is closed and the model was marked "not set": no value
  // may stay so, and no song counts as open.
  Controllo_Parametri_mancanti();
  fsMidifileOpen = false;
  fsMidifileModify = false;
  MIDIFILE_PATH_E_NAME.clear();
  setWindowTitle(QString::fromStdString(TITOLO_APPLICAZIONE + " " + kVersion));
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
  if (!OpenMidifile(FileName, false)) {
    fsMidifileOpen = wasOpen;
    return false;
  }
  NewMidiContainer();
  MergeMidifile();
  const bool written = WriteCurrentContainer(FileName);
  ReleaseReaderSong();
  fsMidifileOpen = wasOpen;
  if (!written) return false;
  CloseSong(false);
  LoadWorkingCopy();
  return true;
}

void TMain::HoldSongHeader1Click() {
  if (!fsMidifileOpen) return;
  Salva_header();
  platform::MessageBox("Header Saved.");
  fsMidifileModify = true;
  setWindowTitle(windowTitle() + "*");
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
  if (!OpenMidifile(WorkingCopy(), false)) {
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

void TMain::FormCreate_Procedure() {
  cmbInput_.clear();
  cmbInputIndex_ = -1;
  const unsigned count = platform::midiOutGetNumDevs();
  for (unsigned d = 0; d < count; ++d) {
    platform::MIDIOUTCAPS caps;
    if (platform::midiOutGetDevCaps(d, caps) != platform::MMSYSERR_NOERROR) {
      platform::MessageBox("Error. Midi Device not found.");
      return;
    }
    cmbInput_.push_back(caps.szPname);
  }
  if (cmbInput_.empty()) return;
  cmbInputIndex_ = 0;
  MidiOpen(-1);
}

void TMain::MidiOpen(int index) {
  if (index == -1) {
    if (cmbInputIndex_ < 0) return;
    index = cmbInputIndex_;
  }
  TrackOutputs1.SetDefaultOutputPort(index);
  MidiOutputPort1.SetPortId(index);
}

bool TMain::FormCloseQuery() {
  if (!CloseSong(true)) return false;
  if (links.StopTimers) links.StopTimers();
  if (links.CloseAllToolWindows) links.CloseAllToolWindows();
  MidiPlayer1.Stop();
  if (Esiste_file({}, WorkingCopy())) {
    std::error_code ec;
    fs::remove(WorkingCopy(), ec);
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
  about.OpenWebPage = links.OpenWebPage;
  about.exec();
}

}  // namespace shell
