/*
 * Builds one column of controls per drum group from two tables and keeps the controls, the stored
 * group values and the instrument in step. A moved slider or dial runs its value handler, which
 * writes the group through DrumGroup and sends three control changes on SelectPart. Refreshing
 * runs the other way: model values go into the controls, and a control that moves passes through
 * the same handler. Mute and solo send volumes without touching the stored ones, so the old level
 * can be sent again. Activation selects the drum part before refreshing, because the sends read
 * SelectPart at that moment.
 */
#include "editors/DrumMixer.h"

#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <string>

#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "controls/IcSlider.h"
#include "editors/PartEditor.h"
#include "editors/Services.h"
#include "editors/SingleWindow.h"
#include "editors/WindowParts.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"

namespace editors {

// ---- Tables

// One column: its group, the components' names and the label under it.
struct TDrumMixer::GroupRow {
  int group;
  const char* solo;
  const char* mute;
  const char* slider;
  std::array<const char*, 3> dials;  // pan, reverb, chorus
  // Null for group 10: Build then makes no label, and ColumnLabel(10) returns null.
  const char* label;
  const char* labelName;  // the label's component name, where it has one
};

// One dial of a column: the quantity it edits.
struct TDrumMixer::KnobRow {
  Knob knob;
  const char* caption;
  // A pointer to member, so one handler serves pan, reverb and chorus of whichever group it is
  // given.
  engine::Byte engine::TParteDrum::*field;
  engine::Byte msb;
  engine::Field modelField;  // for the starting position
};

namespace {

using controls::TIcAnalogCControl;
using controls::TIcColBitBtn;
using controls::TIcDial;
using controls::TIcVSlider;
using engine::Byte;
namespace colors = platform::colors;

// The component names do not follow the group numbers beyond group 10.
constexpr TDrumMixer::GroupRow kGroupRows[TDrumMixer::kGroups] = {
    {1, "drs1", "drm1", "VolSlider", {"IcDial1", "IcDial2", "IcDial3"}, "Kick", nullptr},
    {2, "drs2", "drm2", "IcVSlider1", {"IcDial4", "IcDial5", "IcDial6"}, "Snare", nullptr},
    {3, "drs3", "drm3", "IcVSlider2", {"IcDial7", "IcDial8", "IcDial9"}, "HiHat", nullptr},
    {4, "drs4", "drm4", "IcVSlider3", {"IcDial10", "IcDial11", "IcDial12"}, "Cymbal", nullptr},
    {5, "drs5", "drm5", "IcVSlider4", {"IcDial13", "IcDial14", "IcDial15"}, "Tom/Fx", nullptr},
    {6, "drs6", "drm6", "IcVSlider5", {"IcDial16", "IcDial17", "IcDial18"}, "RimS.", nullptr},
    {7, "drs7", "drm7", "IcVSlider6", {"IcDial19", "IcDial20", "IcDial21"}, "Latin1", nullptr},
    {8, "drs8", "drm8", "IcVSlider7", {"IcDial22", "IcDial23", "IcDial24"}, "Latin2", nullptr},
    {9, "drs9", "drm9", "IcVSlider8", {"IcDial25", "IcDial26", "IcDial27"}, "Lat3/Tamb", nullptr},
    {10, "drs10", "drm10", "IcVSlider9", {"IcDial28", "IcDial29", "IcDial30"}, nullptr, nullptr},
    {11, "drs14", "drm14", "IcVSlider14", {"IcDial43", "IcDial44", "IcDial45"}, "Tabla", "Label10"},
    {12, "drs11", "drm11", "IcVSlider10", {"IcDial31", "IcDial32", "IcDial33"}, "Reck", "Label11"},
    {13, "drs12", "drm12", "IcVSlider11", {"IcDial34", "IcDial35", "IcDial36"}, "Doholla", "Label12"},
    {14, "drs13", "drm13", "IcVSlider12", {"IcDial37", "IcDial38", "IcDial39"}, "Katem", "Label13"},
    {15, "drs15", "drm15", "IcVSlider13", {"IcDial40", "IcDial41", "IcDial42"}, "Tabel", "Label14"},
};

// The rows must stay in the order of the Knob enum, because the dial handlers index this table
// with the knob itself.
constexpr TDrumMixer::KnobRow kKnobs[] = {
    {TDrumMixer::PanKnob, "Pan", &engine::TParteDrum::Pan, engine::nrpn::DrumPan, engine::Field::DrumPan},
    {TDrumMixer::RevKnob, "Rev", &engine::TParteDrum::Reverb, engine::nrpn::DrumReverb,
     engine::Field::DrumReverb},
    {TDrumMixer::ChoKnob, "Cho", &engine::TParteDrum::Chorus, engine::nrpn::DrumChorus,
     engine::Field::DrumChorus},
};

constexpr int kVolumeTop = 126;  // the default group volume
constexpr int kShownColumns = 9;
constexpr int kShownColumnsConfig2 = 14;
constexpr int kConfigWithExtraGroups = 2;

// Column layout, in pixels.
constexpr int kColumnX0 = 4, kColumnY = 2, kColumnH = 302;
constexpr int kDialY = 2, kDialDy = 40, kDialH = 40;
// The parts of a column stack without overlap: dials at 2, 42 and 82 end at 122, solo covers 124
// to 140, mute 142 to 158, and the slider runs from 162 to 300 inside the 302-pixel box.
constexpr int kSoloY = 124, kMuteY = 142, kVolY = 162, kVolH = 138;
constexpr int kLabelY = kColumnY + kColumnH + 1, kLabelH = 14;

SingleWindow<TDrumMixer>& Instance() {
  static SingleWindow<TDrumMixer> window(&engine::DrumMixerOn);
  return window;
}

// The three control changes of a drum-group NRPN on the selected part.
void SendNrpn(Byte msb, int group, Byte value) {
  // The two selecting messages must come before the data entry, which applies to the NRPN selected
  // last on that channel. Group 12 at value 90 goes out as CC99 msb, CC98 12, CC6 90.
  OUT_DATA_MIDI(engine::SelectPart, engine::cc::NrpnMsb, msb);
  OUT_DATA_MIDI(engine::SelectPart, engine::cc::NrpnLsb, static_cast<Byte>(group));
  OUT_DATA_MIDI(engine::SelectPart, engine::cc::DataEntry, value);
}

TIcDial* MakeDial(QWidget* parent, const char* name, const char* caption, int initial, int y) {
  auto* dial = new TIcDial(parent);
  dial->setName(name);
  dial->setBounds(0, y, TDrumMixer::kColumnWidth - 2, kDialH);
  dial->SetOptions({controls::opName2});
  dial->textFont().setSize(7);
  dial->SignalSettings.SetName2(caption);
  SetupRange(*dial, 0, 127, initial);
  return dial;
}

// The column's place from the left: groups 1..10, then 11..15.
int DisplayIndex(int g) {
  // Groups 10 and 11 share place 9, which works because group 10's box stays hidden. Group 9 gives
  // 8, group 11 gives 9 and group 15 gives 13, so the extra groups follow the ninth column without
  // a gap.
  return g <= engine::kDrumGroups1 ? std::min(g - 1, kShownColumns) : g - 2;
}

}  // namespace

// ---- The instance and the model

TDrumMixer* DrumMixer() {
  return Instance().Get();
}

// Both arrays are used from index 1: group 11 is ParteDrum2[1] and group 15 is ParteDrum2[5]. The
// number is not checked, so callers must keep it within 1..15.
engine::TParteDrum& DrumGroup(int g) {
  return g > engine::kDrumGroups1 ? engine::ParteDrum2[g - engine::kDrumGroups1] : engine::ParteDrum[g];
}

void Aggiorna_parametri_visualizzazione_DrumMixer() {
  if (!engine::DrumMixerOn) return;
  if (TDrumMixer* w = DrumMixer()) w->Aggiorna_parametri_visualizzazione_DrumMixer();
}

void CloseDrumMixer() {
  Instance().Close();
}

// ---- Construction

int TDrumMixer::WidthFor(int config) {
  const int columns = config == kConfigWithExtraGroups ? kShownColumnsConfig2 : kShownColumns;
  // Nine columns give 9 * 31 + 50 = 329 pixels. Fourteen would give 484 and are cut to 452, which
  // still holds the last column, ending at 4 + 14 * 31 = 438.
  return std::min(columns * kColumnWidth + 50, kMaxWidth);
}

TDrumMixer::TDrumMixer(QWidget* parent) : QWidget(parent) {
  setObjectName("DrumMixer");
  setWindowTitle("Drum Mixer");
  setFixedSize(WidthFor(engine::PROGRAM_CONFIG), kHeight);
  Build();
  // Claimed last, so the instance is registered with all its columns already built. The
  // configuration is read during construction alone; a later change neither resizes this window
  // nor shows other columns.
  Instance().Claim(*this);
}

TDrumMixer::~TDrumMixer() {
  // Runs before the QWidget base deletes the child controls, so the registration ends while they
  // still exist.
  Instance().Release(*this);
}

void TDrumMixer::Build() {
  panel1_ = new QWidget(this);
  panel1_->setObjectName("Panel1");
  panel1_->setGeometry(0, 0, width(), kHeight);
  const bool extraGroups = engine::PROGRAM_CONFIG == kConfigWithExtraGroups;

  for (const GroupRow& row : kGroupRows) {
    const int g = row.group;
    ColumnControls& c = column(g);
    const int x = kColumnX0 + DisplayIndex(g) * kColumnWidth;
    // Both comparisons are strict, so group 10 fails each of them and stays hidden in every
    // configuration. Its controls are still created, since the refresh and solo loops run over all
    // 15 groups.
    const bool shown = g < engine::kDrumGroups1 || (g > engine::kDrumGroups1 && extraGroups);

    c.box = new QGroupBox(panel1_);
    c.box->setObjectName(QString("GroupBox%1").arg(g));
    c.box->setFlat(true);
    c.box->setGeometry(x, kColumnY, kColumnWidth, kColumnH);
    c.box->setVisible(shown);
    if (row.label) {
      c.label = new QLabel(row.label, panel1_);
      if (row.labelName) c.label->setObjectName(row.labelName);
      c.label->setFont(SmallFont(*c.label, 7));
      c.label->setAlignment(Qt::AlignCenter);
      // A label may be wider than its column: it is centred under it, and
      // neighbouring labels stand on alternate lines.
      const int line = DisplayIndex(g) % 2;
      // Group 2 has x = 35, so its label spans 20 to 82 and stands on the lower line at y = 317.
      // Group 1's label stands at y = 305, so the two may overlap sideways without touching each
      // other's text.
      c.label->setGeometry(x - kColumnWidth / 2, kLabelY + line * (kLabelH - 2), 2 * kColumnWidth, kLabelH);
      c.label->setVisible(shown);
    }

    // Starting positions: the model's defaults, so that the first activation
    // sends what the song changed.
    for (const KnobRow& k : kKnobs) {
      // The knob number picks the component name, the height and the slot in dials alike, so
      // Dial(g, k) finds the control that edits quantity k.
      TIcDial* dial = MakeDial(c.box, row.dials.at(static_cast<std::size_t>(k.knob)), k.caption,
                               engine::DefaultOf(k.modelField), kDialY + static_cast<int>(k.knob) * kDialDy);
      c.dials.at(static_cast<std::size_t>(k.knob)) = dial;
      const Knob knob = k.knob;
      dial->OnValueChange = [this, g, knob](TIcAnalogCControl&) { DialValueChange(g, knob); };
      dial->OnMouseDown = [this, g, knob](auto&&...) { DialMouseDown(g, knob); };
      // Leaving the dial puts the caption back over the number shown while it was used. Holding k
      // by reference is sound because it names a row of the static table, which outlives the dial.
      dial->OnExit = [dial, &k](platform::Control&) { dial->SignalSettings.SetName2(k.caption); };
    }

    c.solo = MakeSwitch(c.box, row.solo, "S", colors::Red, 1, kSoloY, kColumnWidth - 4, 16);
    c.mute = MakeSwitch(c.box, row.mute, "M", colors::Yellow, 1, kMuteY, kColumnWidth - 4, 16);
    // The switches come back as the instrument was left (without sending).
    c.solo->SetChecked(DrumGroup(g).Solo);
    c.mute->SetChecked(DrumGroup(g).Mute);
    // Attached after the starting states are set. The group number is captured by value because g
    // ends with this turn of the loop.
    c.solo->OnStatusChanged = [g](controls::TIcBinGControl& b) { DrumGroup(g).Solo = b.Checked(); };
    c.mute->OnStatusChanged = [g](controls::TIcBinGControl& b) { DrumGroup(g).Mute = b.Checked(); };
    c.solo->OnClick = [this, g](platform::Control&) { SoloClick(g); };
    c.mute->OnClick = [this, g](platform::Control&) { MuteClick(g); };

    c.volume = new TIcVSlider(c.box);
    c.volume->setName(row.slider);
    c.volume->setBounds(0, kVolY, kColumnWidth - 2, kVolH);
    c.volume->SetOptions({});
    c.volume->SetButtonSize(kColumnWidth - 8);
    c.volume->SetColorTrench(colors::White);
    SetupRange(*c.volume, 0, kVolumeTop, engine::DefaultOf(engine::Field::DrumVolume));
    c.volume->OnValueChange = [this, g](TIcAnalogCControl&) { VolumeValueChange(g); };
  }
}

// ---- Refresh and activation

void TDrumMixer::Aggiorna_parametri_visualizzazione_DrumMixer() {
  for (int g = 1; g <= kGroups; ++g) {
    const engine::TParteDrum& d = DrumGroup(g);
    ColumnControls& c = column(g);
    // A control that moves here runs its change handler, which writes the same value back to the
    // group and calls the send. One already in position is left alone, which keeps a refresh from
    // resending the whole kit.
    SetIfDiffers(*c.volume, d.Volume);
    for (const KnobRow& k : kKnobs) SetIfDiffers(*c.dials.at(static_cast<std::size_t>(k.knob)), d.*k.field);
  }
}

void TDrumMixer::FormActivate() {
  // Must come before the refresh below, whose sends go to whatever part is selected. The tab index
  // counts from 0, hence the minus one.
  engine::SelectPart = engine::kDrumPart;
  if (TFormPart* form = engine::PartOn ? FormPart() : nullptr) form->SelectTab(engine::kDrumPart - 1);
  // Without the echo guard: a control that moves sends the model's value.
  Aggiorna_parametri_visualizzazione_DrumMixer();
  // Dials that moved during an unguarded refresh now show their numbers as captions, so the names
  // are put back afterwards.
  RestoreCaptions();
}

void TDrumMixer::RestoreCaptions() {
  for (ColumnControls& c : columns_)
    for (const KnobRow& k : kKnobs)
      c.dials.at(static_cast<std::size_t>(k.knob))->SignalSettings.SetName2(k.caption);
}

void TDrumMixer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  // Placing and connecting happen once per sub-window. Without this test, each later show would
  // move the window back and add another connection, so FormActivate would run several times per
  // activation.
  if (!sub || placedIn_ == sub) return;
  placedIn_ = sub;
  QPoint at = engine::PartOn ? QPoint(640, 138) : QPoint(580, 0);
  // A narrow screen changes x alone: with the part editor open the place becomes (465, 138),
  // otherwise (465, 0).
  if (Need<IDesktop>().ScreenWidth() < 1024) at.setX(465);
  sub->move(at);
  if (QMdiArea* area = sub->mdiArea()) {
    connect(area, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* w) {
      if (w == sub) FormActivate();
    });
    // A sub-window that was active before the connection was made sends no new signal for it, so
    // the activation step is run by hand.
    if (area->activeSubWindow() == sub) FormActivate();
  }
}

