/*
 * Edits the sound parameters of the one part held in SelectPart, through a common group and one of
 * three side panels for a voice, a drum or a vocalizer part. The constructor builds the panels and
 * registers the window; showing or activating it, or changing the tab, loads the part's values
 * into the controls with the update flag raised. A user's change goes the other way: the control's
 * handler stores the value in the part's record and, where the parameter has a message, sends it.
 * Since the handlers store into whichever part SelectPart names, it must be set before a control
 * is filled.
 */
#include "editors/PartEditor.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QTabBar>
#include <algorithm>

#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "controls/IcSlider.h"
#include "controls/LedLadder.h"
#include "editors/Display.h"
#include "editors/GlobalMixer.h"
#include "editors/Services.h"
#include "editors/SingleWindow.h"
#include "editors/WindowParts.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "engine/Velocity.h"
#include "kit/KitLabels.h"

namespace editors {
namespace {

using controls::TIcAnalogCControl;
using controls::TIcColBitBtn;
using controls::TIcDial;
using controls::TIcHSlider;
using controls::TIcVSlider;
using engine::Byte;
using engine::TParte;
namespace colors = platform::colors;

// The holder is given PartOn, and the free functions at the end test that flag before they ask it
// for the form.
SingleWindow<TFormPart>& Instance() {
  static SingleWindow<TFormPart> form(&engine::PartOn);
  return form;
}

int Part() {
  return engine::SelectPart;
}
// Looked up again on each call, so a handler bound once at construction follows a change of tab.
TParte& Edited() {
  return engine::Parte[engine::SelectPart];
}

// Leaves a control alone when it already shows the value, so a refresh sets just what differs.
void SetIfDiffers(controls::TIcBinGControl& b, bool on) {
  if (b.Checked() != on) b.SetChecked(on);
}
void SetIfDiffers(QSpinBox& s, int value) {
  if (s.value() != value) s.setValue(value);
}

// An NRPN of the part's own parameters on the edited part: CC99, CC98, CC6.
void SendNrpn(Byte msb, Byte lsb, Byte value) {
  // The order matters: CC99 and CC98 select the parameter, and CC6 writes to whatever is selected.
  // With the value first, it would land on the parameter chosen by an earlier message.
  OUT_DATA_MIDI(Part(), engine::cc::NrpnMsb, msb);
  OUT_DATA_MIDI(Part(), engine::cc::NrpnLsb, lsb);
  OUT_DATA_MIDI(Part(), engine::cc::DataEntry, value);
}

// ---- Building blocks

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  if (name) label->setObjectName(name);
  label->setFont(SmallFont(*label, 8));
  label->setAlignment(align);
  Place(*label, x, y, w, h);
  return label;
}

// A value label on a coloured face (white at rest, yellow while handled).
QLabel* MakeValueLabel(QWidget* parent, const char* name, int x, int y, int w, int h) {
  QLabel* label = MakeLabel(parent, name, "0", x, y, w, h, Qt::AlignCenter);
  // Without this the label paints no background of its own, and the colours set by SetFace would
  // not show.
  label->setAutoFillBackground(true);
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  return label;
}

// Changes the Window role in a copy of the palette, so the label's text and frame colours stay as
// they are.
void SetFace(QLabel& label, platform::Colour c) {
  QPalette pal = label.palette();
  pal.setColor(QPalette::Window, platform::ToQColor(c));
  label.setPalette(pal);
}

// The part number in large sunken-shadow letters; it sizes itself to its
// text from the top-left corner.
kit::TKitGlyphLabel* MakePartCaption(QWidget* parent, const char* name, int x, int y) {
  auto* label = new kit::TKitGlyphLabel(parent);
  label->setObjectName(name);
  platform::Font f("Arial", 12, colors::Black);
  f.setBold(true);
  label->textFont() = f;
  kit::TKit3DCaption& caption = label->Font3D();
  caption.SetStyle(kit::TKitThreeDStyle::tdSunkenShadow);
  caption.SetLightDepth(4);
  caption.SetShadowDepth(2);
  caption.SetTracing(5);
  caption.SetDisabledStyle(kit::TKitDisabledStyle::ds3d);
  label->GlyphTextLayout().SetAlignment(kit::TKitAlignment::agTopLeft);
  label->Bevel().SetMode(kit::TKitBevelMode::bmCustom);
  label->SetBounds(x, y, 5, 5);
  label->setText("1");
  return label;
}

// The pictures of the images, drawn here: 40 x 30, on the button face.
constexpr int kPictureW = 40, kPictureH = 30;
enum class Picture { DrumKit, LiveDrum, Microphone };

// The image's memory starts uninitialised, so it is filled first. The painter is ended before the
// image becomes a bitmap, so that all drawing has reached it.
platform::Bitmap DrawPicture(Picture kind) {
  QImage image(kPictureW, kPictureH, QImage::Format_RGB32);
  image.fill(platform::ToQColor(colors::BtnFace));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  switch (kind) {
    case Picture::DrumKit:
      // A bass drum, a snare and a cymbal on its stand.
      p.setBrush(QColor(200, 40, 40));
      p.drawEllipse(QRectF(4, 10, 18, 18));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(8, 14, 10, 10));
      p.setBrush(QColor(200, 40, 40));
      p.drawRect(QRectF(24, 16, 12, 6));
      p.setBrush(QColor(230, 190, 60));
      p.drawEllipse(QRectF(24, 3, 14, 4));
      p.drawLine(QPointF(31, 7), QPointF(31, 16));
      break;
    case Picture::LiveDrum:
      // Two hand drums.
      for (const int x : {5, 21}) {
        // Each body tapers from 14 wide at the top to 8 at the bottom: for x = 5 from 5..19 down
        // to 8..16. The second drum, at 21, leaves a gap of 2 beside it.
        QPainterPath body;
        body.moveTo(x, 6);
        body.lineTo(x + 14, 6);
        body.lineTo(x + 11, 27);
        body.lineTo(x + 3, 27);
        body.closeSubpath();
        p.setBrush(QColor(160, 90, 40));
        p.drawPath(body);
        p.setBrush(QColor(240, 230, 200));
        p.drawEllipse(QRectF(x, 3, 14, 6));
      }
      break;
    case Picture::Microphone:
      // A microphone on a short stand.
      p.setBrush(QColor(120, 120, 120));
      p.drawRoundedRect(QRectF(15, 3, 10, 15), 5, 5);
      p.setBrush(Qt::NoBrush);
      // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at
      // 180 degrees and running another 180 gives the lower half, the cradle under the microphone.
      p.drawArc(QRectF(11, 7, 18, 16), 180 * 16, 180 * 16);
      p.drawLine(QPointF(20, 23), QPointF(20, 27));
      p.drawLine(QPointF(14, 27), QPointF(26, 27));
      break;
  }
  p.end();
  return platform::Bitmap(image);
}

// An image with a lowered one-pixel bevel and a one-pixel border (grey text
// colour or the bevel's own), sized to its picture.
kit::TKitNImage* MakeImage(QWidget* parent, const char* name, Picture kind, int x, int y, bool greyBorder) {
  auto* image = new kit::TKitNImage(parent);
  image->setObjectName(name);
  kit::TKitBevel& bevel = image->Bevel();
  bevel.SetMode(kit::TKitBevelMode::bmCustom);
  bevel.SetBevelStyleOuter(kit::TKitBevelStyle::bvNone);
  bevel.SetBevelStyleInner(kit::TKitBevelStyle::bvLowered);
  bevel.SetBevelWidthInner(1);
  bevel.SetBorderWidth(1);
  if (greyBorder) bevel.SetBorderColor(colors::GrayText);
  image->SetBitmap(DrawPicture(kind));
  // Read after the bevel is set up, since it depends on it. It counts on both sides: an extent of
  // 2 would make the image 44 by 34 and leave the full 40 by 30 for the picture.
  const int extent = bevel.BevelExtend();
  image->SetBounds(x, y, kPictureW + 2 * extent, kPictureH + 2 * extent);
  return image;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(name);
  box->setFont(SmallFont(*box, 8));
  Place(*box, x, y, w, h);
  return box;
}

