#pragma once
// The song workflow: one song at a time through its life (open, hold, save,
// take merge, close). An open reads the file, takes its set-up into the
// model, sends each present part's basic set-up, holds the header, writes the
// working copy and loads it into the player; it completes or puts back
// everything it changed. Plain C++: it reaches the main window through the
// services it uses (shell/song/SongServices.h) and the user through the
// platform's message boxes and file dialogs.

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "editors/live/Registry.h"
#include "engine/GlobalVar.h"
#include "engine/MidiFileIn.h"
#include "midi/MidiData.h"
#include "midi/OutputPort.h"
#include "midi/Player.h"
#include "platform/FileDialog.h"
#include "shell/song/SongServices.h"

namespace shell {

// The working copy of the open song, in the program folder.
inline constexpr const char* kWorkingCopyName = "temp.mid";

// True when the file `path` + `nome` (or `nome` alone when `path` is empty)
// exists and is not a folder, whether or not it can be read.
bool Esiste_file(const std::filesystem::path& path, const std::filesystem::path& nome);
// True when `Path` is a folder that could be made the current directory.
bool EsisteDir(const std::filesystem::path& Path);

// The file name of a path, for titles and questions.
std::string NameOnly(const std::filesystem::path& file);
// The title an open gives the main window in configurations 0 to 2; empty in
// the others, which keep theirs.
std::string OpenedSongTitle(int config, const std::filesystem::path& file);

class SongWorkflow : private editors::Uses<ISongWindow, ISongViews, ITransportBar, SongPlayer> {
 public:
  enum class SaveResult { Saved, Cancelled, Failed };

  // Takes the player components provided now; they outlive the workflow.
  SongWorkflow();

  // Closes the current song; with `ask`, first offers to save a modified one.
  // False only when the user chose Cancel, at the question or in the save the
  // user asked for (or that save failed): the song then stays as it was. A
  // take waiting for the song goes with it.
  bool CloseSong(bool ask);
  // File > Open: the open dialog, then the song chosen (nothing while Play
  // is down).
  void FileOpenSongClick();
  // The open pipeline. True when the song is open and loaded. A file that
  // cannot be read is refused before the current song is closed.
  bool Apri_Midifile(const std::filesystem::path& FileName);
  // Loads a file into the player components; false (after saying why in
  // words) when it cannot be loaded or played.
  bool OpenSong(const std::filesystem::path& FileName);
  // After a take: reads `FileName` (the working copy), lets `MergeMidifile`
  // (the take recorder's merge) fill the new current container from it,
  // writes the result over the same file and reloads the player. False when
  // the file could not be read or written; nothing changes then.
  bool Merge_DataToFile(const std::filesystem::path& FileName, const std::function<void()>& MergeMidifile);
  // File > Save SMF: the remastered song under a name the user chooses.
  SaveResult FileSaveSongAsClick();
  // Song > Hold Song Header.
  void HoldSongHeader1Click();
  // Marks the open song as changed: the flag, and one "*" in the title.
  void MarkSongModified();
  // The open dialog has closed.
  void OpenDialog1Close();

  // Where the working copy lives: "temp.mid" in the program folder, unless
  // a file this run did not write had that name when the working copy was
  // first written ("temp-1.mid" and on, the first name free, then).
  std::filesystem::path WorkingCopy() const;
  // At shut-down: the working copy goes, when it is still the file this run
  // wrote. A file by its name that this run did not write stays.
  void RemoveWorkingCopy();
  // After the device changed or came back, while the open song's track
  // outputs are closed: the player takes the working copy again; a device
  // that cannot be opened is said.
  void ReloadWorkingCopy();

  // The transport bar's Play button is down.
  bool PlayDown() const { return Need<ITransportBar>().PlayDown(); }

  platform::FileDialogRequest OpenDialog1;
  platform::FileDialogRequest SaveDialog1;

 private:
  // The player takes the working copy and stands at its start; with
  // `orThrow`, what stops the load (but the device) is thrown, not said.
  void LoadWorkingCopy(bool orThrow = false);
  // Loads a file into the player components. A device that cannot be opened
  // is said (once) and leaves the song without outputs; anything else is
  // thrown once the player has let go of the song.
  void LoadPlayer(const std::filesystem::path& FileName);
  // The user's answer to the save question: false keeps the song.
  bool MayClose(bool ask);
  // After an open that did not complete and had sent set-up: the basic
  // set-up of each part it sent to and of each present part sent again, with
  // the values the windows show (a part it made a drum kit that is none now
  // a voice part again).
  void ResendSetUp();
  // What was sent while a song was open is not shown for the next.
  void ForgetLiveEvents(bool newSong) noexcept;
  static bool IsMemoryFailure(const std::exception& e);
  // The working copy's file is the one this run last wrote there.
  bool WorkingCopyIsOurs() const;
  // Where the working copy is to be written: its place, or a free name when
  // a file this run did not write has taken it.
  std::filesystem::path WorkingCopyToWrite();
  // The working copy has just been written as `file`.
  void WorkingCopyWritten(const std::filesystem::path& file);
  std::filesystem::path FreeWorkingCopyName() const;
  // The working copy renamed to a free name; false when it cannot be.
  bool MoveWorkingCopyAside();
  // The player stops and lets go of the song; the transport buttons are
  // released.
  void EmptyPlayer();
  // The open after the current song was closed: reads the song, takes its
  // set-up, writes the working copy and loads the player. False (the reason
  // given) when it stopped before the working copy was replaced.
  bool ReadSong(const std::filesystem::path& FileName, engine::CheckedSongFile checked);
  // Writes the current container as the working copy; says what to do when
  // it cannot be written.
  bool WriteWorkingCopy();
  // What went wrong with an open that failed with `e`, in words; with
  // `songWasOpen`, the song open before stays open.
  static std::string OpenFailure(const std::filesystem::path& FileName, const std::exception& e,
                                 bool songWasOpen);
  // What an open changes, kept to be put back when it does not complete.
  class OpenRollback;
  std::filesystem::path InitialSaveFolder();

  midi::TMidiData& MidiData1;
  midi::TTrackOutputs& TrackOutputs1;
  midi::TMidiPlayer& MidiPlayer1;
  midi::TMidiOutputPort& MidiOutputPort1;
  // During an open: the live sender has already reported the device.
  bool deviceFailureShown_ = false;
  // During an open: what of the new song's set-up has gone to the
  // instrument, by part (1..16).
  enum class PartSent : std::uint8_t { Nothing, SetUp, AsDrumKit };
  std::array<PartSent, engine::kParts + 1> sentTo_{};
  // The working copy's place (empty: the usual one) and the file this run
  // last wrote there (null: none).
  struct WrittenFile {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0;  // ns
    friend bool operator==(const WrittenFile&, const WrittenFile&) = default;
  };
  static std::optional<WrittenFile> IdentityOf(const std::filesystem::path& file);
  std::filesystem::path workingCopy_;
  std::optional<WrittenFile> written_;
};

}  // namespace shell
