#pragma once
// What a window asks of the program around it, in one interface: the main
// window's services (help pages, the commands that open windows, the output
// device, the track outputs), the requests one tool window makes of another
// (the part editor's tab and solo for the channel mixer, the drum-note
// editor for the part editor, ...), and the few answers the user gives
// through the desktop (a colour, the width of the screen) that tests give
// instead.
//
// The main window installs its services with SetProgram when it is made and
// takes them away when it goes; the windows reach them through Program().
// Each request has a plain answer here, taken while nothing is installed: it
// does nothing, finds no window, or asks the desktop. EditorLinks answers the
// requests between the tool windows; the main window's services build on it.
// User-interface thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/GlobalVar.h"

class QDialog;
class QWidget;

namespace editors {

class TFormPart;

class ProgramServices {
 public:
  ProgramServices() = default;
  ProgramServices(const ProgramServices&) = delete;
  ProgramServices& operator=(const ProgramServices&) = delete;
  virtual ~ProgramServices() = default;

  // ---- The main window
  // Opens a local help page (relative to the program folder).
  virtual void OpenHelp(const std::string& page);
  // Runs a modal dialog and returns its result (QDialog::exec).
  virtual int ExecModal(QDialog& dialog);
  // The width of the screen in pixels: the primary screen's.
  virtual int ScreenWidth() const;
  // Shows the part editor, making it when it does not exist.
  virtual void ShowPartEditor();
  // Opens (or shows) the drum mixer, the keyboard window, the vocal
  // harmonizer editor.
  virtual void OpenDrumMixer();
  virtual void OpenKeyboard();
  virtual void ShowVocalizer();
  // The player's track outputs take each part's bank and program.
  virtual void SetPatchForPosition();
  // The display colours applied to the open windows.
  virtual void ApplyDisplayColours();
  // Makes device `index` the output device.
  virtual void MidiOpen(int index);
  // The colour the user picks, starting from `initial`; none when the user
  // cancels. The desktop's colour dialog over `parent`.
  virtual std::optional<engine::TColor> ChooseColour(QWidget* parent, engine::TColor initial);
  // A pause of `ms` milliseconds while the user interface repaints.
  virtual void Pause(int ms);

  // ---- The song and the player (the transport bar, the live display)
  // A song is open (fsMidifileOpen).
  virtual bool SongOpen() const;
  // Before Play or Rec starts the song: whether the output device can take
  // it (opened again when it had gone away); when not, the user has been
  // told. Ready.
  virtual bool OutputReady();
  // The output device went away while the song played (the player has
  // stopped): the user is told and the device let go of.
  virtual void OutputLost();

  // ---- The take recorder and its take window
  // Rec starts: the 17 per-channel recording counts cleared
  // (Channel_overdub_data).
  virtual void ClearOverdubCounts();
  // Rec ends: something was recorded (a count is not 0) and the recorded
  // list exists. Nothing.
  virtual bool TakeRecorded();
  // The take window made (TakeOn then set).
  virtual void OpenTakeWindow();
  // Nothing was recorded: the recorded list, if any, is freed.
  virtual void FreeRecordedList();

  // ---- The song workflow (the take window's Confirm, Cut Events)
  // The transport bar's Play button is down.
  virtual bool PlayDown() const;
  // The song stopped when it plays and the transport buttons released.
  virtual void StopPlayback();
  // Closes the current song; with `ask`, first offers to save a modified
  // one. False when the song stays as it was.
  virtual bool CloseSong(bool ask);
  // The working copy read again, `merge` filling the new current container
  // from it, written back and reloaded into the player; false (reported)
  // when the working copy could not be read or written.
  virtual bool MergeWorkingCopy(const std::function<void()>& merge);
  // The song marked modified, unless it is already ("*" joins the title).
  virtual void MarkSongModified();

  // ---- Between the tool windows
  // The drum mixer, the keyboard window: closes itself, while it exists.
  virtual void CloseDrumMixer();
  virtual void CloseKeyboard();
  // The keyboard window's keyboard releases every pressed key without
  // sending note-offs.
  virtual void KeyboardAllNotesOff();
  // The voice browser shows itself modally for the part SelectPart.
  virtual void ShowVoiceBrowser();
  // The instruments of the named drum set, in list order (the first is note
  // 17); none: the list is not known and stays as it is.
  virtual std::optional<std::vector<std::string>> DrumSetInstruments(const std::string& drumSet);
  // The drum-note editor loads its dials for `note`.
  virtual void VisualizzaDialDrum(int note);
  // The drum-note editor connects its handlers to the drum panel of `form`;
  // asked once when the part editor is made.
  virtual void AttachDrumNoteEditor(TFormPart& form);
  // The part editor, while it exists: shows tab `tab` (0..15) and runs its
  // part-change handler; its solo button is down; its solo and mute buttons
  // released; its display shapes and labels painted ColorDisplayBG.
  virtual void SelectPartEditorTab(int tab);
  virtual bool PartEditorSoloDown() const;
  virtual void ReleasePartEditorSoloMute();
  virtual void PartEditorDisplayColours();
  // The windows that take the 3D/2D look, each while it exists (null
  // otherwise).
  virtual QWidget* DrumMixerWindow() const;
  virtual QWidget* PartEditorWindow() const;
  virtual QWidget* EffectsWindow() const;
  virtual QWidget* VocalizerWindow() const;

  // ---- The live display's refreshes, each asked only while the window's
  // flag (PartOn, GlobalMixerOn, KeyboardOn, ...) says that it exists
  // The part editor's LED meter (0 without one), its controller choice
  // (ComboBox2: 0 expression, 1 modulation, 2 portamento time; -1 without
  // one), and its parameters of part `part` shown.
  virtual int PartEditorDinMeter() const;
  virtual void SetPartEditorDinMeter(int position);
  virtual int PartEditorControllerChoice() const;
  virtual void RefreshPartEditor(int part);
  // The channel mixer: the part's activity bar, its presence mark (value
  // 128), its strip (mute and solo included).
  virtual void Disegna_Barra_dinamica(int part, int velocity);
  virtual void Disegna_Barre(int part, int value);
  virtual void Aggiorna_parte(int part);
  // The keyboard window's key shown pressed or released, without firing the
  // keyboard's own note event.
  virtual void KeyboardPressNote(int note);
  virtual void KeyboardReleaseNote(int note);
  // The song-wide tool windows refreshed: the vocal harmonizer editor, the
  // effects editor, the drum mixer, the oriental scale editor.
  virtual void RefreshVocalizer();
  virtual void RefreshEffects();
  virtual void RefreshDrumMixer();
  virtual void RefreshScale();
};

// The services installed, or the plain answers while there are none.
ProgramServices& Program();
// Installs `services` (null: none) for every window; they must outlive the
// installation.
void SetProgram(ProgramServices* services);

}  // namespace editors