// One builder for the vertical and the horizontal sliders. Each starts at 0 in the range 0..127,
// the span of a controller value.
template <class Slider>
Slider* MakeSlider(QWidget* parent, const std::string& name, int x, int y, int w, int h) {
  auto* slider = new Slider(parent);
  slider->setName(name);
  Place(*slider, x, y, w, h);
  slider->SetOptions({});
  slider->SetButtonSize(18);
  slider->SetColorTrench(colors::White);
  SetupRange(*slider, 0, 127, 0);
  return slider;
}

TIcColBitBtn* MakeButton(QWidget* parent, const std::string& name, const std::string& text, bool isSwitch,
                         platform::Colour on, int x, int y, int w, int h) {
  auto* b = new TIcColBitBtn(parent);
  b->setName(name);
  Place(*b, x, y, w, h);
  b->SetMode(isSwitch ? controls::mSwitch : controls::mButton);
  // Both states get the same text here; a caller that wants another one for the on state sets it
  // afterwards, as the insert switches do.
  b->SetTextOn(text);
  b->SetTextOff(text);
  // The state shows in the text colour, which both looks keep: the 3D look's
  // gradient covers the face colour.
  b->SetTextColOn(on);
  b->ButtonBevel.setWidth(2);
  b->GradBtnFace.setVisible(false);
  b->textFont().setSize(8);
  return b;
}

QSpinBox* MakeSpin(QWidget* parent, const char* name, int from, int to, int value, int x, int y, int w = 60,
                   int h = 22) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  // The range comes before the value, because a new spin box runs from 0 to 99 and would clamp a
  // value outside that. No handler is bound yet, so setting the value here stores nothing in a
  // part.
  spin->setRange(from, to);
  spin->setValue(value);
  Place(*spin, x, y, w, h);
  return spin;
}

QComboBox* MakeCombo(QWidget* parent, const char* name, const QStringList& items, int x, int y, int w,
                     int h = 22) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->addItems(items);
  combo->setFont(SmallFont(*combo, 8));
  Place(*combo, x, y, w, h);
  return combo;
}

// Selecting an item from code raises nothing (only `activated` is bound).
void SelectItem(QComboBox& combo, int index) {
  // An index past the end clears the selection. A part whose controller choice is 2 (portamento)
  // therefore shows an empty box in the drum panel, whose list has just two items.
  if (combo.currentIndex() != index) combo.setCurrentIndex(index < combo.count() ? index : -1);
}

// A read-only edit that reports a double click.
class TVoiceEdit : public QLineEdit {
 public:
  explicit TVoiceEdit(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }
  std::function<void()> onDblClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    QLineEdit::mouseDoubleClickEvent(event);
    // The test is needed because calling an empty std::function throws.
    if (onDblClick) onDblClick();
  }
};

// ---- Tables

constexpr int kRoutingOff = 0x03;

// The effect routing value sent when one of the three insert switches changes
// (index 0 rotor, 1 distortion, 2 delay): the rotor alone, or distortion and
// delay together; a switch turned off with the other one off sends 03.
Byte RoutingOnChange(int index, bool on, bool distorsor, bool delay) {
  // The flags are read after the click, so they hold the new state. Distortion switched on gives
  // 07 with delay on and 02 alone; switched off while delay is on, it leaves 04. The rotor case
  // does not look at the other two.
  switch (index) {
    case 0:
      return on ? 0x01 : kRoutingOff;
    case 1:
      return on ? (delay ? 0x07 : 0x02) : (delay ? 0x04 : kRoutingOff);
    default:
      return on ? (distorsor ? 0x07 : 0x04) : (distorsor ? 0x02 : kRoutingOff);
  }
}

// The values index the group boxes in BuildVoicePanel, so their order must agree with that of its
// groups table.
enum class Curve { Envelope, Vibrato, Filter };

struct VelocityItem {
  const char* text;
  Byte param;
  Byte TParte::*field;
};
// A row's position is both its place in the combo and the number kept in VFilterOffset_Index. A
// row added here also needs the limit of 3 raised in RefreshVoice, VFilterOffsetChange and
// VF_SpinChange.
constexpr VelocityItem kVelocityItems[] = {
    {"Velocity filter offset", engine::param::VelocityFilterOffset, &TParte::VFilterOffset_value},
    {"Velocity filter slope", engine::param::VelocityFilterSlope, &TParte::VFilterSlope_value},
    {"Velocity offset", engine::param::VelocityOffset, &TParte::VOffset_value},
    {"Velocity slope", engine::param::VelocitySlope, &TParte::VSlope},
};

// Item i of the FM combo edits field i and is sent with the LSB kFmLsb + i, so the third amplitude
// goes out as 0x32.
constexpr Byte TParte::*kFmFields[] = {&TParte::FMAmplitude1, &TParte::FMAmplitude2, &TParte::FMAmplitude3,
                                       &TParte::FMAmplitude4};
constexpr Byte kFmLsb = 0x30;

// The controllers of the Controls combos: expression, modulation, portamento time.
constexpr int kExpression = 0, kModulation = 1, kPortamento = 2;

struct DrumDialRow {
  const char* name;
  const char* caption;
  int from, to;
};
// Two rows for each drum group, in the order of the groups: row g * 2 + k is dial k of group g, so
// Coarse, row 4, is the first dial of Pitch. drumDials_ has the same order, which the caption
// loops rely on.
constexpr DrumDialRow kDrumDials[] = {
    {"IcDial1", "Volume", 0, 127}, {"IcDial7", "Pan", 0, 127},    {"IcDial2", "Reverb", 0, 127},
    {"IcDial3", "Chorus", 0, 127}, {"IcDial4", "Coarse", 40, 88}, {"IcDial5", "Fine", 0, 127},
};

// CompExp_index stores a position in this list, so moving an item would change what the stored
// numbers mean.
const QStringList kCompExpItems{"6:1", "4:1", "2:1", "None", "1:2", "1:4", "1:6", ""};

}  // namespace

// ---- Rows of the control families

struct TFormPart::LevelRow {
  // Slot in valueLabels_. The volume slider is not among the dials, so these sit one lower in
  // levelDials_: pan has index 1 and dial 0.
  int index;  // 0 volume, 1 pan, 2 reverb, 3 chorus
  const char* name;
  const char* caption;
  const char* label;
  // A pointer to member lets one handler serve all four levels: Edited().*field is the value in
  // the selected part.
  Byte TParte::*field;
  Byte cc;
  // The mixer display mode in which a change of this level redraws the part's bar.
  DisplayMode mode;
};

struct TFormPart::InsertRow {
  int index;  // 0 rotor, 1 distortion, 2 delay
  const char* button;
  const char* dial;
  const char* caption;
  bool TParte::*status;
  Byte TParte::*level;
};

struct TFormPart::VoiceDialRow {
  int index;
  const char* name;
  const char* caption;
  // Selects the parameter within the NRPN that the dial's handler sends.
  Byte lsb;
  Byte TParte::*field;
  Curve curve;
};

namespace {

// The handlers bound in the Build methods keep references to the rows of these tables. That works
// because the tables have static storage and outlive the window; a table local to a builder would
// leave the handlers with dangling references.
constexpr TFormPart::LevelRow kLevels[] = {
    {0, "VolSlider", "Volume", "VolVal", &TParte::Volume, engine::cc::Volume, DisplayMode::Vol},
    {1, "PanDial", "Pan", "PanVal", &TParte::Pan, engine::cc::Pan, DisplayMode::Pan},
    {2, "RevDial", "Reverb", "RevVal", &TParte::Reverb, engine::cc::Reverb, DisplayMode::Rev},
    {3, "ChDial", "Chorus", "ChVal", &TParte::Chorus, engine::cc::Chorus, DisplayMode::Chorus},
};

constexpr TFormPart::InsertRow kInserts[] = {
    {0, "RotorBtn", "RotorDial", "Rotor", &TParte::RotorBtn_status, &TParte::Rotor},
    {1, "DistorsorBtn", "DistorsorDial", "Distorsor", &TParte::DistorsorBtn_status, &TParte::Distorsor},
    {2, "DelayBtn", "DelayDial", "Delay", &TParte::DelayBtn_status, &TParte::Delay},
};

// The index is the slot in voiceDials_, and the drawing methods address the dials by these
// numbers: 0..3 for the envelope, 4..6 for the vibrato, 7 and 8 for the filter. Renumbering a row
// means changing those methods too.
constexpr TFormPart::VoiceDialRow kVoiceDials[] = {
    {0, "TVAAttackDial", "Attack", 0x63, &TParte::TVAAttack, Curve::Envelope},
    {1, "TVADecayDial", "Decay", 0x64, &TParte::TVADecay, Curve::Envelope},
    {2, "TVASustainDial", "Sustain", 0x6B, &TParte::TVASustain, Curve::Envelope},
    {3, "TVAReleaseDial", "Release", 0x66, &TParte::TVARelease, Curve::Envelope},
    {4, "LFODelayDial", "Delay", 0x0A, &TParte::LFODelay, Curve::Vibrato},
    {5, "LFOVibRateDial", "Rate", 0x08, &TParte::LFOVibRate, Curve::Vibrato},
    {6, "LFOVibDepthDial", "Depth", 0x09, &TParte::LFOVibDepth, Curve::Vibrato},
    {7, "TVFCutOffDial", "Cutoff", 0x20, &TParte::TVFCufOff, Curve::Filter},
    {8, "TVFResonanceDial", "Resonance", 0x21, &TParte::TVFResonance, Curve::Filter},
};

}  // namespace

