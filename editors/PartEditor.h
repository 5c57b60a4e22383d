#pragma once
// The part editor ("GM Parts Editor"): every parameter of one part, the part
// SelectPart chosen by the tabs "Part 1" .. "Part 16". A change the user makes
// is stored in Parte[SelectPart] and sent through the live parameter sender on
// the part's channel; a refresh from the model sends nothing. A plain widget in
// the main window's MDI area; at most one exists (FormPart) and PartOn is set
// while it does. Closing it puts SelectPart back to 1. User-interface thread
// only.

#include <QPointer>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "editors/Services.h"
#include "editors/live/Registry.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QSpinBox;
class QTabBar;

namespace controls {
class TIcAnalogCControl;
class TIcColBitBtn;
class TIcDial;
class TIcHSlider;
class TIcVSlider;
class TLedLadderR;
}  // namespace controls

namespace kit {
class TKitGlyphLabel;
class TKitNImage;
}  // namespace kit

namespace editors {

class TDisplayColumn;
class TFormPart;

// The right-hand panels.
enum class PartPanel { Voice, Drum, Vocalizer };

// The common group on the left (volume, pan, reverb, chorus, the insert-effect
// switches and levels, solo and mute, key shift and velocity processing, the
// voice) is shown for every part. The right-hand side shows one panel by the
// part's kind: the voice panel (envelope, filter and vibrato with their
// curves, mono and legato, wah and the controllers, velocity filter, FM
// amplitudes), the drum panel (the single drum-instrument edit, the drum mixer
// and keyboard buttons, wah and the controllers) or the harmonizer panel.
//
// Every control shows a value of Parte[SelectPart] and writes it back; a
// change the user makes is sent through the live parameter sender on the
// part's channel. A refresh from the model (tab change, activation, the live
// display's refresh) raises the echo guard: the controls' handlers run and
// store the same values again, and nothing is sent.
class TFormPart : public QWidget, private Uses<IToolWindows, IWindowOpeners> {
 public:
  static constexpr int kWidth = 684;
  static constexpr int kHeight = 450;
  static constexpr int kLeft = 150;
  static constexpr int kTop = 96;

  explicit TFormPart(QWidget* parent = nullptr);
  ~TFormPart() override;
  TFormPart(const TFormPart&) = delete;
  TFormPart& operator=(const TFormPart&) = delete;

  // ---- Operations for the other windows.

  // Sets every control from Parte[part] and shows the panel of the part's
  // kind. The caller decides about the echo guard: without it, every control
  // whose shown value changes sends the model's value. Only the part the
  // window edits (SelectPart) is shown; another part changes nothing.
  void Aggiorna_Visualizzazione_Parametri_parte(int part);
  // The tab's part becomes the edited part and is shown without sending.
  void PartSelChange();
  // Shows tab `tab` (0..15) and runs PartSelChange.
  void SelectTab(int tab);
  // Releases the solo and mute buttons.
  void ReleaseSoloMute();
  // The configuration rule: configuration 3 hides Mono and Legato and
  // disables the velocity-filter controls.
  void FormShow();
  // Each time the window becomes the active child window.
  void FormActivate();
  // Selects the drum instrument of `note` (item note - 17) when it is one.
  void Visualizza_stato_DrumInst(int note);
  // The envelope, filter and vibrato curves from the dials.
  void Disegna_ADSR();
  void Disegna_TVF();
  void Disegna_LFO();
  void RedrawCurves();
  // Paints ColorDisplayBG into the curve boxes and redraws the curves.
  void SetDisplayColours();

  // The live display's needs: the level meter and the controller choice
  // (0 expression, 1 modulation, 2 portamento time).
  int DinMeterPosition() const;
  void SetDinMeter(int position);
  int ControllerChoice() const;

  PartPanel ShownPanel() const;

  // ---- Components, for the other windows' modules and for tests.
  QTabBar& PartSel() const { return *partSel_; }
  QLineEdit& VoceEdit() const { return *voceEdit_; }
  controls::TIcVSlider& VolSlider() const { return *volSlider_; }
  controls::TIcDial& PanDial() const { return *levelDials_[0]; }
  controls::TIcDial& RevDial() const { return *levelDials_[1]; }
  controls::TIcDial& ChDial() const { return *levelDials_[2]; }
  QLabel& ValueLabel(int row) const {
    return *valueLabels_.at(static_cast<std::size_t>(row));
  }  // Vol, Pan, Rev, Ch
  controls::TLedLadderR& DinMeter() const { return *dinMeter_; }
  // 0 rotor, 1 distortion, 2 delay.
  controls::TIcColBitBtn& InsertBtn(int i) const { return *insertBtns_.at(static_cast<std::size_t>(i)); }
  controls::TIcDial& InsertDial(int i) const { return *insertDials_.at(static_cast<std::size_t>(i)); }
  controls::TIcColBitBtn& SoloBtn() const { return *soloBtn_; }
  controls::TIcColBitBtn& MuteBtn() const { return *muteBtn_; }
  QSpinBox& KeyShift() const { return *keyShift_; }
  QSpinBox& VelOffset() const { return *velOffset_; }
  QComboBox& CompExp() const { return *compExp_; }

