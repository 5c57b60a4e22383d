#pragma once
// The channel mixer ("Mixer"): for each of the 16 parts its dials, solo and
// mute buttons and volume slider, the master levels, the equaliser of the
// program configuration and the instrument-style display (editors/Display.h).
// A change the user makes is stored and then sent through the live parameter
// sender; a refresh from the model sends nothing. A plain widget at the top
// left of the main window's MDI area; at most one exists (Global_mixer) and
// GlobalMixerOn is set while it does. User-interface thread only.

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editors/Display.h"
#include "editors/Services.h"
#include "editors/live/Registry.h"

class QGroupBox;

namespace controls {
class TIcAnalogCControl;
class TIcDial;
class TIcVSlider;
class TIcColBitBtn;
}  // namespace controls

namespace editors {

// A label that reports a mouse press and a double click.
class TMixerLabel : public QLabel {
 public:
  explicit TMixerLabel(const QString& text, QWidget* parent = nullptr);
  std::function<void()> onMouseDown;
  std::function<void()> onDblClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The four display-mode buttons.
enum class DisplayMode { Pan, Vol, Rev, Chorus };

// The channel mixer ("Mixer"): for each of the 16 parts its chorus, reverb and
// pan dials, solo and mute buttons and volume slider; the master level, chorus
// and reverb levels; the equaliser of the chosen program configuration; and at
// the top the instrument-style display (editors/Display.h).
//
// Every control shows a value of the set-up model and writes it back; a change
// the user makes is stored first and then sent through the live parameter
// sender. A refresh from the model (activation, Aggiorna_parte) raises the
// echo guard, so it sends nothing and leaves the model as it is.
//
// Mute and solo: a part is muted (MuteBtn_status) when its own mute is on or
// while another part is soloed. The solo lives beside the model, not in the
// buttons, so it survives every refresh, the window closing, and a solo
// started from the part editor while the mixer is closed.
class TGlobal_mixer : public QWidget, public TMixerDisplay, private Uses<IToolWindows, IWindowOpeners> {
 public:
  static constexpr int kWidth = 578;
  static constexpr int kHeight = 435;

  explicit TGlobal_mixer(QWidget* parent = nullptr);
  ~TGlobal_mixer() override;
  TGlobal_mixer(const TGlobal_mixer&) = delete;
  TGlobal_mixer& operator=(const TGlobal_mixer&) = delete;

  // Each time the window becomes the active child window: every control from
  // the model under the echo guard, captions, part labels, presence marks.
  void FormActivate();
  // Shows the equaliser panel of a program configuration (0..2 bass boost,
  // 3 DSP equaliser, 4 three-band equaliser, none otherwise) and shows the
  // model's values on it.
  void ShowEqualizerPanel(int config);
  // Fills the display's background and the part labels' background with
  // ColorDisplayBG and erases the columns.
  void SetDisplayColours();

  // Strip p (1..16).
  controls::TIcDial& ChoDial(int p) const { return *strip(p).dials[0]; }
  controls::TIcDial& RevDial(int p) const { return *strip(p).dials[1]; }
  controls::TIcDial& PanDial(int p) const { return *strip(p).dials[2]; }
  controls::TIcColBitBtn& SoloBtn(int p) const { return *strip(p).solo; }
  controls::TIcColBitBtn& MuteBtn(int p) const { return *strip(p).mute; }
  controls::TIcVSlider& VolSlider(int p) const { return *strip(p).vol; }
  TMixerLabel& VolLabel(int p) const { return *strip(p).volLabel; }
  TMixerLabel& PartLabel(int p) const { return *strip(p).partLabel; }

  // Masters and equalisers.
  controls::TIcVSlider& VolMaster() const { return *volMaster_; }
  QLabel& PanVal() const { return *panVal_; }
  controls::TIcDial& choMaster() const { return *choMaster_; }
  controls::TIcDial& revMaster() const { return *revMaster_; }
  controls::TIcDial& rev2Master() const { return *rev2Master_; }
  controls::TIcVSlider& GainSlider() const { return *gainSlider_; }
  controls::TIcVSlider& FreqSlider() const { return *freqSlider_; }
  QLabel& GainLabel() const { return *gainLabel_; }
  QLabel& FreqLabel() const { return *freqLabel_; }
  controls::TIcVSlider& DspEqLow() const { return *dspEqLow_; }
  controls::TIcVSlider& DspEqHi() const { return *dspEqHi_; }
  QLabel& DspLowLabel() const { return *dspLowLabel_; }
  QLabel& DspHiLabel() const { return *dspHiLabel_; }
  // IcVSlider1..3: Low, Mid, High.
  controls::TIcVSlider& EqBand(int band) const { return *eqBand_.at(static_cast<std::size_t>(band)); }
  QGroupBox& BassBoostQk9Panel() const { return *bassBoostPanel_; }
  QGroupBox& EqualizerJamletPanel() const { return *dspPanel_; }
  QGroupBox& X1Equalizer() const { return *x1Panel_; }