// ---- Links and the instance

TFormPart* FormPart() {
  return Instance().Get();
}

// ---- Construction

TFormPart::TFormPart(QWidget* parent) : QWidget(parent) {
  setObjectName("FormPart");
  setWindowTitle("GM Parts Editor");
  setFixedSize(kWidth, kHeight);
  // SelectPart indexes the part table and picks the tab, so an invalid one becomes 1 before
  // anything here uses it.
  if (!ValidPart(engine::SelectPart)) engine::SelectPart = 1;

  partSel_ = new QTabBar(this);
  partSel_->setObjectName("PartSel");
  partSel_->setFont(SmallFont(*partSel_, 7));
  partSel_->setExpanding(true);
  partSel_->setUsesScrollButtons(false);
  partSel_->setDrawBase(true);
  partSel_->setStyleSheet("QTabBar::tab { padding: 2px 0px; min-width: 8px; }");
  for (int p = 1; p <= engine::kParts; ++p) partSel_->addTab(QString("Part %1").arg(p));
  Place(*partSel_, 0, 0, kWidth, 22);
  partSel_->setCurrentIndex(engine::SelectPart - 1);
  // Bound after the tabs are added and the current one is set. Both steps can raise
  // currentChanged, and PartSelChange needs panels that do not exist yet at that point.
  connect(partSel_, &QTabBar::currentChanged, this, [this](int) { PartSelChange(); });

  // The vocalizer panel comes last, since it binds the keyboard buttons that the other two create.
  // The part's values are not loaded here; FormActivate does that when the window is shown.
  BuildCommon();
  BuildVoicePanel();
  BuildDrumPanel();
  BuildVocalizerPanel();
  partLabel_->setText(std::to_string(engine::SelectPart));
  ShowPanel(PartPanel::Voice);

  Instance().Claim(*this);
  // The form is handed over once its panels exist. Up to here the drum dials have no value handler
  // and the instrument list has no handler at all.
  Need<IToolWindows>().AttachDrumNoteEditor(*this);
}

TFormPart::~TFormPart() {
  // When Release reports false, the selection stays as it is; otherwise it goes back to part 1.
  if (!Instance().Release(*this)) return;
  engine::SelectPart = 1;
}

// Lifts just the two buttons. The state they show is kept with the mixer, and RefreshCommon reads
// it back from there.
void TFormPart::ReleaseSoloMute() {
  soloBtn_->SetChecked(false);
  muteBtn_->SetChecked(false);
}

void TFormPart::BuildCommon() {
  QGroupBox* common = MakeGroup(this, "GroupBox2", "Common Parameters", 4, 26, 312, 232);
  MakeLabel(common, nullptr, "Voice", 8, 18, 34, 20);
  auto* voice = new TVoiceEdit(common);
  voice->setObjectName("VoceEdit");
  voice->setFont(SmallFont(*voice, 8));
  Place(*voice, 44, 18, 260, 20);
  voice->onDblClick = [] { Need<IToolWindows>().ShowVoiceBrowser(); };
  voceEdit_ = voice;

  volSlider_ = MakeSlider<TIcVSlider>(common, "VolSlider", 12, 44, 28, 140);
  dinMeter_ = new controls::TLedLadderR(common);
  dinMeter_->setName("DinMeter");
  dinMeter_->SetMax(13);
  dinMeter_->SetLedCount(13);
  dinMeter_->SetSpacing(0);
  dinMeter_->SetBorderStyle(controls::TLadderBorder::None);
  Place(*dinMeter_, 44, 48, 12, 132);

  // Holds the slider and the three dials under their common base type, so that the loop can bind
  // the same handlers to all four.
  std::array<TIcAnalogCControl*, 4> levels{};
  for (const LevelRow& row : kLevels) {
    const auto i = static_cast<std::size_t>(row.index);
    if (row.index == 0) {
      levels[i] = volSlider_;
      valueLabels_[i] = MakeValueLabel(common, row.label, 6, 188, 40, 16);
    } else {
      // The columns are 64 apart: pan at 68, reverb at 132, chorus at 196. The insert switches use
      // the same steps, so rotor, distortion and delay stand below them.
      const int x = 68 + (row.index - 1) * 64;
      levelDials_[i - 1] = MakeDial(common, row.name, row.caption, 0, 127, x + 3, 36, 50, 62);
      levels[i] = levelDials_[i - 1];
      valueLabels_[i] = MakeValueLabel(common, row.label, x + 8, 100, 40, 16);
    }
    TIcAnalogCControl* c = levels[i];
    QLabel* label = valueLabels_[i];
    SetFace(*label, colors::White);
    c->OnValueChange = [this, &row](TIcAnalogCControl&) { LevelValueChange(row); };
    c->OnValueChanged = [this, &row](TIcAnalogCControl&) { LevelValueChanged(row); };
    c->OnMouseDown = [label](auto&&...) { SetFace(*label, colors::Yellow); };
    c->OnExit = [label](platform::Control&) { SetFace(*label, colors::White); };
  }

  for (const InsertRow& row : kInserts) {
    const auto i = static_cast<std::size_t>(row.index);
    const int x = 68 + row.index * 64;
    TIcColBitBtn* b = MakeButton(common, row.button, "Off", true, colors::Lime, x + 4, 122, 48, 20);
    b->SetTextOn("On");
    insertBtns_[i] = b;
    b->OnStatusChanged = [this, &row](controls::TIcBinGControl&) { InsertStatusChanged(row); };
    TIcDial* dial = MakeDial(common, row.dial, row.caption, 0, 127, x + 3, 146, 50, 62);
    insertDials_[i] = dial;
    dial->OnValueChange = [this, &row](TIcAnalogCControl&) { InsertDialValueChange(row); };
    dial->OnValueChanged = [this, &row](TIcAnalogCControl&) { InsertDialValueChanged(row); };
    // The caption shows the number while the user turns the dial; leaving the dial brings the name
    // back.
    dial->OnExit = [dial, &row](platform::Control&) { dial->SignalSettings.SetName2(row.caption); };
  }

  QGroupBox* soloMute = MakeGroup(this, "GroupBox13", "", 4, 262, 96, 78);
  soloBtn_ = MakeButton(soloMute, "SoloBtn", "Solo", true, colors::Red, 10, 16, 76, 24);
  soloBtn_->OnClick = [this](platform::Control&) { SoloBtnClick(); };
  muteBtn_ = MakeButton(soloMute, "MuteBtn", "Mute", true, colors::Yellow, 10, 46, 76, 24);
  muteBtn_->OnClick = [this](platform::Control&) { MuteBtnClick(); };

  QGroupBox* note = MakeGroup(this, "GroupBox8", "Note Edit", 104, 262, 212, 104);
  MakeLabel(note, nullptr, "Key Shift", 8, 18, 86, 22);
  keyShift_ = MakeSpin(note, "KeyShift", -24, 24, 0, 100, 18);
  connect(keyShift_, &QSpinBox::valueChanged, this, [this](int) { KeyShiftChange(); });
  MakeLabel(note, nullptr, "Vel. Offset", 8, 44, 86, 22);
  // A velocity offset of 0 is no centre for the velocity processing: the
  // field offers 1..127, so that it never shows a value the part does not use.
  velOffset_ = MakeSpin(note, "VelOffset", 1, 127, 64, 100, 44);
  connect(velOffset_, &QSpinBox::valueChanged, this, [this](int) { VelOffsetChange(); });
  MakeLabel(note, nullptr, "Comp./Expand", 8, 70, 86, 22);
  compExp_ = MakeCombo(note, "CompExp", kCompExpItems, 100, 70, 80);
  compExp_->setCurrentIndex(engine::kVelocityUnchanged);
  connect(compExp_, &QComboBox::activated, this, [this](int) { CompExpChange(); });
}

