/*
 * Builds the mixer window and keeps its controls, the song model in engine and the instrument in
 * step. A user's change enters through a control's handler, which writes the model and sends a
 * MIDI controller or parameter message. Going the other way, a refresh copies the model into the
 * controls while engine::Update_event_from_midifile is raised, and handlers that test Guarded()
 * then neither store nor send. The free functions at the end carry the mute and solo logic; they
 * work on engine state first and touch the window only if it is open, so they also serve when it
 * is closed. Static tables drive the building of the controls, and handlers keep references into
 * them.
 */
#include "editors/GlobalMixer.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <algorithm>
#include <string>

#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "controls/IcSlider.h"
#include "editors/Services.h"
#include "editors/SingleWindow.h"
#include "editors/WindowParts.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "platform/gui/Graphics.h"

namespace editors {
namespace {

using controls::TIcAnalogCControl;
using controls::TIcColBitBtn;
using controls::TIcDial;
using controls::TIcVSlider;
using engine::Byte;
namespace colors = platform::colors;

constexpr int kDspFlat = 6;  // DSP and three-band slider position of 0 dB

// The function-local static is built on first use and then lasts for the program, so it outlives
// each mixer window. The window registers itself here in its constructor and withdraws in its
// destructor.
SingleWindow<TGlobal_mixer>& MixerInstance() {
  static SingleWindow<TGlobal_mixer> mixer(&engine::GlobalMixerOn);
  return mixer;
}

// The mute and solo state beside the model: the soloed part (0 none) and,
// while a solo lasts, each part's own mute (outside a solo MuteBtn_status is
// the own mute).
void SendParam(Byte p, std::initializer_list<Byte> data) {
  // All bytes of data travel in one message, which the bass boost relies on to send gain and
  // frequency together.
  OUT_DATA_MIDI_SYS(engine::BuildParam(p, data));
}

QString Text(int n) {
  return QString::number(n);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w, int h,
                  Qt::Alignment align = Qt::AlignCenter, int points = 7) {
  auto* label = new QLabel(text, parent);
  label->setFont(SmallFont(*label, points));
  label->setAlignment(align);
  Place(*label, x, y, w, h);
  return label;
}

// Callers attach their handlers after this returns, so setting the initial position here can't
// store or send anything.
TIcVSlider* MakeSlider(QWidget* parent, const std::string& name, int to, int initial, int x, int y, int w,
                       int h) {
  auto* slider = new TIcVSlider(parent);
  slider->setName(name);
  Place(*slider, x, y, w, h);
  slider->SetOptions({});
  // Keeps the button no wider than the slider: a width of 30 or 26 gives 24, and a slider narrower
  // than 24 would get its own width.
  slider->SetButtonSize(std::min(24, w));
  slider->SetColorTrench(colors::White);
  SetupRange(*slider, 0, to, initial);
  return slider;
}

// ---- Layout (pixels in the window)

constexpr int kDisplayX = 4, kDisplayY = 2, kDisplayW = 426, kDisplayH = 113;
constexpr int kEqX = 436, kEqY = 2, kEqW = 137, kEqH = 113;
// Columns step by 20 pixels, so the sixteenth starts at 62 + 15 * 20 = 362 and ends at 372, just
// left of the right-hand mode buttons at 384.
constexpr int kColumnX0 = 62, kColumnDx = 20, kColumnY = 22, kColumnW = 10, kColumnH = 53;
constexpr int kStripX0 = 4, kStripDx = 32, kStripW = 30;
constexpr int kSoloY = 240, kMuteY = 258, kVolLabelY = 276, kVolY = 290, kVolH = 122, kPartLabelY = 414;
// Sixteen strips of 32 pixels end at 4 + 16 * 32 = 516, where the master column begins. The 16 is
// written out, while the strips are built up to engine::kParts; a larger kParts would push strips
// into the master column.
constexpr int kMasterX = kStripX0 + 16 * kStripDx;

// One mode button of the display. The mode doubles as the button's index in modeButtons_, so two
// rows must not share a mode.
struct ModeButtonRow {
  DisplayMode mode;
  const char* name;
  const char* caption;
  int x, y;
};
constexpr ModeButtonRow kModeButtons[] = {
    {DisplayMode::Pan, "PanBT", "Pan", 6, 22},
    {DisplayMode::Vol, "VolBtn", "Vol", 6, 46},
    {DisplayMode::Rev, "RevBtn", "Rev", 384, 22},
    {DisplayMode::Chorus, "ChorusBtn", "Chorus", 384, 46},
};

// The master dials: stored in, sent as, second caption.
struct MasterDialRow {
  const char* name;
  const char* caption;
  int to;
  // Pointer to the model byte that the dial edits. BuildMasters also compares it to decide which
  // member pointer receives the dial, so it must differ from row to row.
  Byte engine::TGlobalVar::*model;
  Byte param;
  int y;
  bool visible;
};
// rev2Master sends the reverb level parameter 02, as revMaster does.
constexpr MasterDialRow kMasterDials[] = {
    {"choMaster", "Cho", 127, &engine::TGlobalVar::ChoLevel, engine::param::ChorusLevel, 118, true},
    {"revMaster", "Rev1", 16, &engine::TGlobalVar::Rev1Level, engine::param::ReverbLevel, 198, false},
    {"rev2Master", "Rev", 16, &engine::TGlobalVar::Rev2Level, engine::param::ReverbLevel, 158, true},
};

// The three-band equaliser.
struct EqBandRow {
  const char* name;
  const char* caption;
  Byte engine::TGlobalVar::*model;
  Byte param;
};
// The row order is the band index used for eqBand_ and by EqBandChange and RefreshEqualiser, so
// the sliders and the model fields must keep the same order.
constexpr EqBandRow kEqBands[] = {
    {"IcVSlider1", "Low", &engine::TGlobalVar::EquLow, engine::param::EqualiserLow},
    {"IcVSlider2", "Mid", &engine::TGlobalVar::EquMid, engine::param::EqualiserMid},
    {"IcVSlider3", "High", &engine::TGlobalVar::EquHigh, engine::param::EqualiserHigh},
};

}  // namespace

// The dial families of a strip.
struct TGlobal_mixer::DialFamily {
  const char* stem;     // component name: stem + part
  const char* caption;  // second caption at rest
  Byte cc;
  Byte engine::TParte::*field;
  DisplayMode mode;
  // When true, the release handler writes the dial's position into the model once more, without
  // sending it.
  bool storeOnRelease;  // OnValueChanged stores the value again
  // Index into Strip::dials. RefreshStrip addresses the dials by fixed numbers, 0 chorus, 1
  // reverb, 2 pan, so a changed slot has to be changed there too.
  std::size_t slot;
  int y;
};

namespace {
// The dial handlers capture references to these rows, which is sound because the table has static
// storage and outlives the window.
constexpr TGlobal_mixer::DialFamily kDialFamilies[] = {
    {"cho", "Cho", engine::cc::Chorus, &engine::TParte::Chorus, DisplayMode::Chorus, false, 0, 118},
    {"rev", "Rev", engine::cc::Reverb, &engine::TParte::Reverb, DisplayMode::Rev, true, 1, 158},
    {"pan", "Pan", engine::cc::Pan, &engine::TParte::Pan, DisplayMode::Pan, true, 2, 198},
};
}  // namespace

// ---- The instance

TGlobal_mixer* Global_mixer() {
  return MixerInstance().Get();
}

// Gives null while GlobalMixerOn is off, so callers have to test the result before drawing.
TMixerDisplay* MixerDisplay() {
  return engine::GlobalMixerOn ? Global_mixer() : nullptr;
}

// ---- TMixerLabel

TMixerLabel::TMixerLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
}

