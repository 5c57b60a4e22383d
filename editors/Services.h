#pragma once
// The services a window may use, one small interface per concern, provided
// through the registry (editors/live/Registry.h). The main window provides the
// desktop, the window openers, the song, the output and the take; the tool
// windows answer the tool-window and live-view requests themselves
// (EditorLinks). A request to a tool window that does not exist does
// nothing. User-interface thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/GlobalVar.h"

class QDialog;
class QWidget;

namespace editors {

class TFormPart;

// Help pages, modal dialogs and the few answers the desktop gives.
class IDesktop {
 public:
  static constexpr const char* kServiceName = "desktop";
  virtual ~IDesktop() = default;
  // Opens a local help page (relative to the program folder).
  virtual void OpenHelp(const std::string& page) = 0;
  // Runs a modal dialog and returns its result (QDialog::exec).
  virtual int ExecModal(QDialog& dialog) = 0;
  // The width of the screen in pixels.
  virtual int ScreenWidth() const = 0;
  // The colour the user picks, starting from `initial`; none when the user
  // cancels.
  virtual std::optional<engine::TColor> ChooseColour(QWidget* parent, engine::TColor initial) = 0;
  // A pause of `ms` milliseconds while the user interface repaints.
  virtual void Pause(int ms) = 0;
};

// The main window's commands that open tool windows or restyle them.
class IWindowOpeners {
 public:
  static constexpr const char* kServiceName = "window openers";
  virtual ~IWindowOpeners() = default;
  // Shows the part editor, making it when it does not exist.
  virtual void ShowPartEditor() = 0;
  // Opens (or shows) the drum mixer, the keyboard window, the vocal
  // harmonizer editor.
  virtual void OpenDrumMixer() = 0;
  virtual void OpenKeyboard() = 0;
  virtual void ShowVocalizer() = 0;
  // The display colours applied to the open windows.
  virtual void ApplyDisplayColours() = 0;
};

// The open song and the player.
class ISongControl {
 public:
  static constexpr const char* kServiceName = "song";
  virtual ~ISongControl() = default;
  // A song is open.
  virtual bool SongOpen() const = 0;
  // The transport bar's Play button is down.
  virtual bool PlayDown() const = 0;
  // The song stopped when it plays and the transport buttons released.
  virtual void StopPlayback() = 0;
  // Closes the current song; with `ask`, first offers to save a modified
  // one. False when the song stays as it was.
  virtual bool CloseSong(bool ask) = 0;
  // The working copy read again, `merge` filling the new current container
  // from it, written back and reloaded into the player; false (reported)
  // when the working copy could not be read or written.
  virtual bool MergeWorkingCopy(const std::function<void()>& merge) = 0;
  // The song marked modified, unless it is already ("*" joins the title).
  virtual void MarkSongModified() = 0;
};

// The output device and the player's track outputs.
class IOutput {
 public:
  static constexpr const char* kServiceName = "output";
  virtual ~IOutput() = default;
  // Before Play or Rec starts the song: whether the output device can take
  // it (opened again when it had gone away); when not, the user has been
  // told.
  virtual bool OutputReady() = 0;
  // The output device went away while the song played (the player has
  // stopped): the user is told and the device let go of.
  virtual void OutputLost() = 0;
  // Makes device `index` the output device.
  virtual void MidiOpen(int index) = 0;
  // The player's track outputs take each part's bank and program.
  virtual void SetPatchForPosition() = 0;
};

// The take recorder and its take window.
class ITakeControl {
 public:
  static constexpr const char* kServiceName = "take";
  virtual ~ITakeControl() = default;
  // Rec starts: the per-channel recording counts cleared.
  virtual void ClearOverdubCounts() = 0;
  // Rec ends: something was recorded and the recorded list exists.
  virtual bool TakeRecorded() = 0;
  // The take window made (TakeOn then set).
  virtual void OpenTakeWindow() = 0;
  // Nothing was recorded: the recorded list, if any, is freed.
  virtual void FreeRecordedList() = 0;
};

// The requests between the tool windows; each does nothing (or finds
// nothing) while its window does not exist.
class IToolWindows {
 public:
  static constexpr const char* kServiceName = "tool windows";
  virtual ~IToolWindows() = default;
  // The drum mixer, the keyboard window: closes itself.
  virtual void CloseDrumMixer() = 0;
  virtual void CloseKeyboard() = 0;
  // The keyboard window's keyboard releases every pressed key without
  // sending note-offs.
  virtual void KeyboardAllNotesOff() = 0;
  // The voice browser shows itself modally for the part SelectPart.
  virtual void ShowVoiceBrowser() = 0;
  // The instruments of the named drum set, in list order (the first is note
  // 17); none: the list is not known and stays as it is.
  virtual std::optional<std::vector<std::string>> DrumSetInstruments(const std::string& drumSet) = 0;
  // The drum-note editor loads its dials for `note`.
  virtual void VisualizzaDialDrum(int note) = 0;
  // The drum-note editor connects its handlers to the drum panel of `form`;
  // asked once when the part editor is made.
  virtual void AttachDrumNoteEditor(TFormPart& form) = 0;
  // The part editor: shows tab `tab` (0..15) and runs its part-change
  // handler; its solo button is down; its solo and mute buttons released;
  // its display shapes and labels painted ColorDisplayBG.
  virtual void SelectPartEditorTab(int tab) = 0;
  virtual bool PartEditorSoloDown() const = 0;
  virtual void ReleasePartEditorSoloMute() = 0;
  virtual void PartEditorDisplayColours() = 0;
  // The windows that take the 3D/2D look (null while one does not exist).
  virtual QWidget* DrumMixerWindow() const = 0;
  virtual QWidget* PartEditorWindow() const = 0;
  virtual QWidget* EffectsWindow() const = 0;
  virtual QWidget* VocalizerWindow() const = 0;
};

// The live display's refreshes of the tool windows, each asked only while
// the window's flag (PartOn, GlobalMixerOn, KeyboardOn, ...) says that it
// exists.
class ILiveViews {
 public:
  static constexpr const char* kServiceName = "live views";
  virtual ~ILiveViews() = default;
  // The part editor's LED meter (0 without one), its controller choice
  // (0 expression, 1 modulation, 2 portamento time; -1 without one), and
  // its parameters of part `part` shown.
  virtual int PartEditorDinMeter() const = 0;
  virtual void SetPartEditorDinMeter(int position) = 0;
  virtual int PartEditorControllerChoice() const = 0;
  virtual void RefreshPartEditor(int part) = 0;
  // The channel mixer: the part's activity bar, its presence mark (value
  // 128), its strip (mute and solo included).
  virtual void Disegna_Barra_dinamica(int part, int velocity) = 0;
  virtual void Disegna_Barre(int part, int value) = 0;
  virtual void Aggiorna_parte(int part) = 0;
  // The keyboard window's key shown pressed or released, without firing the
  // keyboard's own note event.
  virtual void KeyboardPressNote(int note) = 0;
  virtual void KeyboardReleaseNote(int note) = 0;
  // The song-wide tool windows refreshed: the vocal harmonizer editor, the
  // effects editor, the drum mixer, the oriental scale editor.
  virtual void RefreshVocalizer() = 0;
  virtual void RefreshEffects() = 0;
  virtual void RefreshDrumMixer() = 0;
  virtual void RefreshScale() = 0;
};

// The desktop's own answers, for the implementations of IDesktop: the
// dialog run modally, the primary screen's width, the desktop's colour
// dialog over `parent`, a pause that keeps repainting.
namespace desktop {
int RunModal(QDialog& dialog);
int ScreenWidth();
std::optional<engine::TColor> PickColour(QWidget* parent, engine::TColor initial);
void Pause(int ms);
}  // namespace desktop

}  // namespace editors