  QWidget& SoundPannel() const { return *soundPannel_; }
  kit::TKitGlyphLabel& Part_label() const { return *partLabel_; }
  TDisplayColumn& TVA_Paint() const { return *curveBoxes_[0]; }
  TDisplayColumn& TVF_Paint() const { return *curveBoxes_[1]; }
  TDisplayColumn& LFO_Paint() const { return *curveBoxes_[2]; }
  controls::TIcColBitBtn& IcMono() const { return *icMono_; }
  controls::TIcColBitBtn& IcLegato() const { return *icLegato_; }
  // The nine voice dials in table order: attack, decay, sustain, release,
  // vibrato delay, rate, depth, cut-off, resonance.
  controls::TIcDial& VoiceDial(int i) const { return *voiceDials_.at(static_cast<std::size_t>(i)); }
  controls::TIcColBitBtn& WhaBtn() const { return *whaBtn_; }
  QComboBox& ComboBox2() const { return *comboBox2_; }
  controls::TIcHSlider& TimeSlider() const { return *timeSlider_; }
  controls::TIcHSlider& AmountSlider() const { return *amountSlider_; }
  QLabel& Label41() const { return *label41_; }
  QLabel& WhaValue() const { return *whaValue_; }
  QComboBox& VFilterOffset() const { return *vFilterOffset_; }
  QSpinBox& VF_Spin() const { return *vfSpin_; }
  QComboBox& FMControl() const { return *fmControl_; }
  QSpinBox& FMControl_Spin() const { return *fmSpin_; }

  QWidget& Panel1() const { return *panel1_; }
  QLabel& Label8() const { return *label8_; }
  QComboBox& DrumSetInst() const { return *drumSetInst_; }
  // IcDial1, IcDial7, IcDial2, IcDial3, IcDial4, IcDial5: volume, pan,
  // reverb, chorus, coarse, fine of the drum note.
  controls::TIcDial& DrumDial(int i) const { return *drumDials_.at(static_cast<std::size_t>(i)); }
  // The part's kit: a drum kit (BattImm) or a live drum kit (PercImm).
  kit::TKitNImage& BattImm() const { return *battImm_; }
  kit::TKitNImage& PercImm() const { return *percImm_; }
  controls::TIcColBitBtn& IcColBitBtn1() const { return *drumWha_; }
  QComboBox& ComboBox1() const { return *comboBox1_; }
  controls::TIcHSlider& IcHSlider1() const { return *drumTime_; }
  controls::TIcHSlider& IcHSlider2() const { return *drumAmount_; }
  QLabel& Label3() const { return *label3_; }
  QLabel& Label9() const { return *label9_; }
  controls::TIcColBitBtn& DrumMixerBtn() const { return *drumMixerBtn_; }  // IcColBitBtn2
  // IcColBitBtn3 (drum panel), IcColBitBtn4 (voice panel), IcColBitBtn6
  // (harmonizer panel): the three "Keyboard" buttons.
  controls::TIcColBitBtn& KeyboardBtn(int i) const { return *keyboardBtns_.at(static_cast<std::size_t>(i)); }

  QWidget& Vocalizer() const { return *vocalizer_; }
  QLabel& LabelPart_Vocalizer() const { return *labelPartVocalizer_; }
  kit::TKitNImage& VocalizerImm() const { return *vocalizerImm_; }         // the harmonizer panel's picture
  controls::TIcColBitBtn& VocalizerBtn() const { return *vocalizerBtn_; }  // IcColBitBtn5

  // One row of a family of controls (defined in the implementation).
  struct LevelRow;
  struct InsertRow;
  struct VoiceDialRow;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildCommon();
  void BuildVoicePanel();
  void BuildDrumPanel();
  void BuildVocalizerPanel();
  void ShowPanel(PartPanel panel);
  void RefreshCommon(int part);
  void RefreshVoice(int part);
  void RefreshDrum(int part);
  void RestoreCaptions();

