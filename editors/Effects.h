#pragma once
// The effects editor ("Effect"): the song-wide effect blocks of the set-up
// model, reverb (Rev1, Rev2), chorus (Cho1), delay (Del1) and distortion
// (Dist1), on the pages "Reverb", "Chorus", "Delay" and "Distorsor". A change
// is sent through the live parameter sender and stored in its record. A plain
// widget in the main window's MDI area; at most one exists (Finestra_Effect)
// and EffectOn is set while it does. Closing it frees it. User-interface
// thread only.

#include <QPointer>
#include <QWidget>
#include <array>
#include <string>

#include "editors/Services.h"
#include "editors/live/Registry.h"

class QComboBox;
class QPushButton;
class QTabWidget;

namespace controls {
class TIcAnalogCControl;
}  // namespace controls

namespace editors {

// Each knob and level slider holds one byte of those records. A change sends
// the instrument parameter message of its byte through the live parameter
// sender and then stores the position in the record; the three delay levels
// (and likewise the three delay times) share one message that carries all
// three positions, centre, left, right. Choosing a type stores and sends the
// type and then loads the block's default values into the record and the
// controls, each control that moves sending its own message.
//
// The reverb-1 controls are hidden: the "Reverb" page edits reverb 2 only,
// but the reverb-1 controls are still refreshed and still send. Both reverb
// levels go on the reverb level parameter and both types on the reverb type
// parameter.
//
// Opening the window refreshes it from the records without the echo guard:
// every control whose position differs from its starting position (the
// model's default) sends its value and stores it back, so the instrument
// takes the song's effects. A refresh from the live display runs under the
// guard: the handlers then send nothing but still store the positions (a
// record value outside its control's range is stored clamped).
class TFinestra_Effect : public QWidget, private Uses<IDesktop> {
 public:
  static constexpr int kWidth = 646;
  static constexpr int kHeight = 315;
  static constexpr const char* kHelpPage = "help/effects.html";

  explicit TFinestra_Effect(QWidget* parent = nullptr);
  ~TFinestra_Effect() override;
  TFinestra_Effect(const TFinestra_Effect&) = delete;
  TFinestra_Effect& operator=(const TFinestra_Effect&) = delete;

  // Every control from the records, block by block (reverb 1, reverb 2,
  // chorus, delay, distortion): the knobs and the level, then the type list.
  // Setting a list's item fires nothing; a knob or slider that moves fires its
  // handler (which sends unless the echo guard is raised, and stores).
  void Aggiorna_parametri_visualizzazione_effetti();

  // The knob or level slider of that name ("cho_rate", "Rev2_lev", ...),
  // nullptr for another name.
  controls::TIcAnalogCControl* Control(const std::string& name) const;
  // The type list of that name ("Rev2_type", "Cho_type", ...), nullptr for
  // another name.
  QComboBox* TypeList(const std::string& name) const;
  QTabWidget& effects_type() const { return *tabs_; }
  QPushButton& Button1() const { return *close_; }  // "Close"
  QPushButton& Button3() const { return *help_; }   // "Help"

  // "Close": closes the window (and with it the MDI child that holds it).
  void Button1Click();
  // "Help": the local page help/effects.html.
  void Button3Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Build();
  // Knob or slider `row` (index into the control table) changed.
  void ValueChange(std::size_t row);
  // Type list `list` (index into the type table) chose an item.
  void TypeChange(std::size_t list);
  // Clears EffectOn and the instance when they are this window's.
  void Release();

  static constexpr std::size_t kControlCount = 24;
  static constexpr std::size_t kTypeCount = 5;
  std::array<controls::TIcAnalogCControl*, kControlCount> controls_{};
  std::array<QComboBox*, kTypeCount> lists_{};
  QTabWidget* tabs_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* help_ = nullptr;
};

// The effects editor while it exists, else null.
TFinestra_Effect* Finestra_Effect();

// The refresh that the live display calls for part 1 (with the echo guard
// raised): the open editor from the records; nothing while EffectOn is off.
void Aggiorna_parametri_visualizzazione_effetti();

}  // namespace editors