void TFormPart::BuildVoicePanel() {
  soundPannel_ = new QWidget(this);
  soundPannel_->setObjectName("SoundPannel");
  Place(*soundPannel_, 320, 26, 360, 420);

  struct CurveGroup {
    const char* group;
    const char* caption;
    const char* box;
    int x, y;
  };
  const CurveGroup groups[] = {
      {"GroupBox9", "TVA", "TVA_Paint", 0, 0},
      {"GroupBox11", "LFO", "LFO_Paint", 0, 154},
      {"GroupBox10", "TVF", "TVF_Paint", 182, 0},
  };
  std::array<QGroupBox*, 3> boxes{};  // envelope, vibrato, filter
  for (std::size_t g = 0; g < 3; ++g) {
    const CurveGroup& cg = groups[g];
    boxes[g] = MakeGroup(soundPannel_, cg.group, cg.caption, cg.x, cg.y, 178, 150);
    auto* paint = new TDisplayColumn(boxes[g]);
    paint->setObjectName(cg.box);
    Place(*paint, 18, 16, 141, 66);
    // The groups come as envelope, vibrato, filter, but curveBoxes_ holds envelope, filter,
    // vibrato. The last two therefore change places: the LFO box, g = 1, goes to slot 2.
    curveBoxes_[g == 0 ? 0 : g == 1 ? 2 : 1] = paint;
  }

  // The dials of each curve, side by side under it.
  std::array<int, 3> count{};
  for (const VoiceDialRow& row : kVoiceDials) {
    const auto g = static_cast<std::size_t>(row.curve);
    const int perGroup = row.curve == Curve::Envelope ? 4 : row.curve == Curve::Vibrato ? 3 : 2;
    const int w = row.curve == Curve::Envelope ? 42 : 48;
    // Centres the row of dials in the 178 pixels of the group: four of 42 take 168 and start at 5,
    // three of 48 start at 17 and two start at 41. count[g] then puts each dial beside the one
    // before it.
    const int x0 = (178 - perGroup * w) / 2;
    TIcDial* dial = MakeDial(boxes[g], row.name, row.caption, 0, 127, x0 + count[g]++ * w, 84, w, 60);
    voiceDials_.at(static_cast<std::size_t>(row.index)) = dial;
    dial->OnValueChange = [this, &row](TIcAnalogCControl&) { VoiceDialValueChange(row); };
    dial->OnExit = [dial, &row](platform::Control&) { dial->SignalSettings.SetName2(row.caption); };
  }

  // The doubled ampersand shows as one; a single one would mark the next letter as a shortcut key.
  QGroupBox* wha = MakeGroup(soundPannel_, "GroupBox14", "Wha && Controls", 182, 154, 178, 150);
  whaBtn_ = MakeButton(wha, "WhaBtn", "Wha", true, colors::Lime, 8, 18, 50, 22);
  whaBtn_->OnClick = [this](platform::Control&) { WhaClick(*whaBtn_); };
  comboBox2_ = MakeCombo(wha, "ComboBox2", {"Expression", "Modulation", "Portamento"}, 64, 18, 106);
  connect(comboBox2_, &QComboBox::activated, this, [this](int) { ComboBox2Change(); });
  MakeLabel(wha, nullptr, "Time", 8, 46, 60, 14);
  timeSlider_ = MakeSlider<TIcHSlider>(wha, "TimeSlider", 8, 60, 122, 28);
  label41_ = MakeValueLabel(wha, "Label41", 134, 66, 36, 16);
  // The Time sliders of both panels share this handler and pass themselves and their label. Which
  // controller they move is looked up in Control_index.
  timeSlider_->OnValueChange = [this](TIcAnalogCControl&) { TimeSliderValueChange(*timeSlider_, *label41_); };
  MakeLabel(wha, nullptr, "Amount", 8, 92, 60, 14);
  amountSlider_ = MakeSlider<TIcHSlider>(wha, "AmountSlider", 8, 106, 122, 28);
  whaValue_ = MakeValueLabel(wha, "WhaValue", 134, 112, 36, 16);
  SetFace(*label41_, colors::White);
  SetFace(*whaValue_, colors::White);
  amountSlider_->OnValueChange = [this](TIcAnalogCControl&) {
    AmountValueChange(*amountSlider_, *whaValue_);
  };
  // Stores the amount without sending it; the message goes out from AmountValueChange.
  amountSlider_->OnValueChanged = [this](TIcAnalogCControl&) { Edited().Amount = DigitByte(*amountSlider_); };
  amountSlider_->OnMouseDown = [this](auto&&...) { SetFace(*whaValue_, colors::Yellow); };
  amountSlider_->OnExit = [this](platform::Control&) { SetFace(*whaValue_, colors::White); };

  QGroupBox* special = MakeGroup(soundPannel_, "GroupBox16", "Special Parameters", 0, 308, 360, 80);
  QStringList vfItems;
  for (const VelocityItem& item : kVelocityItems) vfItems << item.text;
  vFilterOffset_ = MakeCombo(special, "VFilterOffset", vfItems, 8, 20, 176);
  vFilterOffset_->setCurrentIndex(0);
  connect(vFilterOffset_, &QComboBox::activated, this, [this](int) { VFilterOffsetChange(); });
  vfSpin_ = MakeSpin(special, "VF_Spin", 0, 127, 64, 190, 20);
  connect(vfSpin_, &QSpinBox::valueChanged, this, [this](int) { VF_SpinChange(); });
  fmControl_ =
      MakeCombo(special, "FMControl",
                {"FM ampllitude 1", "FM amplitude 2", "FM amplitude 3", "FM amplitude 4"}, 8, 48, 176);
  fmControl_->setCurrentIndex(0);
  connect(fmControl_, &QComboBox::activated, this, [this](int) { FMControlChange(); });
  fmSpin_ = MakeSpin(special, "FMControl_Spin", 0, 127, 64, 190, 48);
  connect(fmSpin_, &QSpinBox::valueChanged, this, [this](int) { FMControl_SpinChange(); });

  icMono_ = MakeButton(soundPannel_, "IcMono", "Mono", true, colors::Lime, 0, 394, 60, 22);
  icMono_->OnStatusChanged = [this](controls::TIcBinGControl&) { IcMonoStatusChanged(); };
  icLegato_ = MakeButton(soundPannel_, "IcLegato", "Legato", true, colors::Lime, 66, 394, 60, 22);
  icLegato_->OnStatusChanged = [this](controls::TIcBinGControl&) { IcLegatoStatusChanged(); };
  // Slot 1 belongs to the voice panel, 0 to the drum panel and 2 to the vocalizer panel. All three
  // get their click handler at the end of BuildVocalizerPanel.
  keyboardBtns_[1] =
      MakeButton(soundPannel_, "IcColBitBtn4", "Keyboard", false, colors::Lime, 140, 394, 86, 22);
  MakeLabel(soundPannel_, nullptr, "Part", 270, 394, 40, 22, Qt::AlignRight | Qt::AlignVCenter);
  // Level with the "Part" caption, inside the panel.
  partLabel_ = MakePartCaption(soundPannel_, "Part_label", 314, 389);
}

