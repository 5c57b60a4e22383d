#include "shell/song/SongWorkflow.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "editors/live/LiveSender.h"
#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "engine/MidiFileOut.h"
#include "engine/ParamMap.h"
#include "engine/Remaster.h"
#include "platform/MessageBox.h"
#include "platform/SafeFile.h"
#include "shell/song/ReadNotice.h"

namespace shell {

namespace fs = std::filesystem;
using namespace engine;

std::string NameOnly(const fs::path& file) {
  return file.filename().string();
}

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

namespace {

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

// The bytes of `file` while it is a plain file that can be read; nothing
// otherwise (a pipe or a device by its name is never opened).
std::optional<std::vector<std::uint8_t>> PlainFileBytes(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return std::nullopt;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return std::nullopt;
  return bytes;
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

SongWorkflow::SongWorkflow(ISongWindow& window, const SongViews& views, SongPlayer player)
    : window_(window),
      links_(views),
      MidiData1(player.MidiData1),
      TrackOutputs1(player.TrackOutputs1),
      MidiPlayer1(player.MidiPlayer1),
      MidiOutputPort1(player.MidiOutputPort1) {
  OpenDialog1.kind = platform::FileDialogRequest::Kind::Open;
  OpenDialog1.title = "Open Standard Midifile";
  OpenDialog1.filter = "Standard Midi File (*.mid)|*.mid|All Files (*.*)|*.*";
  SaveDialog1.kind = platform::FileDialogRequest::Kind::Save;
  SaveDialog1.title = "Save SMF";
  SaveDialog1.defaultExt = "mid";
  SaveDialog1.filter = "Midi File|*.mid|All Files|*.*";
}

fs::path SongWorkflow::WorkingCopy() const {
  return ProgDir / kWorkingCopyName;
}

bool SongWorkflow::CloseSong(bool ask) {
  if (ask && fsMidifileOpen && fsMidifileModify) {
    const int answer = platform::MessageBox("Save changes to " + NameOnly(MIDIFILE_PATH_E_NAME), {},
                                            platform::MB_YESNOCANCEL | platform::MB_ICONINFORMATION);
    if (answer == platform::IDCANCEL) return false;
    // A save that was asked for and not done (cancelled in its dialog, or
    // failed) keeps the song: closing it now would lose the changes.
    if (answer == platform::IDYES && FileSaveSongAsClick() != SaveResult::Saved) return false;
  }
  // A take belongs to the song it was recorded on.
  window_.DiscardTake();
  EmptyPlayer();
  return true;
}

void SongWorkflow::EmptyPlayer() {
  MidiPlayer1.SetPlay(false);
  MidiPlayer1.SetPosition(0);
  TrackOutputs1.AllNotesOff();
  TrackOutputs1.SetActive(false);
  MidiPlayer1.Reset();
  MidiData1.SetActive(false);
  window_.ProcessPendingMessages();
  if (transport_) transport_->ReleaseButtons();
}

void SongWorkflow::FileOpenSongClick() {
  if (PlayDown()) return;
  const auto chosen = platform::FileDialog(OpenDialog1);
  OpenDialog1Close();
  if (chosen) Apri_Midifile(*chosen);
}

void SongWorkflow::OpenDialog1Close() {
  if (PartOn && links_.RedrawPartCurves) links_.RedrawPartCurves();
}

class SongWorkflow::OpenRollback {
 public:
  // Takes what the open changes; the current container is set aside for a
  // new one.
  explicit OpenRollback(SongWorkflow& song);
  // Puts it all back and reloads the player with the working copy.
  void Restore();

 private:
  SongWorkflow& song_;
  TGlobalVar gv_;
  TMIDI_MT_HEADER_LE header_;
  std::vector<TMTRK_ELEMENT> tempoChanges_;
  bool timeSignature_;
  std::string title_;
  std::string dialogName_;
  std::unique_ptr<TMIDI_Container> container_;
  // The open song's working copy, for a fault that comes after the open
  // replaced it.
  std::optional<std::vector<std::uint8_t>> workingCopy_;
};

bool SongWorkflow::Apri_Midifile(const fs::path& FileName) {
  deviceFailureShown_ = false;
  window_.ProcessPendingMessages();
  // The reader marks a song open as soon as it has the file: what the user is
  // told of a failure speaks of the song open before this one.
  const bool songWasOpen = fsMidifileOpen;
  // A song that cannot be read leaves the current one open as it was, and
  // the user is told why.
  bool readable = false;
  try {
    readable = TellReadReport(CheckMidifile(FileName));
  } catch (const std::exception& e) {
    platform::MessageBox(OpenFailure(FileName, e, songWasOpen));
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
    failure = OpenFailure(FileName, e, songWasOpen);
  } catch (...) {
    failure = OpenFailure(FileName, std::runtime_error({}), songWasOpen);
  }
  if (opened) return true;
  if (rollback) rollback->Restore();
  if (!failure.empty()) platform::MessageBox(failure);
  return false;
}

std::string SongWorkflow::OpenFailure(const fs::path& FileName, const std::exception& e, bool songWasOpen) {
  const std::string stays = songWasOpen ? " The song that was open stays open." : "";
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr ||
      dynamic_cast<const std::length_error*>(&e) != nullptr)
    return "There is not enough memory to open " + NameOnly(FileName) + "." + stays;
  return NameOnly(FileName) + " could not be opened: the program met a fault while reading it." + stays;
}

SongWorkflow::OpenRollback::OpenRollback(SongWorkflow& song)
    : song_(song),
      gv_(GV),
      header_(MIDI_MT_HEADER_LE),
      tempoChanges_(Master_track),
      timeSignature_(fsTempoMetaPresente),
      title_(song.window_.Title()),
      dialogName_(song.OpenDialog1.fileName),
      container_(std::exchange(MIDI_Container, std::make_unique<TMIDI_Container>())),
      workingCopy_(fsMidifileOpen ? PlainFileBytes(song.WorkingCopy()) : std::nullopt) {}

void SongWorkflow::OpenRollback::Restore() {
  CloseMidifile();
  GV = std::move(gv_);
  MIDI_MT_HEADER_LE = header_;
  Master_track = std::move(tempoChanges_);
  fsTempoMetaPresente = timeSignature_;
  MIDI_Container = std::move(container_);
  song_.window_.SetTitle(title_);
  song_.OpenDialog1.fileName = std::move(dialogName_);
  // The windows show the song again, and the player holds its working copy.
  // A fault that came after the open had replaced the working copy and
  // loaded it: the player lets go of the new song, and the song open before
  // gets its working copy back.
  try {
    if (song_.MidiData1.Active()) song_.EmptyPlayer();
    if (workingCopy_ && PlainFileBytes(song_.WorkingCopy()) != workingCopy_) {
      const std::span<const std::uint8_t> bytes(*workingCopy_);
      platform::ReplaceFileSafely(song_.WorkingCopy(), std::span(&bytes, 1),
                                  platform::FileDurability::Scratch);
    }
    for (int n = 1; n <= kParts; ++n)
      if (Present_Channel[n] && song_.links_.Aggiorna_visualizzazione_GlobalMixer_FormPart)
        song_.links_.Aggiorna_visualizzazione_GlobalMixer_FormPart(n);
    if (GlobalMixerOn && song_.links_.MixerSongRead) song_.links_.MixerSongRead();
    if (fsMidifileOpen) song_.LoadWorkingCopy();
  } catch (const std::exception&) {
    // The state is back; a window that cannot be refreshed shows it later.
  }
}

bool SongWorkflow::ReadSong(const fs::path& FileName) {
  n_record = 0;
  Inizializza_Valori_Parti(kMarkAbsent);
  // Nothing read from one song carries into the next.
  if (!TellReadReport(OpenMidifile(FileName, true))) return false;  // gone since the check

  if (GlobalMixerOn && links_.MixerOpening) {
    links_.MixerOpening(NameOnly(FileName));
    window_.ProcessPendingMessages();
  }

  NewMidiContainer();
  Keep_event = true;
  window_.ClearMuteSolo();
  TellReadReport(ClearMidifile());  // what of the file was left out
  Controllo_Parametri_mancanti();

  for (int n = 1; n <= kParts; ++n) {
    // A part the song does not use has its defaults now: the windows show
    // them too, not what the previous song left there (nothing is sent).
    if (!Present_Channel[n]) {
      if (links_.Aggiorna_visualizzazione_GlobalMixer_FormPart)
        links_.Aggiorna_visualizzazione_GlobalMixer_FormPart(n);
      continue;
    }
    if (links_.Get_nome_parte) Parte[n].Nome_Voice = links_.Get_nome_parte(n);
    if (links_.Aggiorna_visualizzazione_GlobalMixer_FormPart)
      links_.Aggiorna_visualizzazione_GlobalMixer_FormPart(n);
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
  if (GlobalMixerOn && links_.MixerSongRead) links_.MixerSongRead();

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
    window_.SetTitle(title);
  fsMidifileOpen = true;
  fsMidifileModify = false;
  if (links_.AddHistoryFile) links_.AddHistoryFile(FileName);
  return true;
}

bool SongWorkflow::WriteWorkingCopy() {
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

bool SongWorkflow::OpenSong(const fs::path& FileName) {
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

void SongWorkflow::ReloadWorkingCopy() {
  if (!fsMidifileOpen || TrackOutputs1.Active()) return;
  deviceFailureShown_ = false;
  LoadWorkingCopy();  // says why when the device cannot be opened
}

void SongWorkflow::LoadWorkingCopy() {
  ScopedFlag silent(FPlay_first, true);
  OpenSong(WorkingCopy());
  MidiPlayer1.SetEndPosition();
  const int lastBar = static_cast<int>(MidiPlayer1.Snapshot().bar);
  MidiPlayer1.SetPosition(0);
  if (transport_) transport_->SongLoaded(lastBar);
  deviceFailureShown_ = false;
}

bool SongWorkflow::Merge_DataToFile(const fs::path& FileName, const std::function<void()>& MergeMidifile) {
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

void SongWorkflow::HoldSongHeader1Click() {
  if (!fsMidifileOpen) return;
  Salva_header();
  platform::MessageBox("Header Saved.");
  MarkSongModified();
}

void SongWorkflow::MarkSongModified() {
  fsMidifileModify = true;
  // One mark says the song has changes, however many made them.
  if (const std::string title = window_.Title(); !title.ends_with('*')) window_.SetTitle(title + "*");
}

fs::path SongWorkflow::InitialSaveFolder() {
  const fs::path songFolder = MIDIFILE_PATH_E_NAME.parent_path();
  if (!USE_DEFAULT_FOLDER_FOR_SAVE) return songFolder;
  if (EsisteDir(MIDIFILE_SAVE_PATH)) return MIDIFILE_SAVE_PATH;
  std::error_code ec;
  if (!MIDIFILE_SAVE_PATH.empty()) fs::create_directories(MIDIFILE_SAVE_PATH, ec);
  if (EsisteDir(MIDIFILE_SAVE_PATH)) return MIDIFILE_SAVE_PATH;
  platform::MessageBox("Error : Folder " + MIDIFILE_SAVE_PATH.string() + " not Exist.");
  USE_DEFAULT_FOLDER_FOR_SAVE = false;
  if (links_.DefaultFolderChanged) links_.DefaultFolderChanged();
  return songFolder;
}

SongWorkflow::SaveResult SongWorkflow::FileSaveSongAsClick() {
  // Only an open song has a working copy that belongs to it.
  if (!fsMidifileOpen) return SaveResult::Cancelled;
  struct RedrawCurves {
    SongWorkflow& song;
    ~RedrawCurves() {
      if (PartOn && song.links_.RedrawPartCurves) song.links_.RedrawPartCurves();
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
  window_.SetTitle(TITOLO_APPLICAZIONE + " - " + NameOnly(target));
  return SaveResult::Saved;
}

}  // namespace shell