void TMixerLabel::mousePressEvent(QMouseEvent* event) {
  if (onMouseDown) onMouseDown();
  QLabel::mousePressEvent(event);
}

// A double click starts with an ordinary press, so onMouseDown has already run by now. Qt's
// default double-click handling calls mousePressEvent as well, so onMouseDown runs once more after
// onDblClick and must tolerate being repeated.
void TMixerLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (onDblClick) onDblClick();
  QLabel::mouseDoubleClickEvent(event);
}

// ---- TGlobal_mixer: construction

TGlobal_mixer::TGlobal_mixer(QWidget* parent) : QWidget(parent) {
  setWindowTitle("Mixer");
  setFixedSize(kWidth, kHeight);
  engine::Display_Dinamic_Bar.fill(0);

  BuildDisplay();
  BuildStrips();
  BuildMasters();
  BuildEqualisers();

  // The window is claimed only once its controls exist, because the free functions reach the
  // controls through this instance. The two calls below also need the finished controls: they use
  // the display columns, the mode buttons and the equaliser panels.
  MixerInstance().Claim(*this);
  SetDisplayColours();
  ShowEqualizerPanel(engine::PROGRAM_CONFIG);
}

TGlobal_mixer::~TGlobal_mixer() {
  MixerInstance().Release(*this);
}