  // Handlers, one per family; the row says which control.
  void LevelValueChange(const LevelRow& row);
  void LevelValueChanged(const LevelRow& row);
  void InsertStatusChanged(const InsertRow& row);
  void InsertDialValueChange(const InsertRow& row);
  void InsertDialValueChanged(const InsertRow& row);
  void VoiceDialValueChange(const VoiceDialRow& row);
  void KeyShiftChange();
  void VelOffsetChange();
  void CompExpChange();
  void SoloBtnClick();
  void MuteBtnClick();
  void IcMonoStatusChanged();
  void IcLegatoStatusChanged();
  void WhaClick(const controls::TIcColBitBtn& button);
  void ComboBox2Change();
  void ComboBox1Change();
  void TimeSliderValueChange(const controls::TIcHSlider& slider, QLabel& label);
  void AmountValueChange(const controls::TIcHSlider& slider, QLabel& label);
  void VFilterOffsetChange();
  void VF_SpinChange();
  void FMControlChange();
  void FMControl_SpinChange();
  void DrumMixerClick();
  void KeyboardClick();

  QTabBar* partSel_ = nullptr;
  QLineEdit* voceEdit_ = nullptr;
  controls::TIcVSlider* volSlider_ = nullptr;
  std::array<controls::TIcDial*, 3> levelDials_{};
  std::array<QLabel*, 4> valueLabels_{};
  controls::TLedLadderR* dinMeter_ = nullptr;
  std::array<controls::TIcColBitBtn*, 3> insertBtns_{};
  std::array<controls::TIcDial*, 3> insertDials_{};
  controls::TIcColBitBtn* soloBtn_ = nullptr;
  controls::TIcColBitBtn* muteBtn_ = nullptr;
  QSpinBox* keyShift_ = nullptr;
  QSpinBox* velOffset_ = nullptr;
  QComboBox* compExp_ = nullptr;

  QWidget* soundPannel_ = nullptr;
  kit::TKitGlyphLabel* partLabel_ = nullptr;
  std::array<TDisplayColumn*, 3> curveBoxes_{};
  controls::TIcColBitBtn* icMono_ = nullptr;
  controls::TIcColBitBtn* icLegato_ = nullptr;
  std::array<controls::TIcDial*, 9> voiceDials_{};
  controls::TIcColBitBtn* whaBtn_ = nullptr;
  QComboBox* comboBox2_ = nullptr;
  controls::TIcHSlider* timeSlider_ = nullptr;
  controls::TIcHSlider* amountSlider_ = nullptr;
  QLabel* label41_ = nullptr;
  QLabel* whaValue_ = nullptr;
  QComboBox* vFilterOffset_ = nullptr;
  QSpinBox* vfSpin_ = nullptr;
  QComboBox* fmControl_ = nullptr;
  QSpinBox* fmSpin_ = nullptr;

  QWidget* panel1_ = nullptr;
  QLabel* label8_ = nullptr;
  QComboBox* drumSetInst_ = nullptr;
  std::array<controls::TIcDial*, 6> drumDials_{};
  kit::TKitNImage* battImm_ = nullptr;
  kit::TKitNImage* percImm_ = nullptr;
  controls::TIcColBitBtn* drumWha_ = nullptr;
  QComboBox* comboBox1_ = nullptr;
  controls::TIcHSlider* drumTime_ = nullptr;
  controls::TIcHSlider* drumAmount_ = nullptr;
  QLabel* label3_ = nullptr;
  QLabel* label9_ = nullptr;
  controls::TIcColBitBtn* drumMixerBtn_ = nullptr;
  std::array<controls::TIcColBitBtn*, 3> keyboardBtns_{};

  QWidget* vocalizer_ = nullptr;
  QLabel* labelPartVocalizer_ = nullptr;
  kit::TKitNImage* vocalizerImm_ = nullptr;
  controls::TIcColBitBtn* vocalizerBtn_ = nullptr;

  QPointer<QWidget> placedIn_;  // the MDI sub-window kept at its place
};

// The part editor while it exists, else null.
TFormPart* FormPart();

// Shows the part editor in the MDI area, creating it when it does not exist:
// a sub-window without a maximise button at (150, 96) that frees the editor
// when it closes, and whose activation runs FormActivate.
TFormPart* ShowPartEditor(QMdiArea& area);

// For the live display; each does nothing (answers 0, or -1 for the choice)
// while the part editor does not exist.
int PartEditorDinMeter();
void SetPartEditorDinMeter(int position);
int PartEditorControllerChoice();
// Refreshes the part editor for `part` (when it shows that part) under the
// echo guard.
void RefreshPartEditor(int part);

}  // namespace editors
