#pragma once
// What the transport bar and the live display take from the main window: the
// player components it owns, whether a song is open, how modal dialogs and
// help pages are shown, and the calls into the tool windows.
//
// The tool windows fill their hooks when they are made; each hook is called
// only while its window's flag (PartOn, GlobalMixerOn, KeyboardOn, ...) says
// that the window exists, and an empty hook is left alone.

#include <functional>
#include <string>

#include "midi/OutputPort.h"
#include "midi/Player.h"

class QDialog;

namespace shell {

// The part editor (filled by the part editor window; called while PartOn).
struct PartEditorHooks {
  std::function<int()> DinMeter;          // its LED meter's position
  std::function<void(int)> SetDinMeter;   // sets it
  std::function<int()> ControllerChoice;  // ComboBox2: 0 expression, 1 modulation, 2 portamento time
  std::function<void(int part)> Refresh;  // Aggiorna_Visualizzazione_Parametri_parte
};

// The channel mixer and its display (filled by the channel mixer; called
// while GlobalMixerOn).
struct MixerHooks {
  std::function<void(int part, int velocity)> Disegna_Barra_dinamica;  // the part's activity bar
  std::function<void(int part, int value)> Disegna_Barre;              // the presence mark (value 128)
  std::function<void(int part)> Aggiorna_parte;  // the part's strip, mute and solo included
};

// The keyboard window (filled by it; called while KeyboardOn). Keys are
// shown pressed or released without firing the keyboard's own note event.
struct KeyboardHooks {
  std::function<void(int note)> PressNote;
  std::function<void(int note)> ReleaseNote;
};

// The song-wide tool windows, refreshed for part 1 (each filled by its
// window; called while its flag is set).
struct ToolWindowHooks {
  std::function<void()> RefreshVocalizer;  // vocal harmonizer editor, VocalizerOn
  std::function<void()> RefreshEffects;    // effects editor, EffectOn
  std::function<void()> RefreshDrumMixer;  // drum mixer, DrumMixerOn
  std::function<void()> RefreshScale;      // oriental scale editor, ArKeyboardOn
};

// The take recorder and its take window (filled by the take window's module).
struct TakeHooks {
  // Clears the 17 per-channel recording counts (Channel_overdub_data).
  std::function<void()> ClearOverdubCounts;
  // Something was recorded (a count is not 0) and the recorded list exists.
  std::function<bool()> Recorded;
  // Creates the take window (TakeOn then set).
  std::function<void()> OpenTakeWindow;
  // Nothing was recorded: the recorded list, if any, is freed.
  std::function<void()> FreeRecordedList;
};

struct TransportLinks {
  midi::TMidiPlayer* player = nullptr;
  midi::TTrackOutputs* trackOutputs = nullptr;
  midi::TMidiOutputPort* port = nullptr;  // the main output port

  // A song is open; empty: engine::fsMidifileOpen.
  std::function<bool()> SongOpen;
  // Runs a modal dialog and returns its result; empty: QDialog::exec.
  std::function<int(QDialog&)> ExecModal;
  // Opens a local help page; empty: OpenWebPage, the program's one launcher
  // (FileHistory.h), for the page under the program folder.
  std::function<void(const std::string& page)> OpenHelp;

  // Before Play or Rec starts the song: whether the output device can take
  // it (opened again when it had gone away); when not, the user has been told.
  // Empty: always ready.
  std::function<bool()> OutputReady;
  // The output device went away while the song played (the player has
  // stopped): the user is told and the device let go of.
  std::function<void()> OutputLost;
  PartEditorHooks partEditor;
  MixerHooks mixer;
  KeyboardHooks keyboard;
  ToolWindowHooks tools;
  TakeHooks take;
};

}  // namespace shell