void TFormPart::BuildDrumPanel() {
  panel1_ = new QWidget(this);
  panel1_->setObjectName("Panel1");
  Place(*panel1_, 320, 26, 360, 420);

  MakeLabel(panel1_, nullptr, "Part", 0, 0, 34, 24);
  label8_ = MakeLabel(panel1_, "Label8", "10", 36, 0, 40, 24);
  drumMixerBtn_ = MakeButton(panel1_, "IcColBitBtn2", "Drum Mixer", false, colors::Lime, 110, 0, 110, 24);
  drumMixerBtn_->OnClick = [this](platform::Control&) { DrumMixerClick(); };
  keyboardBtns_[0] = MakeButton(panel1_, "IcColBitBtn3", "Keyboard", false, colors::Lime, 230, 0, 110, 24);

  QGroupBox* single = MakeGroup(panel1_, "GroupBox4", "Single Instrument Edit", 0, 32, 360, 228);
  MakeLabel(single, nullptr, "Drum Instrument:", 8, 20, 100, 22);
  drumSetInst_ = MakeCombo(single, "DrumSetInst", {}, 110, 20, 196);
  // Which kit the part plays: a drum kit or a live drum kit.
  battImm_ = MakeImage(single, "BattImm", Picture::DrumKit, 312, 12, true);
  // Both pictures lie on the same spot, so one is hidden at a time; a refresh picks by LiveDrum.
  percImm_ = MakeImage(single, "PercImm", Picture::LiveDrum, 312, 12, true);
  percImm_->hide();

  struct DrumGroup {
    const char* caption;
    int x, w;
  };
  const DrumGroup drumGroups[] = {{"General", 8, 114}, {"Effect", 126, 114}, {"Pitch", 244, 108}};
  for (std::size_t g = 0; g < 3; ++g) {
    QGroupBox* box =
        MakeGroup(single, nullptr, drumGroups[g].caption, drumGroups[g].x, 56, drumGroups[g].w, 100);
    for (std::size_t k = 0; k < 2; ++k) {
      const DrumDialRow& row = kDrumDials[g * 2 + k];
      TIcDial* dial =
          MakeDial(box, row.name, row.caption, row.from, row.to, 6 + static_cast<int>(k) * 52, 20, 48, 64);
      drumDials_[g * 2 + k] = dial;
      dial->OnExit = [dial, &row](platform::Control&) { dial->SignalSettings.SetName2(row.caption); };
    }
  }

  QGroupBox* wha = MakeGroup(panel1_, "GroupBox3", "Wha && Controls", 0, 266, 360, 120);
  drumWha_ = MakeButton(wha, "IcColBitBtn1", "Wha", true, colors::Lime, 8, 20, 50, 22);
  drumWha_->OnClick = [this](platform::Control&) { WhaClick(*drumWha_); };
  // These are the first two items of the voice panel's combo in the same order, which must stay so
  // because both combos write their position to Control_index.
  comboBox1_ = MakeCombo(wha, "ComboBox1", {"Expression", "Modulation"}, 64, 20, 110);
  connect(comboBox1_, &QComboBox::activated, this, [this](int) { ComboBox1Change(); });
  drumTime_ = MakeSlider<TIcHSlider>(wha, "IcHSlider1", 8, 50, 200, 28);
  label3_ = MakeValueLabel(wha, "Label3", 214, 56, 40, 16);
  drumTime_->OnValueChange = [this](TIcAnalogCControl&) { TimeSliderValueChange(*drumTime_, *label3_); };
  drumAmount_ = MakeSlider<TIcHSlider>(wha, "IcHSlider2", 8, 84, 200, 28);
  label9_ = MakeValueLabel(wha, "Label9", 214, 90, 40, 16);
  SetFace(*label3_, colors::White);
  SetFace(*label9_, colors::White);
  drumAmount_->OnValueChange = [this](TIcAnalogCControl&) { AmountValueChange(*drumAmount_, *label9_); };
  drumAmount_->OnValueChanged = [this](TIcAnalogCControl&) { Edited().Amount = DigitByte(*drumAmount_); };
  drumAmount_->OnMouseDown = [this](auto&&...) { SetFace(*label9_, colors::Yellow); };
  drumAmount_->OnExit = [this](platform::Control&) { SetFace(*label9_, colors::White); };
}

void TFormPart::BuildVocalizerPanel() {
  vocalizer_ = new QWidget(this);
  vocalizer_->setObjectName("Vocalizer");
  Place(*vocalizer_, 320, 26, 360, 420);
  MakeLabel(vocalizer_, nullptr, "Part", 0, 0, 34, 24);
  labelPartVocalizer_ = MakeLabel(vocalizer_, "LabelPart_Vocalizer", "1", 36, 0, 40, 24);
  QGroupBox* group = MakeGroup(vocalizer_, nullptr, "Vocalizer Part", 0, 32, 360, 100);
  vocalizerBtn_ = MakeButton(group, "IcColBitBtn5", "Vocalizer", false, colors::Lime, 24, 40, 140, 32);
  vocalizerBtn_->OnClick = [](platform::Control&) { Need<IWindowOpeners>().ShowVocalizer(); };
  keyboardBtns_[2] = MakeButton(group, "IcColBitBtn6", "Keyboard", false, colors::Lime, 190, 40, 140, 32);
  vocalizerImm_ = MakeImage(vocalizer_, "Image1", Picture::Microphone, 0, 140, false);
  vocalizer_->hide();

  for (TIcColBitBtn* b : keyboardBtns_) b->OnClick = [this](platform::Control&) { KeyboardClick(); };
}

// ---- Panels, refresh

PartPanel TFormPart::ShownPanel() const {
  // isHidden tells which panel ShowPanel chose even while the window itself is not on screen;
  // isVisible would then be false for all three.
  if (!vocalizer_->isHidden()) return PartPanel::Vocalizer;
  if (!panel1_->isHidden()) return PartPanel::Drum;
  return PartPanel::Voice;
}

void TFormPart::ShowPanel(PartPanel panel) {
  soundPannel_->setVisible(panel == PartPanel::Voice);
  panel1_->setVisible(panel == PartPanel::Drum);
  vocalizer_->setVisible(panel == PartPanel::Vocalizer);
}

void TFormPart::Aggiorna_Visualizzazione_Parametri_parte(int part) {
  // The handlers store into the edited part: showing another part here would
  // write its values into that one.
  if (!ValidPart(part) || part != engine::SelectPart) return;
  if (partSel_->currentIndex() != part - 1) {
    // Without the block, currentChanged would run PartSelChange, which calls this method again.
    const QSignalBlocker block(partSel_);
    partSel_->setCurrentIndex(part - 1);
  }
  const TParte& r = engine::Parte[part];
  // Tested first, so the vocalizer panel wins for a part that also has DrumPart set.
  if (r.VocalizerPart) {
    ShowPanel(PartPanel::Vocalizer);
    labelPartVocalizer_->setText(QString::number(part));
    // The common group stays in view beside the harmonizer panel: it shows
    // this part too.
    RefreshCommon(part);
  } else if (r.DrumPart) {
    percImm_->setVisible(r.LiveDrum);
    battImm_->setVisible(!r.LiveDrum);
    ShowPanel(PartPanel::Drum);
    label8_->setText(QString::number(part));
    RefreshCommon(part);
    RefreshDrum(part);
  } else {
    ShowPanel(PartPanel::Voice);
    RefreshCommon(part);
    RefreshVoice(part);
  }
}

void TFormPart::RefreshCommon(int part) {
  const TParte& r = engine::Parte[part];
  // A control that is set here can run its change handler. While Guarded() holds, LevelValueChange
  // then updates the value label but neither stores nor sends.
  SetIfDiffers(*volSlider_, r.Volume);
  SetIfDiffers(*levelDials_[0], r.Pan);
  SetIfDiffers(*levelDials_[1], r.Reverb);
  SetIfDiffers(*levelDials_[2], r.Chorus);
  // ProgCh counts from 0 and is shown from 1; the bank is shown as stored. A voice named Piano
  // with program 0 and bank 8 reads "Piano  PCh: 1 Bnk: 8".
  const QString voice = QString::fromStdString(r.Nome_Voice) + "  " +
                        "PCh: " + QString::number(r.ProgCh + 1) + " Bnk: " + QString::number(r.Bank);
  if (voceEdit_->text() != voice) voceEdit_->setText(voice);
  for (const InsertRow& row : kInserts)
    SetIfDiffers(*insertDials_.at(static_cast<std::size_t>(row.index)), r.*row.level);
  for (const InsertRow& row : kInserts)
    SetIfDiffers(*insertBtns_.at(static_cast<std::size_t>(row.index)), r.*row.status);
  // Solo and mute as the channel mixer keeps them: the soloed part, and the
  // part's own mute (a solo of another part leaves it up).
  SetIfDiffers(*soloBtn_, SoloedPart() == part);
  SetIfDiffers(*muteBtn_, OwnMute(part));
  SetIfDiffers(*keyShift_, r.KeyShift_value);
  SetIfDiffers(*velOffset_, r.VelOffset_value);
  SelectItem(*compExp_, r.CompExp_index);
}

