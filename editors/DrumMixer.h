#pragma once
// The drum mixer ("Drum Mixer"): one column per drum group of the drum kit
// with solo, mute, volume, pan, reverb and chorus. The values live in
// ParteDrum and ParteDrum2; every change is stored and sent at once as an NRPN
// on the channel of the part SelectPart. A plain widget in the main window's
// MDI area; at most one exists (DrumMixer()) and DrumMixerOn is set while it
// does. Closing it frees it. User-interface thread only.

#include <QPointer>
#include <QWidget>
#include <array>

#include "editors/Services.h"
#include "editors/live/Registry.h"

class QGroupBox;
class QLabel;

namespace controls {
class TIcColBitBtn;
class TIcDial;
class TIcVSlider;
}  // namespace controls

namespace engine {
struct TParteDrum;
}

namespace editors {

// The drum mixer ("Drum Mixer"): one column per drum group of the drum kit
// (kick, snare, hi-hat, ...) with a solo and a mute switch, a volume slider
// (0..126) and pan, reverb and chorus dials. The values live in ParteDrum
// (groups 1..10) and ParteDrum2 (groups 11..15); every change is stored and
// sent at once as an NRPN (CC99 quantity, CC98 group, CC6 value) on the
// channel of the part SelectPart.
//
// Groups 1 to 9 are always shown; group 10's column never is (its controls
// still follow the model); groups 11 to 15 are shown only in program
// configuration 2.
//
// Mute and solo are carried out by sending group volumes; the stored volumes
// stay as they are. The switches' states are kept beside the model (the Mute
// and Solo fields of the groups), so a drum mixer opened again shows the
// groups that the instrument still holds silent.
//
// Activating the window makes part 10 the selected part (and shows it in the
// part editor) and refreshes the controls from the model without the echo
// guard: a control whose position differs from the model sends the model's
// value, so the instrument follows what the window shows.
class TDrumMixer : public QWidget, private Uses<IDesktop> {
 public:
  static constexpr int kGroups = 15;
  static constexpr int kColumnWidth = 31;
  static constexpr int kHeight = 333;
  static constexpr int kMaxWidth = 452;
  // The three dials of a column.
  enum Knob { PanKnob, RevKnob, ChoKnob };

  explicit TDrumMixer(QWidget* parent = nullptr);
  ~TDrumMixer() override;
  TDrumMixer(const TDrumMixer&) = delete;
  TDrumMixer& operator=(const TDrumMixer&) = delete;

  // Every slider and dial of the 15 groups from ParteDrum and ParteDrum2. No
  // guard of its own: the caller raises it when nothing may be sent.
  void Aggiorna_parametri_visualizzazione_DrumMixer();
  // Solo of group g (1..15): every other group silent, g at its volume.
  void solo_drumpart(int g);
  // End of a solo: every group whose mute switch is up at its volume.
  void All_drumpart_play();

  // Each time the window becomes the active child window.
  void FormActivate();
  // The width of the window by the configuration's column count.
  static int WidthFor(int config);

  // Group g's controls (1..15).
  controls::TIcColBitBtn& SoloBtn(int g) const { return *column(g).solo; }
  controls::TIcColBitBtn& MuteBtn(int g) const { return *column(g).mute; }
  controls::TIcVSlider& VolSlider(int g) const { return *column(g).volume; }
  controls::TIcDial& Dial(int g, Knob k) const { return *column(g).dials.at(static_cast<std::size_t>(k)); }
  QGroupBox& Column(int g) const { return *column(g).box; }
  QLabel* ColumnLabel(int g) const { return column(g).label; }
  QWidget& Panel1() const { return *panel1_; }

  // One row of the group table and of the quantity table (defined in the
  // implementation).
  struct GroupRow;
  struct KnobRow;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct ColumnControls {
    QGroupBox* box = nullptr;
    QLabel* label = nullptr;
    controls::TIcColBitBtn* solo = nullptr;
    controls::TIcColBitBtn* mute = nullptr;
    controls::TIcVSlider* volume = nullptr;
    std::array<controls::TIcDial*, 3> dials{};
  };
  const ColumnControls& column(int g) const { return columns_.at(static_cast<std::size_t>(g - 1)); }
  ColumnControls& column(int g) { return columns_.at(static_cast<std::size_t>(g - 1)); }

  void Build();
  void RestoreCaptions();

  // Handlers, one per family; the group (and the dial) say which control.
  void VolumeValueChange(int g);
  void DialValueChange(int g, Knob k);
  void DialMouseDown(int g, Knob k);
  void MuteClick(int g);
  void SoloClick(int g);

  std::array<ColumnControls, kGroups> columns_{};
  QWidget* panel1_ = nullptr;
  QPointer<QWidget> placedIn_;  // the MDI sub-window, once placed
};

// The drum mixer while it exists, else null.
TDrumMixer* DrumMixer();

// The live display's refresh (it raises the echo guard around it); nothing
// while DrumMixerOn is off.
void Aggiorna_parametri_visualizzazione_DrumMixer();
// Closes the drum mixer when it exists (the part editor's "Drum Mixer"
// button while the window is open).
void CloseDrumMixer();

// The drum group g (1..15) of the edited set-up.
engine::TParteDrum& DrumGroup(int g);

}  // namespace editors