void TGlobal_mixer::BuildDisplay() {
  display_ = new QWidget(this);
  display_->setObjectName("Display");
  // Without this Qt would not paint the child's own background, and the palette colour set in
  // SetDisplayColours would stay invisible.
  display_->setAutoFillBackground(true);
  Place(*display_, kDisplayX, kDisplayY, kDisplayW, kDisplayH);

  channelProgram_ = MakeLabel(display_, "", 44, 2, 336, 14, Qt::AlignLeft | Qt::AlignVCenter, 8);
  channelProgram_->setObjectName("ChannelProgram");
  MakeLabel(display_, "127", 36, kColumnY - 4, 22, 10, Qt::AlignRight | Qt::AlignVCenter);
  MakeLabel(display_, "0", 36, kColumnY + kColumnH - 8, 22, 10, Qt::AlignRight | Qt::AlignVCenter);

  for (int p = 1; p <= engine::kParts; ++p) {
    Strip& s = strip(p);
    const int x = kColumnX0 + (p - 1) * kColumnDx;
    s.column = new TDisplayColumn(display_);
    s.column->setObjectName(QString("DisBar%1").arg(p));
    Place(*s.column, x, kColumnY, kColumnW, kColumnH);
    // Pads the part number to two digits, so part 1 reads "01" and part 12 reads "12".
    s.displayLabel =
        MakeLabel(display_, QString("%1").arg(p, 2, 10, QChar('0')), x - 4, kColumnY + kColumnH + 3, 18, 12);
    s.displayLabel->setObjectName(QString("l%1").arg(p));
  }

  for (const ModeButtonRow& row : kModeButtons) {
    auto* b = MakeSwitch(display_, row.name, row.caption, colors::Lime, row.x, row.y, 36, 20);
    // at() throws if a mode has no place in the array, rather than writing outside it.
    modeButtons_.at(static_cast<std::size_t>(row.mode)) = b;
    const DisplayMode mode = row.mode;
    b->OnClick = [this, mode](platform::Control&) { ApplyDisplayMode(mode); };
  }
}

void TGlobal_mixer::BuildStrips() {
  for (int p = 1; p <= engine::kParts; ++p) {
    Strip& s = strip(p);
    const int x = kStripX0 + (p - 1) * kStripDx;
    const std::string n = std::to_string(p);
    // Takes any arguments, so the same lambda fits the mouse-down events of the switches and of
    // the slider.
    auto showVoice = [p](auto&&...) { scrivi_nome_voce_su_display(p); };

    for (const DialFamily& f : kDialFamilies) {
      TIcDial* dial = MakeDial(this, f.stem + n, f.caption, 0, 127, x, f.y, kStripW, 40);
      s.dials.at(f.slot) = dial;
      // Capturing f by reference binds to the table row, not to the loop variable; p is copied
      // because it changes with each pass.
      dial->OnValueChange = [this, &f, p](TIcAnalogCControl&) { DialValueChange(f, p); };
      if (f.storeOnRelease)
        dial->OnValueChanged = [this, &f, p](TIcAnalogCControl&) { DialValueChanged(f, p); };
      dial->OnMouseDown = [this, &f, p](auto&&...) { DialMouseDown(f, p); };
      // The dial's second caption shows the value while it is being used; leaving the dial puts
      // the family's name back.
      dial->OnExit = [dial, &f](platform::Control&) { dial->SignalSettings.SetName2(f.caption); };
    }

    s.solo = MakeSwitch(this, "s" + n, "S", colors::Red, x + 1, kSoloY, kStripW - 2, 16);
    s.solo->OnClick = [this, p](platform::Control&) { SoloClick(p); };
    s.solo->OnMouseDown = showVoice;
    s.mute = MakeSwitch(this, "m" + n, "M", colors::Yellow, x + 1, kMuteY, kStripW - 2, 16);
    s.mute->OnClick = [this, p](platform::Control&) { MuteClick(p); };
    s.mute->OnMouseDown = showVoice;

    s.volLabel = new TMixerLabel("120", this);
    s.volLabel->setObjectName(QString("Vol%1_slider").arg(p));
    s.volLabel->setFont(SmallFont(*s.volLabel, 7));
    s.volLabel->setAlignment(Qt::AlignCenter);
    Place(*s.volLabel, x, kVolLabelY, kStripW, 13);
    s.volLabel->onMouseDown = [p] { scrivi_nome_voce_su_display(p); };
    s.volLabel->onDblClick = [p] { Apri_parte_su_form_part(p); };

    s.vol = MakeSlider(this, "vol" + n, 127, 0, x, kVolY, kStripW, kVolH);
    s.vol->OnValueChange = [this, p](TIcAnalogCControl&) { VolValueChange(p); };
    s.vol->OnMouseDown = showVoice;

    s.partLabel = new TMixerLabel(QString::number(p), this);
    s.partLabel->setObjectName(QString("Label%1").arg(p));
    s.partLabel->setAlignment(Qt::AlignCenter);
    Place(*s.partLabel, x, kPartLabelY, kStripW, 14);
    s.partLabel->onMouseDown = [p] { scrivi_nome_voce_su_display(p); };
    s.partLabel->onDblClick = [p] { Apri_parte_su_form_part(p); };
  }
}