void TFormPart::RefreshVoice(int part) {
  const TParte& r = engine::Parte[part];
  SetIfDiffers(*icLegato_, r.Legato);
  SetIfDiffers(*icMono_, r.Mono);
  for (const VoiceDialRow& row : kVoiceDials)
    SetIfDiffers(*voiceDials_.at(static_cast<std::size_t>(row.index)), r.*row.field);
  SetIfDiffers(*amountSlider_, r.Amount);
  SetIfDiffers(*whaBtn_, r.WhaBtn_status);
  // Each part remembers which controller its Time slider stands for, and just that controller's
  // value is loaded into the slider.
  const int choice = engine::Control_index[part];
  SelectItem(*comboBox2_, choice);
  if (choice == kExpression) SetIfDiffers(*timeSlider_, r.Expression);
  if (choice == kModulation) SetIfDiffers(*timeSlider_, r.Modulation);
  if (choice == kPortamento) SetIfDiffers(*timeSlider_, r.PortTime);
  // The combo first: the spin's handler stores into the field of the item shown.
  const int fm = std::min<int>(r.FMControl_Index, 3);
  SelectItem(*fmControl_, fm);
  SetIfDiffers(*fmSpin_, r.*kFmFields[fm]);
  const int vf = std::min<int>(r.VFilterOffset_Index, 3);
  SelectItem(*vFilterOffset_, vf);
  SetIfDiffers(*vfSpin_, r.*kVelocityItems[vf].field);
  // The FM value is loaded either way, but can be changed only when the part's voice has FMSounds
  // set.
  fmControl_->setEnabled(r.FMSounds);
  fmSpin_->setEnabled(r.FMSounds);
}

void TFormPart::RefreshDrum(int part) {
  const TParte& r = engine::Parte[part];
  // When there is no list for this voice name, the combo keeps the items it had.
  if (const auto instruments = Need<IToolWindows>().DrumSetInstruments(r.Nome_Voice)) {
    drumSetInst_->clear();
    for (const std::string& name : *instruments) drumSetInst_->addItem(QString::fromStdString(name));
    // Adding to an empty combo makes Qt select the first item. Going back to -1 leaves nothing
    // selected when NotaDrum is not in the list.
    drumSetInst_->setCurrentIndex(-1);
  }
  Visualizza_stato_DrumInst(engine::NotaDrum);
  for (std::size_t i = 0; i < drumDials_.size(); ++i)
    drumDials_[i]->SignalSettings.SetName2(kDrumDials[i].caption);
  const int choice = engine::Control_index[part];
  SelectItem(*comboBox1_, choice);
  // With choice 2 (portamento) neither line applies, and the slider keeps its position.
  if (choice == kExpression) SetIfDiffers(*drumTime_, r.Expression);
  if (choice == kModulation) SetIfDiffers(*drumTime_, r.Modulation);
  SetIfDiffers(*drumWha_, r.WhaBtn_status);
  SetIfDiffers(*drumAmount_, r.Amount);
}

void TFormPart::Visualizza_stato_DrumInst(int note) {
  // Item 0 is note 17, so note 36 selects item 19. A note below 17 or past the end of the list
  // leaves the selection as it was.
  const int item = note - 17;
  if (note > 0 && item >= 0 && item < drumSetInst_->count()) drumSetInst_->setCurrentIndex(item);
}

// ---- Lifecycle

void TFormPart::SelectTab(int tab) {
  if (tab < 0 || tab >= engine::kParts) return;
  {
    const QSignalBlocker block(partSel_);
    partSel_->setCurrentIndex(tab);
  }
  // Called by hand with the signal blocked, so the refresh runs exactly once, also when the tab
  // was already current and Qt would emit nothing.
  PartSelChange();
}

void TFormPart::PartSelChange() {
  // This must come first: the refresh refuses a part other than SelectPart, and the handlers it
  // sets off store into that part. Tab 0 is part 1.
  engine::SelectPart = static_cast<Byte>(partSel_->currentIndex() + 1);
  partLabel_->setText(std::to_string(engine::SelectPart));
  {
    engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
    Aggiorna_Visualizzazione_Parametri_parte(engine::SelectPart);
  }
  // Clears the key marks left from the part shown before.
  if (engine::KeyboardOn) Need<IToolWindows>().KeyboardAllNotesOff();
  RedrawCurves();
}

void TFormPart::FormShow() {
  // In configuration 3 the mono and legato buttons disappear, while the velocity controls stay in
  // view but locked. This is checked at each show, not while the window stays open.
  const bool config3 = engine::PROGRAM_CONFIG == 3;
  icMono_->setVisible(!config3);
  icLegato_->setVisible(!config3);
  vFilterOffset_->setEnabled(!config3);
  vfSpin_->setEnabled(!config3);
}

void TFormPart::FormActivate() {
  {
    engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
    // While the drum mixer is open, activating the editor turns it to the drum part, whichever tab
    // was chosen.
    if (engine::DrumMixerOn) {
      engine::SelectPart = engine::kDrumPart;
      SelectTab(engine::kDrumPart - 1);
    }
    SetDisplayColours();
    Aggiorna_Visualizzazione_Parametri_parte(engine::SelectPart);
    RedrawCurves();
  }
  // Gives the dials their names back where one still shows the number from an earlier turn.
  RestoreCaptions();
}

void TFormPart::RestoreCaptions() {
  for (const InsertRow& row : kInserts)
    insertDials_.at(static_cast<std::size_t>(row.index))->SignalSettings.SetName2(row.caption);
  for (const VoiceDialRow& row : kVoiceDials)
    voiceDials_.at(static_cast<std::size_t>(row.index))->SignalSettings.SetName2(row.caption);
  for (std::size_t i = 0; i < drumDials_.size(); ++i)
    drumDials_[i]->SignalSettings.SetName2(kDrumDials[i].caption);
}

void TFormPart::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Holds once per sub-window, so the placing and the event filter happen a single time, while the
  // loading below runs at each show.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && placedIn_ != sub) {
    placedIn_ = sub;
    sub->move(kLeft, kTop);
    sub->installEventFilter(this);
  }
  FormShow();
  FormActivate();
}