  // The display.
  TDisplayColumn& DisBar(int p) const override { return *strip(p).column; }
  QLabel& DisplayLabel(int p) const override { return *strip(p).displayLabel; }
  QLabel& ChannelProgram() const override { return *channelProgram_; }
  controls::TIcColBitBtn& ModeButton(DisplayMode m) const {
    return *modeButtons_.at(static_cast<std::size_t>(m));
  }
  bool AnyDisplayModeDown() const override;

  // Strip refresh and the buttons of the mute and solo state (see the free
  // operations below, which are the entry points for other windows).
  void RefreshStrip(int p, bool RunTime);
  void RefreshMasters();
  void ReleaseModeButtons();

  // One family of strip dials (chorus, reverb, pan): its table row.
  struct DialFamily;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Strip {
    std::array<controls::TIcDial*, 3> dials{};  // chorus, reverb, pan
    controls::TIcColBitBtn* solo = nullptr;
    controls::TIcColBitBtn* mute = nullptr;
    controls::TIcVSlider* vol = nullptr;
    TMixerLabel* volLabel = nullptr;
    TMixerLabel* partLabel = nullptr;
    TDisplayColumn* column = nullptr;
    QLabel* displayLabel = nullptr;
  };
  const Strip& strip(int p) const { return strips_.at(static_cast<std::size_t>(p - 1)); }
  Strip& strip(int p) { return strips_.at(static_cast<std::size_t>(p - 1)); }

  void BuildDisplay();
  void BuildStrips();
  void BuildMasters();
  void BuildEqualisers();
  void ApplyDisplayMode(DisplayMode m);
  // Draws every part's bar of the display mode m.
  void DrawModeBars(DisplayMode m);

  // Strip handlers, one per family; p is the part.
  void DialValueChange(const DialFamily& f, int p);
  void DialValueChanged(const DialFamily& f, int p);
  void DialMouseDown(const DialFamily& f, int p);
  void VolValueChange(int p);
  void MuteClick(int p);
  void SoloClick(int p);

  // Equaliser handlers.
  void BassBoostChange(bool frequency);
  void BassBoostCaption(bool frequency);
  void DspChange(bool high);
  void EqBandChange(int band);
  void RefreshEqualiser();

  std::array<Strip, 16> strips_{};
  std::array<controls::TIcColBitBtn*, 4> modeButtons_{};
  QWidget* display_ = nullptr;
  QLabel* channelProgram_ = nullptr;
  controls::TIcVSlider* volMaster_ = nullptr;
  QLabel* panVal_ = nullptr;
  controls::TIcDial* choMaster_ = nullptr;
  controls::TIcDial* revMaster_ = nullptr;
  controls::TIcDial* rev2Master_ = nullptr;
  QGroupBox* bassBoostPanel_ = nullptr;
  QGroupBox* dspPanel_ = nullptr;
  QGroupBox* x1Panel_ = nullptr;
  controls::TIcVSlider* gainSlider_ = nullptr;
  controls::TIcVSlider* freqSlider_ = nullptr;
  QLabel* gainLabel_ = nullptr;
  QLabel* freqLabel_ = nullptr;
  controls::TIcVSlider* dspEqLow_ = nullptr;
  controls::TIcVSlider* dspEqHi_ = nullptr;
  QLabel* dspLowLabel_ = nullptr;
  QLabel* dspHiLabel_ = nullptr;
  std::array<controls::TIcVSlider*, 3> eqBand_{};
};

// The mixer while it exists, else null.
TGlobal_mixer* Global_mixer();

// ---- Operations for the other windows.

// Refreshes strip Parte_index (1..16) from the model, for part 1 also the
// master controls; with RunTime false also its mute and solo buttons. Runs
// under the echo guard: it sends nothing. Nothing while the mixer is closed.
void Aggiorna_parte(int Parte_index, bool RunTime);
// Clears the mute and solo state of every part and, while the mixer exists,
// releases its buttons (and the part editor's solo and mute buttons).
void mute_solo_off();
// Solos `part`: silences every other part at once (controllers 120, 121, 123
// with 0, parts in ascending order) and mutes it. Works with the mixer closed.
void Solo_part(int part);
// Ends a solo: every part whose own mute is off plays again.
void All_part_play();
// Opens the part editor on part `parte` (SelectPart).
void Apri_parte_su_form_part(int parte);
// Releases the four display-mode buttons.
void Spegni_tutti_i_bottoni();

// The part soloed in the mixer or the part editor, 0 when none.
int SoloedPart();
// Sets a part's own mute (the mixer's and the part editor's mute buttons) and
// its MuteBtn_status: muted when its own mute is on or another part is soloed.
void SetOwnMute(int part, bool on);
// A part's own mute.
bool OwnMute(int part);

// Position of the DSP equaliser's sliders (0..12, 6 = flat) for an instrument
// byte (64 = flat, 2 per step), and back.
int DspPosition(std::uint8_t instrumentByte);
std::uint8_t DspByte(int position);

}  // namespace editors