// ---- Handlers

void TDrumMixer::VolumeValueChange(int g) {
  const Byte v = DigitByte(*column(g).volume);
  DrumGroup(g).Volume = v;
  SendNrpn(engine::nrpn::DrumVolume, g, v);
}

void TDrumMixer::DialValueChange(int g, Knob k) {
  const KnobRow& row = kKnobs[k];
  TIcDial& dial = *column(g).dials.at(static_cast<std::size_t>(k));
  const Byte v = DigitByte(dial);
  DrumGroup(g).*row.field = v;
  SendNrpn(row.msb, g, v);
  // The number replaces the caption for a change made outside the echo guard; a guarded refresh
  // leaves the name standing.
  if (!Guarded()) dial.SignalSettings.SetName2(std::to_string(v));
}

void TDrumMixer::DialMouseDown(int g, Knob k) {
  TIcDial& dial = *column(g).dials.at(static_cast<std::size_t>(k));
  // Brings the dial to the stored value before the drag starts. If it has to move, DialValueChange
  // runs first; the caption then shows the position even when nothing moved.
  SetIfDiffers(dial, DrumGroup(g).*kKnobs[k].field);
  if (!Guarded()) dial.SignalSettings.SetName2(std::to_string(dial.Digit()));
}

void TDrumMixer::MuteClick(int g) {
  ColumnControls& c = column(g);
  OUT_DATA_MIDI(engine::SelectPart, engine::cc::NrpnMsb, engine::nrpn::DrumVolume);
  if (c.mute->Checked()) {
    // Mute and solo exclude each other within a group, so muting a soloed group raises its solo
    // switch.
    if (c.solo->Checked()) c.solo->SetChecked(false);
    OUT_DATA_MIDI(engine::SelectPart, engine::cc::NrpnLsb, static_cast<Byte>(g));
    OUT_DATA_MIDI(engine::SelectPart, engine::cc::DataEntry, 0);
  } else {
    OUT_DATA_MIDI(engine::SelectPart, engine::cc::NrpnLsb, static_cast<Byte>(g));
    // Muting sent 0 but left Volume as it was, so the level to return to is still in the model.
    OUT_DATA_MIDI(engine::SelectPart, engine::cc::DataEntry, DrumGroup(g).Volume);
  }
}