void TGlobal_mixer::BuildMasters() {
  for (const MasterDialRow& row : kMasterDials) {
    TIcDial* dial = MakeDial(this, row.name, row.caption, 0, row.to, kMasterX + 14, row.y, kStripW, 40);
    // The hidden Rev1 dial is still built and wired, because RefreshMasters and FormActivate use
    // its pointer without a test.
    dial->setVisible(row.visible);
    if (row.model == &engine::TGlobalVar::ChoLevel) choMaster_ = dial;
    if (row.model == &engine::TGlobalVar::Rev1Level) revMaster_ = dial;
    if (row.model == &engine::TGlobalVar::Rev2Level) rev2Master_ = dial;
    dial->OnValueChange = [dial, &row](TIcAnalogCControl&) {
      if (Guarded()) return;  // a refresh shows the model and leaves it alone
      const Byte v = DigitByte(*dial);
      engine::GV.*row.model = v;
      dial->SignalSettings.SetName2(std::to_string(v));
      SendParam(row.param, {v});
    };
    dial->OnMouseDown = [dial, &row](auto&&...) {
      // Brings the dial to the model's value before the drag starts, so the edit continues from
      // what the song holds and not from an outdated position.
      SetIfDiffers(*dial, engine::GV.*row.model);
      if (!Guarded()) dial->SignalSettings.SetName2(std::to_string(dial->Digit()));
    };
    dial->OnExit = [dial, &row](platform::Control&) { dial->SignalSettings.SetName2(row.caption); };
  }

  panVal_ = MakeLabel(this, "64", kMasterX, kVolLabelY, 58, 13);
  panVal_->setObjectName("PanVal");
  volMaster_ = MakeSlider(this, "VolMaster", 127, 0, kMasterX + 14, kVolY, kStripW, kVolH);
  volMaster_->OnValueChange = [this](TIcAnalogCControl&) {
    const Byte v = DigitByte(*volMaster_);
    // The number is written before the guard test, so a refresh that moves the slider updates it
    // too; only storing and sending are skipped.
    panVal_->setText(Text(v));
    if (Guarded()) return;
    engine::SongBalance = v;
    SendParam(engine::param::SongBalance, {v});
  };
  MakeLabel(this, "Master", kMasterX, kPartLabelY, 58, 14, Qt::AlignCenter, 8);
}

void TGlobal_mixer::BuildEqualisers() {
  // All three panels take the same rectangle and start hidden. ShowEqualizerPanel hides them all
  // before it shows one, so they never cover each other.
  auto panel = [this](const char* name, const char* caption) {
    auto* box = new QGroupBox(caption, this);
    box->setObjectName(name);
    box->setFont(SmallFont(*box, 7));
    Place(*box, kEqX, kEqY, kEqW, kEqH);
    box->hide();
    return box;
  };

  // Bass boost: gain 0..6 dB and frequency 25..200 Hz, one message for both.
  bassBoostPanel_ = panel("BassBoostQk9Panel", "Bass Boost");
  gainSlider_ = MakeSlider(bassBoostPanel_, "GainSlider", 6, 3, 8, 16, 26, 66);
  MakeLabel(bassBoostPanel_, "6 dB", 34, 16, 32, 10, Qt::AlignLeft);
  MakeLabel(bassBoostPanel_, "0 dB", 34, 72, 32, 10, Qt::AlignLeft);
  freqSlider_ = MakeSlider(bassBoostPanel_, "FreqSlider", 7, 2, 70, 16, 26, 66);
  MakeLabel(bassBoostPanel_, "200 Hz", 96, 16, 40, 10, Qt::AlignLeft);
  MakeLabel(bassBoostPanel_, "25 Hz", 96, 72, 40, 10, Qt::AlignLeft);
  gainLabel_ = MakeLabel(bassBoostPanel_, "Gain", 2, 88, 64, 14, Qt::AlignLeft | Qt::AlignVCenter, 8);
  gainLabel_->setObjectName("GainLabel");
  freqLabel_ = MakeLabel(bassBoostPanel_, "Frequency", 66, 88, 70, 14, Qt::AlignLeft | Qt::AlignVCenter, 8);
  freqLabel_->setObjectName("FreqLabel");
  // One pass for gain and one for frequency. The lambdas copy the flag, the label pointer and the
  // resting text, so they stay valid after the loop.
  for (bool frequency : {false, true}) {
    TIcVSlider* s = frequency ? freqSlider_ : gainSlider_;
    QLabel* label = frequency ? freqLabel_ : gainLabel_;
    const char* rest = frequency ? "Frequency" : "Gain";
    s->OnValueChange = [this, frequency](TIcAnalogCControl&) { BassBoostChange(frequency); };
    s->OnMouseDown = [this, frequency](auto&&...) { BassBoostCaption(frequency); };
    s->OnExit = [label, rest](platform::Control&) { label->setText(rest); };
  }

  // DSP equaliser: low and high, 2 dB per step around 0 dB.
  dspPanel_ = panel("EqualizerJamletPanel", "Dsp Equailizer");
  dspEqLow_ = MakeSlider(dspPanel_, "DspEqLow", 12, kDspFlat, 10, 16, 26, 62);
  dspEqHi_ = MakeSlider(dspPanel_, "DspEqHi", 12, kDspFlat, 100, 16, 26, 62);
  MakeLabel(dspPanel_, "+12dB", 40, 16, 56, 10);
  MakeLabel(dspPanel_, "-12dB", 40, 68, 56, 10);
  MakeLabel(dspPanel_, "Low", 4, 80, 40, 12);
  MakeLabel(dspPanel_, "Hi", 93, 80, 40, 12);
  dspLowLabel_ = MakeLabel(dspPanel_, "  0", 4, 94, 40, 14);
  dspLowLabel_->setObjectName("DspLowLabel");
  dspHiLabel_ = MakeLabel(dspPanel_, "  0", 93, 94, 40, 14);
  dspHiLabel_->setObjectName("DspHiLabel");
  // The flag tells DspChange which slider moved: false for low, true for high.
  dspEqLow_->OnValueChange = [this](TIcAnalogCControl&) { DspChange(false); };
  dspEqHi_->OnValueChange = [this](TIcAnalogCControl&) { DspChange(true); };

  // Three-band equaliser: the position itself is the instrument's value.
  x1Panel_ = panel("X1Equalizer", "Equalizer");
  for (int band = 0; band < 3; ++band) {
    const EqBandRow& row = kEqBands[band];
    const int x = 6 + band * 30;
    eqBand_.at(static_cast<std::size_t>(band)) = MakeSlider(x1Panel_, row.name, 12, kDspFlat, x, 16, 24, 70);
    MakeLabel(x1Panel_, row.caption, x - 4, 90, 32, 12);
    eqBand_.at(static_cast<std::size_t>(band))->OnValueChange = [this, band](TIcAnalogCControl&) {
      EqBandChange(band);
    };
  }
  MakeLabel(x1Panel_, "12 dB", 96, 16, 40, 10, Qt::AlignLeft);
  MakeLabel(x1Panel_, "0 dB", 96, 46, 40, 10, Qt::AlignLeft);
  MakeLabel(x1Panel_, "-12 dB", 96, 76, 40, 10, Qt::AlignLeft);
}

