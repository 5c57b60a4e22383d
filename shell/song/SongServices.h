#pragma once
// The services the song workflow and the shell's windows use of the main
// window, one small interface per concern, provided through the registry
// (editors/live/Registry.h). The main window provides each while it lives.
// User-interface thread only.

#include <filesystem>
#include <string>

#include "editors/live/LiveSender.h"
#include "midi/MidiData.h"
#include "midi/OutputPort.h"
#include "midi/Player.h"

namespace shell {

// The main window as the song sees it: its title and its message loop.
class ISongWindow {
 public:
  static constexpr const char* kServiceName = "song window";
  virtual ~ISongWindow() = default;
  // The window title, which shows the open song and its change mark.
  virtual std::string Title() const = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Window messages waiting are handled (user input keeps waiting).
  virtual void ProcessPendingMessages() = 0;
  // A take belongs to the song it was recorded on: it goes with the song.
  virtual void DiscardTake() = 0;
  // Every part's mute and solo cleared, on the mixers' buttons too.
  virtual void ClearMuteSolo() = 0;
};

// The transport bar's buttons and displays; while there is no bar, no
// button is down and what it would show goes nowhere.
class ITransportBar : public editors::ITransportState {
 public:
  static constexpr const char* kServiceName = "transport bar";
  // The Play button is down.
  virtual bool PlayDown() const = 0;
  // Play, Rec, Stop, fast forward and rewind released.
  virtual void ReleaseButtons() = 0;
  // A song was loaded into the player, which stands at its start: the
  // position bar spans `lastBar` bars (from 0) and stands at 0; the position,
  // time and tempo displays show the player's position.
  virtual void SongLoaded(int lastBar) = 0;
  // The position, time and tempo displays and the position bar show where
  // the player stands now.
  virtual void ShowPlayerPosition() = 0;
};

// The windows that show the song; each request does nothing while its
// window does not exist.
class ISongViews {
 public:
  static constexpr const char* kServiceName = "song views";
  virtual ~ISongViews() = default;
  // The voice browser names part `part` from its program and bank (it may
  // also change the part's program and bank).
  virtual void NamePart(int part) = 0;
  // Part `part` shown in the open windows, sending nothing.
  virtual void ShowPart(int part) = 0;
  // The channel mixer: its display's part labels greyed and "Opening..: "
  // with the song's name; after the read, the labels and columns refreshed.
  virtual void MixerOpening(const std::string& fileName) = 0;
  virtual void MixerSongRead() = 0;
  // The preferences' default-folder check box follows the setting.
  virtual void DefaultFolderChanged() = 0;
  // The part editor redraws its curves.
  virtual void RedrawPartCurves() = 0;
  // The song opened joins the recent files.
  virtual void AddHistoryFile(const std::filesystem::path& file) = 0;
  // An open ended, completed (`newSong`) or not: what the live display
  // showed of what was sent before (meters, keys) is let go; a new song also
  // leaves the loop of the song before.
  virtual void SongChanged(bool newSong) = 0;
};

// The player components the song is loaded into and the transport bar
// drives, and the output port every window sends through; owned by the main
// window.
struct SongPlayer {
  static constexpr const char* kServiceName = "player";
  midi::TMidiData& MidiData1;
  midi::TTrackOutputs& TrackOutputs1;
  midi::TMidiPlayer& MidiPlayer1;
  midi::TMidiOutputPort& MidiOutputPort1;
};

}  // namespace shell
