#include "shell/song/SongWorkflow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "engine/LiveRing.h"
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

// Releases the song the reader holds; the tempo and meter changes it
// collected go too.
void ReleaseReaderSong() {
  Master_track.clear();
  Meter_track.clear();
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

SongWorkflow::SongWorkflow()
    : MidiData1(Need<SongPlayer>().MidiData1),
      TrackOutputs1(Need<SongPlayer>().TrackOutputs1),
      MidiPlayer1(Need<SongPlayer>().MidiPlayer1),
      MidiOutputPort1(Need<SongPlayer>().MidiOutputPort1) {
  OpenDialog1.kind = platform::FileDialogRequest::Kind::Open;
  OpenDialog1.title = "Open Standard Midifile";
  OpenDialog1.filter = "Standard Midi File (*.mid)|*.mid|All Files (*.*)|*.*";
  SaveDialog1.kind = platform::FileDialogRequest::Kind::Save;
  SaveDialog1.title = "Save SMF";
  SaveDialog1.defaultExt = "mid";
  SaveDialog1.filter = "Midi File|*.mid|All Files|*.*";
}

fs::path SongWorkflow::WorkingCopy() const {
  return workingCopy_.empty() ? ProgDir / kWorkingCopyName : workingCopy_;
}

namespace {

bool Exists(const fs::path& file) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(file, ec));
}

}  // namespace