// ---- Colours, panels, activation

void TGlobal_mixer::SetDisplayColours() {
  QPalette pal = display_->palette();
  pal.setColor(QPalette::Window, platform::ToQColor(engine::ColorDisplayBG));
  display_->setPalette(pal);
  for (int p = 1; p <= engine::kParts; ++p) DisBar(p).Erase();
  // The columns took the new background; a display mode that is on draws its
  // bars again, or they would stay away until the next click.
  for (const ModeButtonRow& row : kModeButtons)
    if (ModeButton(row.mode).Checked()) DrawModeBars(row.mode);
}

// Configurations 0 to 2 show the bass boost, 3 the DSP equaliser and 4 the three-band one; another
// value shows no panel. The argument picks the panel, but RefreshEqualiser reads
// engine::PROGRAM_CONFIG, so both must agree for the visible panel to receive the model's values.
void TGlobal_mixer::ShowEqualizerPanel(int config) {
  bassBoostPanel_->hide();
  dspPanel_->hide();
  x1Panel_->hide();
  if (config >= 0 && config <= 2) bassBoostPanel_->show();
  if (config == 3) dspPanel_->show();
  if (config == 4) x1Panel_->show();
  // Raised before the refresh so that moving the sliders to the model's values isn't taken for a
  // user's edit and sent back.
  engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
  RefreshEqualiser();
}

void TGlobal_mixer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormActivate();
}

// Runs each time the window is shown, and brings in whatever changed in the model while it was
// hidden or not yet open.
void TGlobal_mixer::FormActivate() {
  {
    engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
    for (int p = 1; p <= engine::kParts; ++p) RefreshStrip(p, false);
    RefreshMasters();
  }
  // Dials may still show a number from an earlier edit, and a guarded refresh leaves captions
  // alone, so the names are put back here.
  for (int p = 1; p <= engine::kParts; ++p)
    for (const DialFamily& f : kDialFamilies) strip(p).dials.at(f.slot)->SignalSettings.SetName2(f.caption);
  choMaster_->SignalSettings.SetName2("Cho");
  revMaster_->SignalSettings.SetName2("Rev1");
  rev2Master_->SignalSettings.SetName2("Rev");
  Setta_label_display();
  for (int p = 1; p <= engine::kParts; ++p)
    engine::Display_Dinamic_Bar[p] = engine::Present_Channel[p] != 0 ? 2 : 0;
  Need<IWindowOpeners>().ApplyDisplayColours();
}

// Callers raise the echo guard first, as FormActivate and Aggiorna_parte do. With RunTime set only
// the volume and the dials follow the model; the mute and solo buttons keep their state. A part
// number outside the valid range is ignored.
void TGlobal_mixer::RefreshStrip(int p, bool RunTime) {
  if (!ValidPart(p)) return;
  const engine::TParte& part = engine::Parte[p];
  Strip& s = strip(p);
  SetIfDiffers(*s.vol, part.Volume);
  SetIfDiffers(*s.dials[2], part.Pan);
  SetIfDiffers(*s.dials[1], part.Reverb);
  SetIfDiffers(*s.dials[0], part.Chorus);
  if (!RunTime) {
    // Shows the part's own mute rather than MuteBtn_status, which during a solo is set for every
    // other part and would light all their buttons. While the open part editor has its solo down,
    // the button is left as it is.
    if (!(engine::PartOn && Need<IToolWindows>().PartEditorSoloDown())) s.mute->SetChecked(OwnMute(p));
    s.solo->SetChecked(part.SoloBtn_status || SoloedPart() == p);
  }
  // The master controls belong to no single part, so they are refreshed along with part 1; a pass
  // over all parts then updates them once.
  if (p == 1) RefreshMasters();
}