void TDrumMixer::SoloClick(int g) {
  if (column(g).solo->Checked())
    solo_drumpart(g);
  else
    All_drumpart_play();
}

void TDrumMixer::solo_drumpart(int g) {
  // Needed because this method is public and column() throws for a number outside 1..15.
  if (g < 1 || g > kGroups) return;
  // At most one solo switch stays down: pressing solo on group 3 while group 1 has it raises group
  // 1's switch.
  for (int k = 1; k <= kGroups; ++k)
    if (k != g && column(k).solo->Checked()) column(k).solo->SetChecked(false);
  ColumnControls& c = column(g);
  // A muted group was last silenced by a volume of 0, so its solo lifts the mute and sends the
  // stored volume again.
  if (c.mute->Checked()) {
    c.mute->SetChecked(false);
    SendNrpn(engine::nrpn::DrumVolume, g, DrumGroup(g).Volume);
  }
  // Hidden groups too: the instrument plays them whatever the window shows.
  for (int k = 1; k <= kGroups; ++k)
    if (k != g) SendNrpn(engine::nrpn::DrumVolume, k, 0);
}

void TDrumMixer::All_drumpart_play() {
  // Groups with the mute switch down are skipped, so the end of a solo does not make them sound.
  // With groups 2 and 5 muted, 13 volumes are sent.
  for (int k = 1; k <= kGroups; ++k)
    if (!column(k).mute->Checked()) SendNrpn(engine::nrpn::DrumVolume, k, DrumGroup(k).Volume);
}

}  // namespace editors