// Every resize of the sub-window puts its size and position back.
bool TFormPart::eventFilter(QObject* watched, QEvent* event) {
  if (watched == placedIn_ && event->type() == QEvent::Resize) {
    QWidget* sub = placedIn_;
    const QSize wanted = sub->sizeHint();
    // Resizing raises another Resize event, which finds the wanted size and so ends the recursion.
    // A minimised window keeps its small size, though its position is still put back.
    if (!sub->isMinimized() && sub->size() != wanted) sub->resize(wanted);
    if (sub->pos() != QPoint(kLeft, kTop)) sub->move(kLeft, kTop);
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Curves and colours

namespace {
// Paints a curve into its box's back buffer, which takes the box's size first
// (a box that has not been shown yet has had no resize event).
void PaintBox(TDisplayColumn& box, const std::vector<platform::Point>& points) {
  platform::Bitmap& buffer = box.Buffer();
  if (buffer.width() != box.width() || buffer.height() != box.height())
    buffer.setSize(box.width(), box.height());
  box.Canvas().pen().setColor(colors::Black);
  box.Canvas().pen().setStyle(platform::PenStyle::Solid);
  PaintCurve(box.Canvas(), engine::ColorDisplayBG, points);
  box.Show();
}
}  // namespace

// Reads the dials and not the part's record, because VoiceDialValueChange draws before it stores.
void TFormPart::Disegna_ADSR() {
  TDisplayColumn& box = TVA_Paint();
  PaintBox(box, ADSRPoints(voiceDials_[0]->Digit(), voiceDials_[1]->Digit(), voiceDials_[2]->Digit(),
                           voiceDials_[3]->Digit(), box.width(), box.height()));
}

void TFormPart::Disegna_LFO() {
  TDisplayColumn& box = LFO_Paint();
  // The values go in as rate, depth and delay, while the dials are numbered delay, rate, depth;
  // hence 5, 6, 4.
  PaintBox(box, LFOPoints(voiceDials_[5]->Digit(), voiceDials_[6]->Digit(), voiceDials_[4]->Digit(),
                          box.width(), box.height()));
}

void TFormPart::Disegna_TVF() {
  TDisplayColumn& box = TVF_Paint();
  PaintBox(box, TVFPoints(voiceDials_[7]->Digit(), voiceDials_[8]->Digit(), box.width(), box.height()));
}

void TFormPart::RedrawCurves() {
  Disegna_ADSR();
  Disegna_TVF();
  Disegna_LFO();
}

// The curves read ColorDisplayBG each time they are drawn, so a redraw is all that a new colour
// needs.
void TFormPart::SetDisplayColours() {
  RedrawCurves();
}

// ---- The live display's needs

int TFormPart::DinMeterPosition() const {
  return dinMeter_->Position();
}
void TFormPart::SetDinMeter(int position) {
  dinMeter_->SetPosition(position);
}
int TFormPart::ControllerChoice() const {
  return engine::Control_index[engine::SelectPart];
}

// ---- Common group

void TFormPart::LevelValueChange(const LevelRow& row) {
  const std::size_t i = static_cast<std::size_t>(row.index);
  // Index 0 is the slider, and i - 1 is evaluated only for the dials, so it cannot wrap below
  // zero.
  const TIcAnalogCControl& c =
      row.index == 0 ? static_cast<TIcAnalogCControl&>(*volSlider_) : *levelDials_[i - 1];
  const Byte v = DigitByte(c);
  valueLabels_[i]->setText(QString::number(v));
  // The label follows in either case, but the record and the instrument are touched only outside
  // the guard. Without the test, a refresh would send back the values it has just read.
  if (!Guarded()) {
    Edited().*row.field = v;
    OUT_DATA_MIDI(Part(), row.cc, v);
  }
  TGlobal_mixer* mixer = engine::GlobalMixerOn ? Global_mixer() : nullptr;
  if (!mixer) return;
  // The bar is redrawn only when the mixer's display is in the mode of this level; otherwise it
  // would appear among the bars of another value.
  if (mixer->ModeButton(row.mode).Checked()) {
    if (row.mode == DisplayMode::Pan)
      Disegna_Pan(Part());
    else
      Disegna_Barre(row.cc, Part(), true);
  }
  // Comes after the store, because the mixer's strip is filled from the part's record. It runs
  // under the echo guard, so the value is not sent a second time.
  Aggiorna_parte(Part(), false);
}

void TFormPart::LevelValueChanged(const LevelRow& row) {
  const std::size_t i = static_cast<std::size_t>(row.index);
  const TIcAnalogCControl& c =
      row.index == 0 ? static_cast<TIcAnalogCControl&>(*volSlider_) : *levelDials_[i - 1];
  const Byte v = DigitByte(c);
  Edited().*row.field = v;
  // Chorus is the one level sent from here too; the other three go out from LevelValueChange
  // alone.
  if (row.cc == engine::cc::Chorus) OUT_DATA_MIDI(Part(), engine::cc::Chorus, v);
}

void TFormPart::InsertStatusChanged(const InsertRow& row) {
  const bool on = insertBtns_.at(static_cast<std::size_t>(row.index))->Checked();
  Edited().*row.status = on;
  // Works from the buttons as they now stand, the clicked one included, and yields one routing
  // value for the whole part, not a message per effect.
  const Byte rr = RoutingOnChange(row.index, on, insertBtns_[1]->Checked(), insertBtns_[2]->Checked());
  OUT_DATA_MIDI_SYS(engine::BuildRouting(Part(), rr));
}

void TFormPart::InsertDialValueChange(const InsertRow& row) {
  // A refresh must not replace the name by a number, since the user may never enter the dial and
  // so no exit would bring the name back.
  if (Guarded()) return;
  TIcDial& dial = *insertDials_.at(static_cast<std::size_t>(row.index));
  dial.SignalSettings.SetName2(std::to_string(dial.Digit()));
}

void TFormPart::InsertDialValueChanged(const InsertRow& row) {
  const auto i = static_cast<std::size_t>(row.index);
  const Byte v = DigitByte(*insertDials_[i]);
  // With the switch off, the level is stored but not sent.
  Edited().*row.level = v;
  // A routed part's send level to its insert effect is its chorus controller.
  if (insertBtns_[i]->Checked()) OUT_DATA_MIDI(Part(), engine::cc::Chorus, v);
}

void TFormPart::SoloBtnClick() {
  // The solo belongs to the channel mixer's mute and solo state, which works
  // whether the mixer is open or not.
  const int p = Part();
  if (soloBtn_->Checked()) {
    Solo_part(p);
    // Leaves the flag on p alone: soloing part 3 while 5 was soloed clears 5 and sets 3.
    for (int q = 1; q <= engine::kParts; ++q) engine::Parte[q].SoloBtn_status = q == p;
  } else {
    All_part_play();
    engine::Parte[p].SoloBtn_status = false;
  }
  // RunTime is false so that the mixer's solo and mute buttons follow too, not just its dials and
  // slider.
  Aggiorna_parte(p, false);
}

void TFormPart::MuteBtnClick() {
  SetOwnMute(Part(), muteBtn_->Checked());
  Aggiorna_parte(Part(), false);
}

// ---- Note edit

void TFormPart::KeyShiftChange() {
  const int v = keyShift_->value();
  // The field is signed, since the shift runs from -24 to 24. The notes still sounding on the part
  // are stopped once the new shift is stored.
  Edited().KeyShift_value = static_cast<std::int8_t>(v >= -24 && v <= 24 ? v : 0);
  OUT_DATA_MIDI(Part(), engine::cc::AllNotesOff, 0);
}

void TFormPart::VelOffsetChange() {
  const int v = velOffset_->value();
  // The offset is only stored, with no message sent; the same holds for the choice in
  // CompExpChange.
  if (v >= 1 && v <= 127) Edited().VelOffset_value = static_cast<Byte>(v);
}

void TFormPart::CompExpChange() {
  const int i = compExp_->currentIndex();
  // With no item chosen the index is -1, which would turn into 255 in a Byte.
  if (i >= 0) Edited().CompExp_index = static_cast<Byte>(i);
}

// ---- Voice panel

void TFormPart::VoiceDialValueChange(const VoiceDialRow& row) {
  // A dial redraws only the curve it belongs to, and that drawing reads all the dials of the
  // curve.
  switch (row.curve) {
    case Curve::Envelope:
      Disegna_ADSR();
      break;
    case Curve::Vibrato:
      Disegna_LFO();
      break;
    case Curve::Filter:
      Disegna_TVF();
      break;
  }
  TIcDial& dial = *voiceDials_.at(static_cast<std::size_t>(row.index));
  const Byte v = DigitByte(dial);
  // Turning Cutoff to 80 sends engine::nrpn::Part on CC99, then 0x20 on CC98 and 80 on CC6.
  SendNrpn(engine::nrpn::Part, row.lsb, v);
  Edited().*row.field = v;
  if (!Guarded()) dial.SignalSettings.SetName2(std::to_string(v));
}

void TFormPart::IcMonoStatusChanged() {
  const bool on = icMono_->Checked();
  Edited().Mono = on;
  // Portamento is switched off first in both directions, so neither mode begins with a glide that
  // legato has left on.
  OUT_DATA_MIDI(Part(), engine::cc::Portamento, 0);
  OUT_DATA_MIDI(Part(), on ? engine::cc::Mono : engine::cc::Poly, 0);
}

void TFormPart::IcLegatoStatusChanged() {
  const bool on = icLegato_->Checked();
  Edited().Legato = on;
  // Legato is mono mode plus the portamento switch. Turning it off goes back to poly and switches
  // portamento off.
  if (on) {
    OUT_DATA_MIDI(Part(), engine::cc::Mono, 0);
    OUT_DATA_MIDI(Part(), engine::cc::Portamento, engine::cc::SwitchOn);
  } else {
    OUT_DATA_MIDI(Part(), engine::cc::Poly, 0);
    OUT_DATA_MIDI(Part(), engine::cc::Portamento, engine::cc::SwitchOff);
  }
}

// ---- Controllers

void TFormPart::WhaClick(const TIcColBitBtn& button) {
  // The button is passed in because the voice and the drum panel each have one. The other one
  // follows WhaBtn_status at its panel's next refresh.
  const bool on = button.Checked();
  OUT_DATA_MIDI(Part(), engine::cc::Wah, on ? engine::cc::SwitchOn : engine::cc::SwitchOff);
  Edited().WhaBtn_status = on;
}

void TFormPart::ComboBox2Change() {
  const int choice = comboBox2_->currentIndex();
  if (choice < 0) return;
  // Stored before the slider moves, because the slider's handler picks the controller from it.
  // Going from expression 100 to modulation 0, the slider drops to 0; with the old choice still in
  // place, that 0 would overwrite the expression.
  engine::Control_index[Part()] = static_cast<Byte>(choice);
  const TParte& r = Edited();
  const Byte value = choice == kExpression ? r.Expression : choice == kModulation ? r.Modulation : r.PortTime;
  SetIfDiffers(*timeSlider_, value);
}

void TFormPart::ComboBox1Change() {
  const int choice = comboBox1_->currentIndex();
  if (choice < 0) return;
  engine::Control_index[Part()] = static_cast<Byte>(choice);
  // The list has two items, so a choice other than expression is modulation. Control_index is
  // again set before the slider moves.
  SetIfDiffers(*drumTime_, choice == kExpression ? Edited().Expression : Edited().Modulation);
}

// The Time sliders of both panels: the controller of the part's choice.
void TFormPart::TimeSliderValueChange(const TIcHSlider& slider, QLabel& label) {
  const Byte v = DigitByte(slider);
  label.setText(QString::number(v));
  if (Guarded()) return;
  TParte& r = Edited();
  switch (engine::Control_index[Part()]) {
    case kExpression:
      r.Expression = v;
      OUT_DATA_MIDI(Part(), engine::cc::Expression, v);
      break;
    case kModulation:
      r.Modulation = v;
      OUT_DATA_MIDI(Part(), engine::cc::Modulation, v);
      break;
    case kPortamento:
      if (&slider != timeSlider_) break;  // the drum panel has no portamento
      r.PortTime = v;
      // The switch is sent only when the time leaves or reaches 0, and before the time itself.
      // From 0 to 20 sends the switch on and then 20, from 20 to 30 just 30, and from 30 to 0 the
      // switch off and then 0.
      if (!r.PortOnoff && v != 0) {
        OUT_DATA_MIDI(Part(), engine::cc::Portamento, engine::cc::SwitchOn);
        r.PortOnoff = true;
      } else if (r.PortOnoff && v == 0) {
        OUT_DATA_MIDI(Part(), engine::cc::Portamento, engine::cc::SwitchOff);
        r.PortOnoff = false;
      }
      OUT_DATA_MIDI(Part(), engine::cc::PortTime, v);
      break;
    default:
      break;
  }
}

// The Amount sliders of both panels: controller 85.
void TFormPart::AmountValueChange(const TIcHSlider& slider, QLabel& label) {
  const Byte v = DigitByte(slider);
  label.setText(QString::number(v));
  // The label is already updated at this point, so it stays right in a refresh too.
  if (Guarded()) return;
  Edited().Amount = v;
  OUT_DATA_MIDI(Part(), engine::cc::PartEditor85, v);
}

// ---- Velocity filter and FM amplitudes

void TFormPart::VFilterOffsetChange() {
  const int i = vFilterOffset_->currentIndex();
  // The item table has four rows, so an index outside 0..3 must not reach it; -1 means that no
  // item is chosen.
  if (i < 0 || i > 3) return;
  Edited().VFilterOffset_Index = static_cast<Byte>(i);
  // If the number differs, this runs VF_SpinChange, which sends and stores it for the item just
  // chosen. The send after it happens in any case, so the choice goes out even when the spin
  // already showed that number.
  SetIfDiffers(*vfSpin_, Edited().*kVelocityItems[i].field);
  OUT_DATA_MIDI_SYS(
      engine::BuildVelocity(kVelocityItems[i].param, Part(), static_cast<Byte>(vfSpin_->value())));
}

void TFormPart::VF_SpinChange() {
  const int i = vFilterOffset_->currentIndex();
  if (i < 0 || i > 3) return;
  const Byte v = static_cast<Byte>(vfSpin_->value());
  OUT_DATA_MIDI_SYS(engine::BuildVelocity(kVelocityItems[i].param, Part(), v));
  Edited().*kVelocityItems[i].field = v;
}

void TFormPart::FMControlChange() {
  const int i = fmControl_->currentIndex();
  if (i < 0 || i > 3) return;
  Edited().FMControl_Index = static_cast<Byte>(i);
  // The combo is already on the new amplitude, so the spin's handler writes the number back into
  // the field it came from. The NRPN after it goes out even if the spin did not move.
  SetIfDiffers(*fmSpin_, Edited().*kFmFields[i]);
  SendNrpn(engine::nrpn::Part, static_cast<Byte>(kFmLsb + i), static_cast<Byte>(fmSpin_->value()));
}

void TFormPart::FMControl_SpinChange() {
  const int i = fmControl_->currentIndex();
  if (i < 0 || i > 3) return;
  const Byte v = static_cast<Byte>(fmSpin_->value());
  Edited().*kFmFields[i] = v;
  SendNrpn(engine::nrpn::Part, static_cast<Byte>(kFmLsb + i), v);
}

// ---- Window buttons

void TFormPart::DrumMixerClick() {
  if (engine::DrumMixerOn)
    Need<IToolWindows>().CloseDrumMixer();
  else
    Need<IWindowOpeners>().OpenDrumMixer();
}

void TFormPart::KeyboardClick() {
  // KeyboardOn is set while that window exists, so the button stays right after the keyboard was
  // closed from its own frame.
  if (engine::KeyboardOn)
    Need<IToolWindows>().CloseKeyboard();
  else
    Need<IWindowOpeners>().OpenKeyboard();
}

// ---- Free operations

TFormPart* ShowPartEditor(QMdiArea& area) {
  // An open editor is brought forward instead of built a second time, and showNormal also restores
  // a minimised one. A form that has no sub-window is just shown.
  if (TFormPart* form = FormPart()) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
      sub->showNormal();
      area.setActiveSubWindow(sub);
    } else {
      form->show();
    }
    return form;
  }
  auto* form = new TFormPart;
  QMdiSubWindow* sub = area.addSubWindow(form, kToolWindowFrame);
  // Closing then deletes the sub-window together with the form in it, so the form's destructor
  // runs and gives up the registration.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // The form is the context object of the connection, so the connection ends with it and the
  // lambda cannot run on a deleted form.
  QObject::connect(&area, &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow* w) {
    if (w == sub) form->FormActivate();
  });
  // Moved before it is shown, so that it does not appear somewhere else first.
  sub->move(TFormPart::kLeft, TFormPart::kTop);
  sub->show();
  return form;
}

int PartEditorDinMeter() {
  TFormPart* form = engine::PartOn ? FormPart() : nullptr;
  // A closed editor reads as 0.
  return form ? form->DinMeterPosition() : 0;
}

void SetPartEditorDinMeter(int position) {
  if (TFormPart* form = engine::PartOn ? FormPart() : nullptr) form->SetDinMeter(position);
}

int PartEditorControllerChoice() {
  TFormPart* form = engine::PartOn ? FormPart() : nullptr;
  // A closed editor gives -1, since 0 is a real choice, expression.
  return form ? form->ControllerChoice() : -1;
}

void RefreshPartEditor(int part) {
  TFormPart* form = engine::PartOn ? FormPart() : nullptr;
  // A part that is not on view needs no refresh, because its values are read when its tab is
  // chosen.
  if (!form || part != engine::SelectPart) return;
  // The refresh method does not raise the flag itself, so it is raised here, as PartSelChange and
  // FormActivate do.
  engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
  form->Aggiorna_Visualizzazione_Parametri_parte(part);
}

}  // namespace editors