void TGlobal_mixer::RefreshMasters() {
  SetIfDiffers(*volMaster_, engine::SongBalance);
  SetIfDiffers(*choMaster_, engine::ChoLevel);
  SetIfDiffers(*revMaster_, engine::Rev1Level);
  SetIfDiffers(*rev2Master_, engine::Rev2Level);
  RefreshEqualiser();
}

// Only the panel of the current configuration shows the model: the hidden
// panels' controls keep what they show and write nothing.
void TGlobal_mixer::RefreshEqualiser() {
  const int config = engine::PROGRAM_CONFIG;
  if (config >= 0 && config <= 2) {
    SetIfDiffers(*freqSlider_, engine::Frequency);
    SetIfDiffers(*gainSlider_, engine::Gain);
  } else if (config == 3) {
    SetIfDiffers(*dspEqLow_, DspPosition(engine::EquLow));
    // The model holds the instrument's byte for this equaliser, so it is converted to a slider
    // position first; the three-band values below are used as positions directly.
    SetIfDiffers(*dspEqHi_, DspPosition(engine::EquHigh));
  } else if (config == 4) {
    for (int band = 0; band < 3; ++band)
      SetIfDiffers(*eqBand_.at(static_cast<std::size_t>(band)), engine::GV.*kEqBands[band].model);
  }
}

// Dereferences each entry of modeButtons_, so it may run only after BuildDisplay has filled the
// array.
bool TGlobal_mixer::AnyDisplayModeDown() const {
  return std::any_of(modeButtons_.begin(), modeButtons_.end(),
                     [](const TIcColBitBtn* b) { return b->Checked(); });
}

void TGlobal_mixer::ReleaseModeButtons() {
  for (DisplayMode m : {DisplayMode::Vol, DisplayMode::Rev, DisplayMode::Chorus, DisplayMode::Pan})
    ModeButton(m).SetChecked(false);
}

// Called after the click has already changed the button. A button that is now up means no mode is
// active, so the columns are cleared; one that is now down releases the other three, which keeps
// at most one mode on.
void TGlobal_mixer::ApplyDisplayMode(DisplayMode m) {
  if (!ModeButton(m).Checked()) {
    Spegni_tutti_i_bottoni();
    Cancella_tutte_le_colonne();
    return;
  }
  for (const ModeButtonRow& row : kModeButtons)
    if (row.mode != m) ModeButton(row.mode).SetChecked(false);
  DrawModeBars(m);
}

void TGlobal_mixer::DrawModeBars(DisplayMode m) {
  for (int p = 1; p <= engine::kParts; ++p) {
    switch (m) {
      case DisplayMode::Vol:
        Disegna_Barre(engine::cc::Volume, p, true);
        break;
      case DisplayMode::Rev:
        Disegna_Barre(engine::cc::Reverb, p, true);
        break;
      case DisplayMode::Chorus:
        Disegna_Barre(engine::cc::Chorus, p, true);
        break;
      case DisplayMode::Pan:
        Disegna_Pan(p);
        break;
    }
  }
}

// ---- Strip handlers

void TGlobal_mixer::DialValueChange(const DialFamily& f, int p) {
  TIcDial& dial = *strip(p).dials.at(f.slot);
  if (!Guarded()) {
    const Byte v = DigitByte(dial);
    dial.SignalSettings.SetName2(std::to_string(v));
    // Stored before it is sent: the model holds the edit whatever the port does.
    engine::Parte[p].*f.field = v;
    OUT_DATA_MIDI(p, f.cc, v);
  }
  // Outside the guard test on purpose of order: a refresh that moves the dial must also redraw the
  // part's bar when this dial's mode is on display.
  if (ModeButton(f.mode).Checked()) {
    if (f.mode == DisplayMode::Pan)
      Disegna_Pan(p);
    else
      Disegna_Barre(f.cc, p, false);
  }
}

void TGlobal_mixer::DialValueChanged(const DialFamily& f, int p) {
  engine::Parte[p].*f.field = DigitByte(*strip(p).dials.at(f.slot));
}

// Shows the part's voice and aligns the dial with the model before the drag. If the dial has to
// move, DialValueChange handles it like any other change. The number is written last, from the
// position finally reached.
void TGlobal_mixer::DialMouseDown(const DialFamily& f, int p) {
  scrivi_nome_voce_su_display(p);
  TIcDial& dial = *strip(p).dials.at(f.slot);
  SetIfDiffers(dial, engine::Parte[p].*f.field);
  if (!Guarded()) dial.SignalSettings.SetName2(std::to_string(dial.Digit()));
}