// A file as the system knows it: changed or replaced, it is another.
std::optional<SongWorkflow::WrittenFile> SongWorkflow::IdentityOf(const fs::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return std::nullopt;
  return WrittenFile{info.st_dev, info.st_ino, static_cast<std::uint64_t>(info.st_size),
                     std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

bool SongWorkflow::WorkingCopyIsOurs() const {
  const auto now = IdentityOf(WorkingCopy());
  return now && written_ && *now == *written_;
}

fs::path SongWorkflow::FreeWorkingCopyName() const {
  for (int n = 1;; ++n) {
    const fs::path candidate = ProgDir / ("temp-" + std::to_string(n) + ".mid");
    if (!Exists(candidate)) return candidate;
  }
}

fs::path SongWorkflow::WorkingCopyToWrite() {
  // A file by the working copy's name that this run did not write is the
  // user's, or another program's: it is left alone.
  if (Exists(WorkingCopy()) && !WorkingCopyIsOurs()) {
    workingCopy_ = FreeWorkingCopyName();
    written_.reset();
  }
  return WorkingCopy();
}

void SongWorkflow::WorkingCopyWritten(const fs::path& file) {
  written_ = IdentityOf(file);
}

void SongWorkflow::RemoveWorkingCopy() {
  if (!WorkingCopyIsOurs()) return;
  std::error_code ec;
  fs::remove(WorkingCopy(), ec);
  written_.reset();
}

bool SongWorkflow::MoveWorkingCopyAside() {
  const fs::path aside = FreeWorkingCopyName();
  std::error_code ec;
  fs::rename(WorkingCopy(), aside, ec);
  if (ec) return false;
  workingCopy_ = aside;
  WorkingCopyWritten(aside);
  return true;
}

bool SongWorkflow::CloseSong(bool ask) {
  if (!MayClose(ask)) return false;
  // A take belongs to the song it was recorded on.
  Need<ISongWindow>().DiscardTake();
  EmptyPlayer();
  return true;
}

bool SongWorkflow::MayClose(bool ask) {
  if (ask && fsMidifileOpen && fsMidifileModify) {
    const int answer = platform::MessageBox("Save changes to " + NameOnly(MIDIFILE_PATH_E_NAME), {},
                                            platform::MB_YESNOCANCEL | platform::MB_ICONINFORMATION);
    if (answer == platform::IDCANCEL) return false;
    // A save that was asked for and not done (cancelled in its dialog, or
    // failed) keeps the song: closing it now would lose the changes.
    if (answer == platform::IDYES && FileSaveSongAsClick() != SaveResult::Saved) return false;
  }
  return true;
}

void SongWorkflow::EmptyPlayer() {
  MidiPlayer1.SetPlay(false);
  MidiPlayer1.SetPosition(0);
  TrackOutputs1.AllNotesOff();
  TrackOutputs1.SetActive(false);
  MidiPlayer1.Reset();
  MidiData1.SetActive(false);
  Need<ISongWindow>().ProcessPendingMessages();
  Need<ITransportBar>().ReleaseButtons();
}

void SongWorkflow::FileOpenSongClick() {
  if (PlayDown()) return;
  const auto chosen = platform::FileDialog(OpenDialog1);
  OpenDialog1Close();
  if (chosen) Apri_Midifile(*chosen);
}

void SongWorkflow::OpenDialog1Close() {
  if (PartOn) Need<ISongViews>().RedrawPartCurves();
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
  std::vector<TMeterChange> meterChanges_;
  bool timeSignature_;
  std::string title_;
  std::string dialogName_;
  std::unique_ptr<TMIDI_Container> container_;
  // The open song's working copy, for a fault that comes after the open
  // replaced it, with its name and what this run wrote there.
  std::optional<std::vector<std::uint8_t>> workingCopy_;
  fs::path workingCopyName_;
  std::optional<WrittenFile> written_;
};

bool SongWorkflow::Apri_Midifile(const fs::path& FileName) {
  bool opened = false;
  // However the open ends, nothing sent before it or by it is drained into
  // the part model afterwards.
  struct Forget {
    SongWorkflow& song;
    const bool& opened;
    ~Forget() { song.ForgetLiveEvents(opened); }
  } forget{*this, opened};
  deviceFailureShown_ = false;
  sentTo_ = {};
  Need<ISongWindow>().ProcessPendingMessages();
  // The reader marks a song open as soon as it has the file: what the user is
  // told of a failure speaks of the song open before this one.
  const bool songWasOpen = fsMidifileOpen;
  // A song that cannot be read leaves the current one open as it was, and
  // the user is told why. The file is read once, for the check and the open.
  CheckedSongFile checked;
  bool readable = false;
  try {
    readable = TellReadReport(CheckMidifile(FileName, &checked));
  } catch (const std::exception& e) {
    platform::MessageBox(OpenFailure(FileName, e, songWasOpen));
  }
  if (!readable || !MayClose(true)) return false;

  // From here the open completes, or everything it changed is put back: the
  // song open before keeps its name, title, flags, set-up, working copy,
  // player song and take.
  std::optional<OpenRollback> rollback;
  std::string failure;
  try {
    rollback.emplace(*this);
    EmptyPlayer();
    opened = ReadSong(FileName, std::move(checked));  // false: the reason has been given
  } catch (const std::exception& e) {
    failure = OpenFailure(FileName, e, songWasOpen);
  } catch (...) {
    failure = OpenFailure(FileName, std::runtime_error({}), songWasOpen);
  }
  if (opened) {
    // A take belongs to the song it was recorded on.
    Need<ISongWindow>().DiscardTake();
  } else {
    if (rollback) rollback->Restore();
    // The instrument heard the new song's set-up: every part it reached, and
    // every part of the kept song, gets what the windows show again.
    ResendSetUp();
  }
  if (!failure.empty()) platform::MessageBox(failure);
  return opened;
}

void SongWorkflow::ResendSetUp() {
  if (std::none_of(sentTo_.begin(), sentTo_.end(), [](PartSent p) { return p != PartSent::Nothing; })) return;
  // As an open sends it, with the values the windows show.
  const auto held = Header_Parte;
  Header_Parte = Parte;
  try {
    for (int n = 1; n <= kParts; ++n) {
      const PartSent sent = sentTo_[static_cast<std::size_t>(n)];
      if (!Present_Channel[n] && sent == PartSent::Nothing) continue;
      if (Parte[n].DrumPart && !Parte[n].LiveDrum)
        editors::OUT_DATA_MIDI_SYS(engine::BuildPartMode(n, true));
      else if (sent == PartSent::AsDrumKit)
        editors::OUT_DATA_MIDI_SYS(engine::BuildPartMode(n, false));  // a voice part again
      editors::Invia_DatiMIDI_Parte(n);
    }
  } catch (const std::exception&) {
    // A device that cannot be reached has been said already.
  }
  Header_Parte = held;
}

void SongWorkflow::ForgetLiveEvents(bool newSong) noexcept {
  // What was sent for one song, or by an open that did not complete, is
  // never drained into the part model.
  Buffer_Eventi_MIDI().Reset();
  Buffer_SysEx_MIDI().Reset();
  try {
    Need<ISongViews>().SongChanged(newSong);
  } catch (const std::exception&) {
    // The displays catch up at their next tick.
  }
}

std::string SongWorkflow::OpenFailure(const fs::path& FileName, const std::exception& e, bool songWasOpen) {
  const std::string stays = songWasOpen ? " The song that was open stays open." : "";
  if (IsMemoryFailure(e)) return "There is not enough memory to open " + NameOnly(FileName) + "." + stays;
  if (dynamic_cast<const midi::EVirtualMemory*>(&e) != nullptr)
    return NameOnly(FileName) + " is too large for the player." + stays;
  return NameOnly(FileName) + " could not be opened: the program met a fault while reading it." + stays;
}

SongWorkflow::OpenRollback::OpenRollback(SongWorkflow& song)
    : song_(song),
      gv_(GV),
      header_(MIDI_MT_HEADER_LE),
      tempoChanges_(Master_track),
      meterChanges_(Meter_track),
      timeSignature_(fsTempoMetaPresente),
      title_(Need<ISongWindow>().Title()),
      dialogName_(song.OpenDialog1.fileName),
      container_(std::exchange(MIDI_Container, std::make_unique<TMIDI_Container>())),
      workingCopy_(fsMidifileOpen ? PlainFileBytes(song.WorkingCopy()) : std::nullopt),
      workingCopyName_(song.workingCopy_),
      written_(song.written_) {}

void SongWorkflow::OpenRollback::Restore() {
  CloseMidifile();
  GV = std::move(gv_);
  MIDI_MT_HEADER_LE = header_;
  Master_track = std::move(tempoChanges_);
  Meter_track = std::move(meterChanges_);
  fsTempoMetaPresente = timeSignature_;
  MIDI_Container = std::move(container_);
  Need<ISongWindow>().SetTitle(title_);
  song_.OpenDialog1.fileName = std::move(dialogName_);
  // The windows show the song again, and the player holds its working copy.
  // A fault that came after the open had replaced the working copy and
  // loaded it: the player lets go of the new song, and the song open before
  // gets its working copy back.
  try {
    if (song_.MidiData1.Active()) song_.EmptyPlayer();
    // The open wrote its working copy where the song before had its own, or
    // beside it: the song before gets its own back, where it was.
    const bool replaced = song_.WorkingCopyIsOurs();
    const fs::path written = song_.WorkingCopy();
    song_.workingCopy_ = workingCopyName_;
    song_.written_ = written_;
    if (replaced && written != song_.WorkingCopy()) {
      std::error_code ec;
      fs::remove(written, ec);
    } else if (replaced) {
      song_.WorkingCopyWritten(written);  // still the program's own file
    }
    if (workingCopy_ && song_.WorkingCopyIsOurs() && PlainFileBytes(song_.WorkingCopy()) != workingCopy_) {
      const std::span<const std::uint8_t> bytes(*workingCopy_);
      const fs::path place = song_.WorkingCopy();
      if (!platform::ReplaceFileSafely(place, std::span(&bytes, 1), platform::FileDurability::Scratch))
        song_.WorkingCopyWritten(place);
    }
    // Every part: those of the song that did not open show what they
    // showed before too.
    for (int n = 1; n <= kParts; ++n) Need<ISongViews>().ShowPart(n);
    if (GlobalMixerOn) Need<ISongViews>().MixerSongRead();
    if (fsMidifileOpen) song_.LoadWorkingCopy();
  } catch (const std::exception&) {
    // The state is back; a window that cannot be refreshed shows it later.
  }
}

bool SongWorkflow::ReadSong(const fs::path& FileName, CheckedSongFile checked) {
  n_record = 0;
  Inizializza_Valori_Parti(kMarkAbsent);
  // Nothing read from one song carries into the next.
  if (!TellReadReport(OpenMidifile(std::move(checked), true))) return false;

  if (GlobalMixerOn) {
    Need<ISongViews>().MixerOpening(NameOnly(FileName));
    Need<ISongWindow>().ProcessPendingMessages();
  }

  NewMidiContainer();
  Keep_event = true;
  Need<ISongWindow>().ClearMuteSolo();
  TellReadReport(ClearMidifile());  // what of the file was left out
  Controllo_Parametri_mancanti();

  for (int n = 1; n <= kParts; ++n) {
    // A part the song does not use has its defaults now: the windows show
    // them too, not what the previous song left there (nothing is sent).
    if (!Present_Channel[n]) {
      Need<ISongViews>().ShowPart(n);
      continue;
    }
    Need<ISongViews>().NamePart(n);
    Need<ISongViews>().ShowPart(n);
    PartSent& sent = sentTo_[static_cast<std::size_t>(n)];
    sent = PartSent::SetUp;
    if (Parte[n].DrumPart && !Parte[n].LiveDrum) {
      sent = PartSent::AsDrumKit;
      editors::OUT_DATA_MIDI_SYS(engine::BuildPartMode(n, true));
    }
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
  if (GlobalMixerOn) Need<ISongViews>().MixerSongRead();

  // A song without a time signature needs none added here: the writer puts
  // 4/4 into the working copy's tempo track. The working copy is replaced
  // whole or not at all: up to here the song open before keeps its own.
  const bool written = WriteWorkingCopy();
  ReleaseReaderSong();
  if (!written) return false;
  // The player takes the song; what it cannot take stops the open here.
  LoadWorkingCopy(true);

  // The open is complete from here: the new song is the open one.
  OpenDialog1.fileName = FileName.string();
  MIDIFILE_PATH_E_NAME = FileName;

  // Configurations 3 and 4 keep their title.
  if (const std::string title = OpenedSongTitle(PROGRAM_CONFIG, FileName); !title.empty())
    Need<ISongWindow>().SetTitle(title);
  fsMidifileOpen = true;
  fsMidifileModify = false;
  Need<ISongViews>().AddHistoryFile(FileName);
  return true;
}

bool SongWorkflow::WriteWorkingCopy() {
  try {
    const fs::path target = WorkingCopyToWrite();
    TMIDI_Out_File(target, TMIDI_Out_File::Durability::Scratch)
        .save(*MIDI_Container, Midi_Res, MIDI_MT_HEADER_LE.tim_num, MIDI_MT_HEADER_LE.tim_den);
    WorkingCopyWritten(target);
    return true;
  } catch (const MidiFileWriteError& e) {
    // Memory is no fault of the file or its folder.
    if (e.memory()) throw std::bad_alloc();
    platform::MessageBox(std::string(e.what()) +
                         " It is the program's working copy: remove or rename it, or make its folder "
                         "writable, then open the song again.");
    return false;
  }
}

bool SongWorkflow::IsMemoryFailure(const std::exception& e) {
  return dynamic_cast<const std::bad_alloc*>(&e) != nullptr ||
         dynamic_cast<const std::length_error*>(&e) != nullptr;
}

void SongWorkflow::LoadPlayer(const fs::path& FileName) {
  ScopedFlag bankFromModel(FApri_senza_patch, true);
  try {
    MidiData1.SetFileName(FileName);
    MidiData1.SetActive(true);
    TrackOutputs1.SetActive(true);
    MidiPlayer1.Reset();
  } catch (const midi::EMidiOutputPort& e) {
    // The song is loaded; only its outputs wait for the device.
    MidiPlayer1.Reset();
    if (!std::exchange(deviceFailureShown_, false)) platform::MessageBox(e.what());
  } catch (...) {
    // The player lets go of what it took.
    MidiPlayer1.Reset();
    TrackOutputs1.SetActive(false);
    MidiData1.SetActive(false);
    throw;
  }
}

bool SongWorkflow::OpenSong(const fs::path& FileName) {
  try {
    LoadPlayer(FileName);
    return MidiData1.Active() && TrackOutputs1.Active();
  } catch (const std::exception& e) {
    const std::string name = NameOnly(FileName);
    if (IsMemoryFailure(e))
      platform::MessageBox("There is not enough memory to load " + name + " into the player.");
    else if (dynamic_cast<const midi::EVirtualMemory*>(&e) != nullptr)
      platform::MessageBox(name + " is too large for the player.");
    else
      platform::MessageBox("The player could not load " + name + ": it is not a song it can play.");
    return false;
  }
}

void SongWorkflow::ReloadWorkingCopy() {
  if (!fsMidifileOpen || TrackOutputs1.Active()) return;
  deviceFailureShown_ = false;
  // The song goes on where the transport shows it, as after a Stop.
  const std::int64_t at = MidiPlayer1.Position();
  LoadWorkingCopy();  // says why when the device cannot be opened
  if (at <= 0 || !MidiData1.Active()) return;
  {
    ScopedFlag silent(FPlay_first, true);
    MidiPlayer1.SetPosition(at);
  }
  Need<ITransportBar>().ShowPlayerPosition();
}

void SongWorkflow::LoadWorkingCopy(bool orThrow) {
  ScopedFlag silent(FPlay_first, true);
  if (orThrow)
    LoadPlayer(WorkingCopy());
  else
    OpenSong(WorkingCopy());
  MidiPlayer1.SetEndPosition();
  const int lastBar = static_cast<int>(MidiPlayer1.Snapshot().bar);
  MidiPlayer1.SetPosition(0);
  Need<ITransportBar>().SongLoaded(lastBar);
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
  // The working copy is written where this run may write it.
  const bool toWorkingCopy = FileName == WorkingCopy();
  const fs::path target = toWorkingCopy ? WorkingCopyToWrite() : FileName;
  const bool written = WriteCurrentContainer(target, TMIDI_Out_File::Durability::Scratch);
  if (written && toWorkingCopy) WorkingCopyWritten(target);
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
  if (const std::string title = Need<ISongWindow>().Title(); !title.ends_with('*'))
    Need<ISongWindow>().SetTitle(title + "*");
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
  Need<ISongViews>().DefaultFolderChanged();
  return songFolder;
}

SongWorkflow::SaveResult SongWorkflow::FileSaveSongAsClick() {
  // Only an open song has a working copy that belongs to it.
  if (!fsMidifileOpen) return SaveResult::Cancelled;
  struct RedrawCurves {
    SongWorkflow& song;
    ~RedrawCurves() {
      if (PartOn) Need<ISongViews>().RedrawPartCurves();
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

  // A song saved under the working copy's name is the user's: the working
  // copy moves aside first, and the saved song is never taken for it.
  std::error_code ec;
  if (WorkingCopyIsOurs() && fs::equivalent(target, WorkingCopy(), ec) && !MoveWorkingCopyAside()) {
    platform::MessageBox("The song cannot be saved as " + target.string() +
                         ": the program keeps its working copy of the open song there and cannot move it "
                         "aside. Choose another name.");
    return SaveResult::Failed;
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
  Need<ISongWindow>().SetTitle(TITOLO_APPLICAZIONE + " - " + NameOnly(target));
  return SaveResult::Saved;
}

}  // namespace shell
