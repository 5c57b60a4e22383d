#pragma once
// The vocal harmonizer editor ("Vocalizer"): the song's harmonizer settings,
// the record Voc of the set-up model, on four pages. Every change is stored in
// Voc and sent at once through the live parameter sender. A plain widget in
// the main window's MDI area (330 x 325, no maximise button); at most one
// exists (FormVocalizer) and VocalizerOn is set while it does. Closing it
// frees it. User-interface thread only.

#include <QPointer>
#include <QWidget>
#include <array>
#include <string>

#include "editors/Services.h"
#include "editors/live/Registry.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace controls {
class TIcAnalogCControl;
class TIcColBitBtn;
class TIcLED;
}  // namespace controls

namespace kit {
class TKitGroupBox;
}

namespace editors {

// The pages:
//   "General Settings"    the four mode buttons, the preset list of the mode
//                         and the part whose notes drive the harmony;
//   "General Parameters"  direct and harmony volumes, limiter, lead voice;
//   "Effects"             vibrato and the reverb and delay sends;
//   "Equalizer"           the direct and the harmony three-band equalisers.
//
// Every change is stored in Voc and sent at once through the live parameter
// sender: mode and preset, part assignment, lead and the effect sends as
// instrument parameter messages; volumes, limiter, vibrato and equalisers as
// NRPNs on part 1's channel, whichever part the harmonizer is assigned to.
//
// A mode button only fills the preset list; nothing is sent until a preset is
// clicked. The refresh shows the mode button of Voc.Mode with its list and the
// preset selected, so that the list always belongs to the checked mode.
//
// Opening the window refreshes it from Voc without the echo guard: every
// knob whose position differs from its starting position (the model's
// default) sends its value and stores it back. A refresh from the live
// display runs under the guard and sends nothing.
//
// In program configuration 3 only the keyboard-harmony mode is offered and
// the lead switch is hidden.
class TFormVocalizer : public QWidget, private Uses<IDesktop> {
 public:
  static constexpr int kWidth = 330;
  static constexpr int kHeight = 325;
  static constexpr const char* kHelpPage = "help/vocalizer.html";

  // The mode buttons, in the order of their table.
  enum Mode { KeybHMode, FixedIntMode, VocalEffMode, MidiModeMode, kModes };

  explicit TFormVocalizer(QWidget* parent = nullptr);
  ~TFormVocalizer() override;
  TFormVocalizer(const TFormVocalizer&) = delete;
  TFormVocalizer& operator=(const TFormVocalizer&) = delete;

  // The window from Voc: the mode button and preset list of Voc.Mode with
  // Voc.Preset selected, the assigned part, the volumes, the buttons shown in
  // the program configuration, limiter and lead with their lamps, the other
  // knobs. Lists and buttons are set silently; a knob that moves fires its
  // handler (which sends unless the echo guard is raised, and stores).
  void Aggiorna_parametri_visualizzazione_vocalizer();

  controls::TIcColBitBtn& ModeButton(Mode m) const { return *modeButtons_.at(static_cast<std::size_t>(m)); }
  controls::TIcColBitBtn& KeybH() const { return ModeButton(KeybHMode); }
  controls::TIcColBitBtn& FixedInt() const { return ModeButton(FixedIntMode); }
  controls::TIcColBitBtn& VocalEff() const { return ModeButton(VocalEffMode); }
  controls::TIcColBitBtn& MidiMode() const { return ModeButton(MidiModeMode); }
  QListWidget& ListBox1() const { return *presets_; }
  QComboBox& PartAssign() const { return *partAssign_; }
  controls::TIcColBitBtn& VocLimiter() const { return *limiter_; }
  controls::TIcColBitBtn& VocLead() const { return *lead_; }
  controls::TIcLED& IcLED1() const { return *limiterLed_; }
  controls::TIcLED& IcLED2() const { return *leadLed_; }
  kit::TKitGroupBox& LeadGroup() const { return *leadGroup_; }
  QTabWidget& Notebook() const { return *notebook_; }
  QPushButton& Button1() const { return *close_; }  // "Close"
  QPushButton& Button3() const { return *help_; }   // "Help"
  // The knob of that name ("DirectVol", "DireMid", ...), nullptr for another.
  controls::TIcAnalogCControl* Knob(const std::string& name) const;

  // Handlers of the buttons and lists (the controls call them; public so that
  // the main window and tests can act as the user).
  void ModeClick(Mode m);
  void ListBox1Click();
  void PartAssignChange();
  void VocLimiterClick();
  void VocLeadClick();
  void Button1Click();
  void Button3Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Build();
  void BuildGeneralSettings(QWidget* page);
  void BuildGeneralParameters(QWidget* page);
  // The preset list holds mode m's items (refilled only when it holds
  // another mode's).
  void FillPresets(Mode m);
  // Knob `row` (index into the knob table) changed.
  void KnobValueChange(std::size_t row);
  void Release();

  static constexpr std::size_t kKnobCount = 13;
  std::array<controls::TIcColBitBtn*, kModes> modeButtons_{};
  std::array<controls::TIcAnalogCControl*, kKnobCount> knobs_{};
  int listMode_ = -1;  // the mode whose items the preset list holds
  QListWidget* presets_ = nullptr;
  QComboBox* partAssign_ = nullptr;
  controls::TIcColBitBtn* limiter_ = nullptr;
  controls::TIcColBitBtn* lead_ = nullptr;
  controls::TIcLED* limiterLed_ = nullptr;
  controls::TIcLED* leadLed_ = nullptr;
  kit::TKitGroupBox* leadGroup_ = nullptr;
  QTabWidget* notebook_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* help_ = nullptr;
};

// The harmonizer editor while it exists, else null.
TFormVocalizer* FormVocalizer();

// The refresh that the live display calls for part 1 (with the echo guard
// raised): the open editor from Voc; nothing while VocalizerOn is off.
void Aggiorna_parametri_visualizzazione_vocalizer();

}  // namespace editors