void TGlobal_mixer::VolValueChange(int p) {
  const Byte v = DigitByte(*strip(p).vol);
  engine::Parte[p].Volume = v;
  OUT_DATA_MIDI(p, engine::cc::Volume, v);
  if (ModeButton(DisplayMode::Vol).Checked()) Disegna_Barre(engine::cc::Volume, p, false);
  strip(p).volLabel->setText(Text(v));
}

void TGlobal_mixer::MuteClick(int p) {
  SetOwnMute(p, strip(p).mute->Checked());
}

// Reads the state after the click. Pressing another part's button during a solo moves the solo
// there; releasing a button ends the solo for all parts.
void TGlobal_mixer::SoloClick(int p) {
  if (strip(p).solo->Checked())
    Solo_part(p);
  else
    All_part_play();
}

// ---- Equaliser handlers

void TGlobal_mixer::BassBoostChange(bool frequency) {
  if (engine::GlobalMixerOn && !Guarded()) {
    (frequency ? engine::Frequency : engine::Gain) = DigitByte(frequency ? *freqSlider_ : *gainSlider_);
    // Both values go out whichever slider moved, the other one coming from the model: raising the
    // gain to 4 while Frequency is 2 sends 4, 2.
    SendParam(engine::param::BassBoost, {engine::Gain, engine::Frequency});
  }
  BassBoostCaption(frequency);
}

void TGlobal_mixer::BassBoostCaption(bool frequency) {
  // Position 2 shows 25 * 2 + 25 = 75 and the top position 7 shows 200. The caption also changes
  // during a guarded refresh.
  if (frequency)
    freqLabel_->setText("     " + Text(25 * freqSlider_->Digit() + 25));
  else
    gainLabel_->setText("  " + Text(gainSlider_->Digit()));
}

void TGlobal_mixer::DspChange(bool high) {
  if (!engine::GlobalMixerOn) return;
  // Each step away from the middle is 2 dB: position 4 shows -4 and position 9 shows 6. The text
  // is set before the guard test so that a refresh updates it as well.
  const int v = (high ? dspEqHi_ : dspEqLow_)->Digit();
  (high ? dspHiLabel_ : dspLowLabel_)
      ->setText(v < kDspFlat ? " -" + Text(2 * (kDspFlat - v)) : "  " + Text(2 * (v - kDspFlat)));
  if (Guarded()) return;
  // The model keeps the instrument's byte, as a song carries it and as the
  // set-up sender and the writer send it.
  const Byte b = DspByte(v);
  (high ? engine::EquHigh : engine::EquLow) = b;
  SendParam(high ? engine::param::EqualiserHigh : engine::param::EqualiserLow, {b});
}

void TGlobal_mixer::EqBandChange(int band) {
  if (!engine::GlobalMixerOn || Guarded()) return;
  const EqBandRow& row = kEqBands[band];
  const Byte v = DigitByte(*eqBand_.at(static_cast<std::size_t>(band)));
  engine::GV.*row.model = v;
  SendParam(row.param, {v});
}

// ---- Operations for the other windows

int DspPosition(std::uint8_t instrumentByte) {
  // A song that sets no equaliser leaves the model's default, which is the
  // flat setting of every equaliser (the three-band position 6).
  if (instrumentByte == engine::DefaultOf(engine::Field::EquLow)) return kDspFlat;
  // Each slider step is two units of the byte around 64: 60 gives -2 steps and position 4.
  // Dividing by 2.0 keeps the half of an odd byte for the rounding. Bytes far from 64 are clamped
  // to the ends, so 127 lands on 12 and 0 on 0.
  const int steps = platform::RoundHalfEven((static_cast<int>(instrumentByte) - 64) / 2.0);
  return std::clamp(kDspFlat + steps, 0, 12);
}

// Reverses the arithmetic of DspPosition: position 6 gives 64, 4 gives 60, and the ends 0 and 12
// give 52 and 76. Clamping first keeps the result in that range for any argument.
std::uint8_t DspByte(int position) {
  return static_cast<std::uint8_t>(64 + 2 * (std::clamp(position, 0, 12) - kDspFlat));
}

int SoloedPart() {
  return engine::SoloPart;
}

// During a solo MuteBtn_status holds the effective mute, so the own mute is read from the saved
// copy. An invalid part counts as not muted.
bool OwnMute(int part) {
  if (!ValidPart(part)) return false;
  return engine::SoloPart != 0 ? engine::OwnMute[part] : bool(engine::Parte[part].MuteBtn_status);
}

void SetOwnMute(int part, bool on) {
  if (!ValidPart(part)) return;
  if (engine::SoloPart != 0) {
    engine::OwnMute[part] = on;
    // During a solo on part 3, unmuting part 5 clears only its own mute; it stays silent until the
    // solo ends because 5 is not the soloed part. Part 3 itself follows its own mute at once.
    engine::Parte[part].MuteBtn_status = on || part != engine::SoloPart;
  } else {
    engine::Parte[part].MuteBtn_status = on;
  }
}

// Does nothing while the mixer is closed; opening it later refreshes all strips through
// FormActivate.
void Aggiorna_parte(int Parte_index, bool RunTime) {
  TGlobal_mixer* mixer = Global_mixer();
  if (!engine::GlobalMixerOn || !mixer) return;
  engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
  mixer->RefreshStrip(Parte_index, RunTime);
}

void mute_solo_off() {
  // The solo is ended before the flags are cleared, and the model is reset even with no mixer
  // open; the buttons follow only if the window exists.
  engine::SoloPart = 0;
  engine::OwnMute.fill(false);
  for (int p = 1; p <= engine::kParts; ++p) {
    engine::Parte[p].MuteBtn_status = false;
    engine::Parte[p].SoloBtn_status = false;
  }
  TGlobal_mixer* mixer = engine::GlobalMixerOn ? Global_mixer() : nullptr;
  if (!mixer) return;
  for (int p = 1; p <= engine::kParts; ++p) {
    mixer->MuteBtn(p).SetChecked(false);
    mixer->SoloBtn(p).SetChecked(false);
  }
  if (engine::PartOn) Need<IToolWindows>().ReleasePartEditorSoloMute();
}

// Mutes every part but this one in the model, silences the others on the instrument and then
// updates the buttons. Calling it during a solo moves the solo to the new part.
void Solo_part(int part) {
  if (!ValidPart(part)) return;
  // Saves the own mutes only when no solo is on. With part 2 muted, soloing 3 and then 5 must not
  // save again: by then MuteBtn_status is set for all parts but 3, and the user's choice would be
  // lost.
  if (engine::SoloPart == 0)
    for (int q = 1; q <= engine::kParts; ++q) engine::OwnMute[q] = engine::Parte[q].MuteBtn_status;
  engine::SoloPart = part;
  // Soloing a part also drops its own mute, so it stays audible after the solo ends.
  engine::OwnMute[part] = false;
  for (int q = 1; q <= engine::kParts; ++q) engine::Parte[q].MuteBtn_status = q != part;

  // The mute flags alone don't end notes already sounding, so the other parts are told to stop;
  // the soloed part is skipped and plays on.
  for (int q = 1; q <= engine::kParts; ++q) {
    if (q == part) continue;
    OUT_DATA_MIDI(q, engine::cc::AllSoundOff, 0);
    OUT_DATA_MIDI(q, engine::cc::ResetAll, 0);
    OUT_DATA_MIDI(q, engine::cc::AllNotesOff, 0);
  }

  TGlobal_mixer* mixer = engine::GlobalMixerOn ? Global_mixer() : nullptr;
  if (!mixer) return;
  // Matches the own mute cleared above. The other mute buttons need no change, since they show own
  // mutes and not the solo's effect.
  mixer->MuteBtn(part).SetChecked(false);
  for (int q = 1; q <= engine::kParts; ++q) mixer->SoloBtn(q).SetChecked(q == part);
}

// Ends a solo by giving each part its saved mute back. Without a solo it clears the mute of parts
// whose mixer button is up, and with the mixer closed as well it leaves the mutes alone.
void All_part_play() {
  TGlobal_mixer* mixer = engine::GlobalMixerOn ? Global_mixer() : nullptr;
  for (int q = 1; q <= engine::kParts; ++q) {
    if (engine::SoloPart != 0)
      engine::Parte[q].MuteBtn_status = engine::OwnMute[q];
    else if (mixer && !mixer->MuteBtn(q).Checked())
      engine::Parte[q].MuteBtn_status = false;
    engine::Parte[q].SoloBtn_status = false;
  }
  // Cleared only after the loop, because each pass tests it to choose between the saved mutes and
  // the buttons.
  engine::SoloPart = 0;
  if (!mixer) return;
  for (int q = 1; q <= engine::kParts; ++q) mixer->SoloBtn(q).SetChecked(false);
}

void Apri_parte_su_form_part(int parte) {
  if (!ValidPart(parte)) return;
  Need<IWindowOpeners>().ShowPartEditor();
  engine::SelectPart = static_cast<Byte>(parte);
  // Parts count from 1 and the editor's tabs from 0, so part 1 selects tab 0.
  Need<IToolWindows>().SelectPartEditorTab(parte - 1);
}

// Only releases the buttons; the bars stay until the columns are cleared, which ApplyDisplayMode
// does in a separate call.
void Spegni_tutti_i_bottoni() {
  TGlobal_mixer* mixer = engine::GlobalMixerOn ? Global_mixer() : nullptr;
  if (mixer) mixer->ReleaseModeButtons();
}

}  // namespace editors
