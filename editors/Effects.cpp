/*
 * Builds the tabbed effects window from tables and keeps its controls, the stored effect fields
 * and the instrument in step. A row number of kControls or kTypes ties together the table entry,
 * the widget and the handler call. A knob or slider that moves runs ValueChange, which sends a
 * message and then stores the value; a type picked by the user runs TypeChange, which also puts
 * that block back to its defaults. The refresh goes the other way, from stored fields to controls,
 * and a control it moves reports like one moved by hand, so a refresh can send messages too.
 */
#include "editors/Effects.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <span>

#include "controls/IcDial.h"
#include "controls/IcSlider.h"
#include "editors/Services.h"
#include "editors/SingleWindow.h"
#include "editors/WindowParts.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "kit/KitLabels.h"

namespace editors {
namespace {

using controls::TIcAnalogCControl;
using engine::Byte;
using engine::Field;
namespace param = engine::param;

// Being a function-local static, the holder is built on the first call, before a window can claim
// it. The window's constructor claims it and Release lets it go, both through this function.
SingleWindow<TFinestra_Effect>& Instance() {
  static SingleWindow<TFinestra_Effect> window(&engine::EffectOn);
  return window;
}

// ---- Tables

enum class Block { Rev1, Rev2, Chorus, Delay, Distortion };
// The refresh walks the blocks in this order. Both reverb blocks send their level on
// param::ReverbLevel, so when both sliders move, the level of reverb 2, the visible one, goes out
// last.
constexpr Block kBlocks[] = {Block::Rev1, Block::Rev2, Block::Chorus, Block::Delay, Block::Distortion};

// The group boxes, on the pages "Reverb" (0), "Chorus" (1), "Delay" (2) and
// "Distorsor" (3).
enum Group {
  // The values are row numbers of kGroups, counted from 0: gRev2Level is 4, the fifth row. A box
  // added or moved in one list must be added or moved at the same place in the other, or controls
  // land in the wrong box.
  gRev1Level,
  gRev1FilterDelay,
  gRev1Time,
  gRev1Type,
  gRev2Level,
  gRev2FilterDelay,
  gRev2Type,
  gChoLevel,
  gChoType,
  gChoFeedback,
  gChoDepth,
  gDelLevel,
  gDelType,
  gDelTime,
  gDelFeedbackFilter,
  gDistLevel,
  gDistType,
  gDist,
};
struct GroupRow {
  const char* caption;
  // Index into kPages.
  int page;
  int x, y, w, h;
  bool hidden;  // the reverb-1 boxes
};
// Layout in pixels of the page: a level or type box is 250 x 72, a knob box
// 250 x 110.
constexpr int kL = 8, kR = 270, kTop = 8, kMid = 88, kLow = 124, kW = 250, kShort = 72, kTall = 110;
// The reverb 1 and reverb 2 boxes lie on the same spots of page 0, rows 0 and 4 both at 8, 8 for
// instance, so one set has to be hidden. The controls in the hidden boxes are still built and
// refreshed, and still send when a refresh moves them.
constexpr GroupRow kGroups[] = {
    {"Reverb Level", 0, kL, kTop, kW, kShort, true},
    {"Filter and Delay", 0, kL, kMid, kW, kTall, true},
    {"Reverb Time", 0, kR, kMid, kW, kTall, true},
    {"Reverb Type", 0, kR, kTop, kW, kShort, true},
    {"Reverb Level", 0, kL, kTop, kW, kShort, false},
    {"Filter and Delay", 0, kL, kMid, kW, kTall, false},
    {"Reverb Type", 0, kR, kTop, kW, kShort, false},
    {"Chorus Level", 1, kL, kTop, kW, kShort, false},
    {"Chorus Type", 1, kR, kTop, kW, kShort, false},
    {"Chorus Feedback", 1, kL, kMid, kW, kTall, false},
    {"Chorus Depth", 1, kR, kMid, kW, kTall, false},
    {"Delay Level", 2, kL, kTop, kW, kTall, false},
    {"Delay Type", 2, kR, kTop, kW, kShort, false},
    {"Delay Time", 2, kL, kLow, kW, kTall, false},
    {"Feedback and Filter", 2, kR, kLow, kW, kTall, false},
    {"Distortion Level", 3, kL, kTop, kW, kShort, false},
    {"Distortion Type", 3, kR, kTop, kW, kShort, false},
    {"Distortion", 3, kL, kMid, kW, kTall, false},
};
constexpr const char* kPages[] = {"Reverb", "Chorus", "Delay", "Distorsor"};

enum class Kind { Knob, Slider };
// The delay levels and the delay times each share one message of three bytes.
enum class Triple { None, DelayVolumes, DelayTimes };

// One knob or level slider. Within a block the rows stand in the order in
// which a type change loads the defaults (and the refresh sets them); the
// field's default (engine::DefaultOf) is also the control's starting position.
struct ControlRow {
  const char* name;
  Kind kind;
  // The same two numbers serve as the control's position range and as its displayed range.
  int from, to;
  const char* caption;  // the knob's second caption
  Field field;
  // Not unique to a row: the two reverb levels share one, and so do the three rows of a triple.
  Byte param;
  Triple triple;
  Block block;
  Group group;
  int x, y;  // in the group box
};
// Knob columns in a box: two (or three) knobs of 78 x 88.
constexpr int kK1 = 24, kK2 = 146, kC1 = 4, kC2 = 86, kC3 = 168, kKy = 18;
// A slider is 228 x 44, so from here it ends at 238 of the box's 250 pixels across and at 64 of
// its 72 down.
constexpr int kSliderX = 10, kSliderY = 20;
// Row order matters beyond the layout. ValueChange collects a triple in table order, so the order
// of the centre, left and right rows is the byte order of the message; swapping two of them would
// send left as centre.
constexpr ControlRow kControls[] = {
    {"rev1_lev", Kind::Slider, 0, 16, "", Field::Rev1_Level, param::ReverbLevel, Triple::None, Block::Rev1,
     gRev1Level, kSliderX, kSliderY},
    {"rev1_filter", Kind::Knob, 0, 64, "Filter", Field::Rev1_Filter, param::Reverb1Filter, Triple::None,
     Block::Rev1, gRev1FilterDelay, kK1, kKy},
    {"rev1_predelay", Kind::Knob, 0, 64, "PreDelay", Field::Rev1_Predelay, param::Reverb1Predelay,
     Triple::None, Block::Rev1, gRev1Time, kK1, kKy},
    {"rev1_decay", Kind::Knob, 0, 64, "Decay", Field::Rev1_Decay, param::Reverb1Decay, Triple::None,
     Block::Rev1, gRev1Time, kK2, kKy},
    {"rev1_delay", Kind::Knob, 0, 64, "Delay", Field::Rev1_Delay, param::Reverb1Delay, Triple::None,
     Block::Rev1, gRev1FilterDelay, kK2, kKy},

    {"Rev2_lev", Kind::Slider, 0, 16, "", Field::Rev2_Level, param::ReverbLevel, Triple::None, Block::Rev2,
     gRev2Level, kSliderX, kSliderY},
    {"Rev2_filter", Kind::Knob, 0, 127, "Filter", Field::Rev2_Filter, param::Reverb2Filter, Triple::None,
     Block::Rev2, gRev2FilterDelay, kK1, kKy},
    {"Rev2_delay", Kind::Knob, 0, 127, "Delay", Field::Rev2_Delay, param::Reverb2Delay, Triple::None,
     Block::Rev2, gRev2FilterDelay, kK2, kKy},

    {"Cho_lev", Kind::Slider, 0, 127, "", Field::Cho1_Level, param::ChorusLevel, Triple::None, Block::Chorus,
     gChoLevel, kSliderX, kSliderY},
    {"Cho_del", Kind::Knob, 0, 127, "Delay", Field::Cho1_Delay, param::ChorusDelay, Triple::None,
     Block::Chorus, gChoFeedback, kK1, kKy},
    {"cho_fed", Kind::Knob, 0, 127, "Feedback", Field::Cho1_Feedback, param::ChorusFeedback, Triple::None,
     Block::Chorus, gChoFeedback, kK2, kKy},
    {"cho_rate", Kind::Knob, 0, 127, "Rate", Field::Cho1_Rate, param::ChorusRate, Triple::None, Block::Chorus,
     gChoDepth, kK1, kKy},
    {"cho_dep", Kind::Knob, 0, 127, "Depth", Field::Cho1_Depth, param::ChorusDepth, Triple::None,
     Block::Chorus, gChoDepth, kK2, kKy},

    {"Delay_VolC", Kind::Knob, 0, 127, "Center", Field::Del1_VolC, param::DelayVolumes, Triple::DelayVolumes,
     Block::Delay, gDelLevel, kC1, kKy},
    {"Delay_volL", Kind::Knob, 0, 127, "Left", Field::Del1_VolL, param::DelayVolumes, Triple::DelayVolumes,
     Block::Delay, gDelLevel, kC2, kKy},
    {"delay_volR", Kind::Knob, 0, 127, "Right", Field::Del1_VolR, param::DelayVolumes, Triple::DelayVolumes,
     Block::Delay, gDelLevel, kC3, kKy},
    {"Delay_C", Kind::Knob, 0, 127, "Center", Field::Del1_DelayC, param::DelayTimes, Triple::DelayTimes,
     Block::Delay, gDelTime, kC1, kKy},
    {"Delay_L", Kind::Knob, 0, 127, "Left", Field::Del1_DelayL, param::DelayTimes, Triple::DelayTimes,
     Block::Delay, gDelTime, kC2, kKy},
    {"Delay_R", Kind::Knob, 0, 127, "Right", Field::Del1_DelayR, param::DelayTimes, Triple::DelayTimes,
     Block::Delay, gDelTime, kC3, kKy},
    {"Delay_fed", Kind::Knob, 0, 127, "Feedback", Field::Del1_Feedback, param::DelayFeedback, Triple::None,
     Block::Delay, gDelFeedbackFilter, kK1, kKy},
    {"Delay_fi", Kind::Knob, 0, 127, "Filter", Field::Del1_Filter, param::DelayFilter, Triple::None,
     Block::Delay, gDelFeedbackFilter, kK2, kKy},

    {"dist_level", Kind::Slider, 0, 127, "", Field::Dist1_Level, param::DistortionLevel, Triple::None,
     Block::Distortion, gDistLevel, kSliderX, kSliderY},
    {"dist_tone", Kind::Knob, 16, 102, "Tone", Field::Dist1_Tone, param::DistortionTone, Triple::None,
     Block::Distortion, gDist, kK1, kKy},
    {"Dist_resonance", Kind::Knob, 24, 127, "Resonance", Field::Dist1_Resonance, param::DistortionResonance,
     Triple::None, Block::Distortion, gDist, kK2, kKy},
};

// An item's position is the type number kept in the record, Hall being 3, so reordering a list
// changes what stored numbers mean. Both reverb lists use this one.
constexpr const char* kReverbTypes[] = {"Room", "Studio", "Club", "Hall", "Theatre", "Stage", "Arena"};
constexpr const char* kChorusTypes[] = {"Chorus1", "Chorus2", "Chorus3",     "Chorus4",
                                        "Chorus5", "Flanger", "Short Delay", "Feedback"};
constexpr const char* kDelayTypes[] = {"Delay1", "Delay2", "Delay3", "Delay4",
                                       "Delay5", "Delay6", "Delay7", "Delay8"};
constexpr const char* kDistortionTypes[] = {"Distorsor1", "Distorsor2", "Distorsor3", "Distorsor4",
                                            "Distorsor5", "Distorsor6", "Distorsor7", "Distorsor8"};

// One type list: its block, the type field, the parameter it is sent on and
// whether the byte sent is the reverb-2 type's remapped byte.
struct TypeRow {
  const char* name;
  Block block;
  Field field;
  Byte param;
  // Affects the message alone. The record keeps the list position, which the refresh needs to find
  // the item again.
  bool remap;
  std::span<const char* const> items;
  Group group;
};
// The two reverb rows send on the same parameter, but only the second has its byte changed by
// Rev2TypeByte.
constexpr TypeRow kTypes[] = {
    {"Rev1_type", Block::Rev1, Field::Rev1_Rev1Type, param::ReverbType, false, kReverbTypes, gRev1Type},
    {"Rev2_type", Block::Rev2, Field::Rev2_Rev2Type, param::ReverbType, true, kReverbTypes, gRev2Type},
    {"Cho_type", Block::Chorus, Field::Cho1_Cho1Type, param::ChorusType, false, kChorusTypes, gChoType},
    {"Delay_type", Block::Delay, Field::Del1_Del1Type, param::DelayType, false, kDelayTypes, gDelType},
    {"Dist1_type", Block::Distortion, Field::Dist1_Dist1Type, param::DistortionType, false, kDistortionTypes,
     gDistType},
};

// controls_ and lists_ are indexed by table row, so a row added or dropped stops the build here
// until the counts have been looked at.
static_assert(std::size(kControls) == 24 && std::size(kTypes) == 5);

// ---- Helpers

TIcAnalogCControl* MakeControl(QWidget* parent, const ControlRow& row) {
  TIcAnalogCControl* c = nullptr;
  if (row.kind == Kind::Knob) {
    auto* dial = new controls::TIcDial(parent);
    Place(*dial, row.x, row.y, 78, 88);
    dial->SetOptions({controls::opName2, controls::opScale, controls::opScaleText});
    dial->textFont().setSize(7);
    dial->SignalSettings.SetName2(row.caption);
    c = dial;
  } else {
    auto* slider = new controls::TIcHSlider(parent);
    Place(*slider, row.x, row.y, 228, 44);
    slider->SetOptions({});
    slider->SetButtonSize(27);
    c = slider;
  }
  c->setName(row.name);
  // Position and value ranges are made equal, so the number shown is the number sent: a tone at
  // position 16 reads 16.
  c->SignalSettings.SetDigitalFrom(row.from);
  c->SignalSettings.SetDigitalTo(row.to);
  c->SignalSettings.SetValueFrom(static_cast<float>(row.from));
  c->SignalSettings.SetValueTo(static_cast<float>(row.to));
  c->SignalSettings.SetValueFormat("##0");
  c->SignalSettings.SetValueUnit("");
  // The range must be in place by now, as SetDigit clamps to it. No OnValueChange handler is
  // attached yet, so taking the starting position sends nothing.
  c->SetDigit(engine::DefaultOf(row.field));
  return c;
}

}  // namespace

// ---- The instance

TFinestra_Effect* Finestra_Effect() {
  // Null while no window holds the instance, so the result needs a test before use.
  return Instance().Get();
}

// Does nothing while the window is closed. The flag is tested first, and the pointer test then
// covers a flag that is set with no window behind it.
void Aggiorna_parametri_visualizzazione_effetti() {
  if (!engine::EffectOn) return;
  if (TFinestra_Effect* w = Finestra_Effect()) w->Aggiorna_parametri_visualizzazione_effetti();
}

// ---- Construction

TFinestra_Effect::TFinestra_Effect(QWidget* parent) : QWidget(parent) {
  setObjectName("Finestra_Effect");
  setWindowTitle("Effect");
  setFixedSize(kWidth, kHeight);
  Instance().Claim(*this);
  // Build has to come before the refresh, which dereferences every entry of controls_ and lists_.
  Build();
  // Opening sends every value that differs from the controls' starting
  // positions: no echo guard here.
  Aggiorna_parametri_visualizzazione_effetti();
}

// After a close this is the second Release for the same window, so the holder has to accept one
// that has already let go.
TFinestra_Effect::~TFinestra_Effect() {
  Release();
}

void TFinestra_Effect::Release() {
  Instance().Release(*this);
}

// Works from the outside in: pages, then the boxes on them, then the controls and lists in the
// boxes, as each step needs the parents made before it. The widgets belong to their Qt parents;
// the member pointers only refer to them.
void TFinestra_Effect::Build() {
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("effects_type");
  tabs_->setGeometry(4, 4, 540, kHeight - 8);
  std::array<QWidget*, std::size(kPages)> pages{};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Made without a parent; addTab hands the page to the tab widget, which owns it from then on.
    pages[i] = new QWidget;
    tabs_->addTab(pages[i], kPages[i]);
  }

  std::array<kit::TKitGroupBox*, std::size(kGroups)> boxes{};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const GroupRow& g = kGroups[i];
    auto* box = new kit::TKitGroupBox(pages.at(static_cast<std::size_t>(g.page)));
    // The pages are plain widgets: the caption takes the box's own font.
    box->textFont() = platform::Font("MS Sans Serif", 8);
    box->ParentFontChanged();
    box->setText(g.caption);
    box->setBounds(g.x, g.y, g.w, g.h);
    // Qt keeps a child that was hidden explicitly out of sight when its page is shown, so this one
    // call is enough for the reverb 1 boxes.
    box->setVisible(!g.hidden);
    boxes[i] = box;
  }

  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const ControlRow& row = kControls[i];
    TIcAnalogCControl* c = MakeControl(boxes.at(static_cast<std::size_t>(row.group)), row);
    // Attached only after MakeControl has set the default. The row number is captured by value,
    // since i goes on changing, and ValueChange uses it for both kControls and controls_.
    c->OnValueChange = [this, i](TIcAnalogCControl&) { ValueChange(i); };
    controls_[i] = c;
  }

  for (std::size_t i = 0; i < std::size(kTypes); ++i) {
    const TypeRow& t = kTypes[i];
    auto* list = new QComboBox(boxes.at(static_cast<std::size_t>(t.group)));
    list->setObjectName(t.name);
    list->setEditable(false);  // a type is always one of the items
    for (const char* item : t.items) list->addItem(item);
    const int start = engine::DefaultOf(t.field);
    // Adding the first item makes it current, so a default off the list has to be cleared with -1.
    // With 8 items a default of 7 selects the last and 8 leaves the list blank.
    list->setCurrentIndex(start < list->count() ? start : -1);
    list->setGeometry(12, 30, 226, 24);
    // activated: the user's choice only; an index set by the program is silent.
    connect(list, &QComboBox::activated, this, [this, i](int) { TypeChange(i); });
    lists_[i] = list;
  }

  close_ = new QPushButton("Close", this);
  close_->setObjectName("Button1");
  close_->setGeometry(556, 30, 82, 28);
  connect(close_, &QPushButton::clicked, this, [this] { Button1Click(); });
  help_ = new QPushButton("Help", this);
  help_->setObjectName("Button3");
  help_->setGeometry(556, 66, 82, 28);
  connect(help_, &QPushButton::clicked, this, [this] { Button3Click(); });
}

// ---- Lookup

controls::TIcAnalogCControl* TFinestra_Effect::Control(const std::string& name) const {
  // Names must match exactly, case included: "Rev2_lev" finds the reverb 2 slider, while
  // "rev2_lev" gives null.
  for (std::size_t i = 0; i < std::size(kControls); ++i)
    if (name == kControls[i].name) return controls_[i];
  return nullptr;
}

QComboBox* TFinestra_Effect::TypeList(const std::string& name) const {
  for (std::size_t i = 0; i < std::size(kTypes); ++i)
    if (name == kTypes[i].name) return lists_[i];
  return nullptr;
}

// ---- Refresh

void TFinestra_Effect::Aggiorna_parametri_visualizzazione_effetti() {
  for (Block block : kBlocks) {
    // SetDigit fires only when the request differs from the position; a
    // request outside the range fires with the clamped position.
    for (std::size_t i = 0; i < std::size(kControls); ++i)
      if (kControls[i].block == block) controls_[i]->SetDigit(engine::GetField(kControls[i].field));
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
      if (kTypes[i].block != block) continue;
      QComboBox& list = *lists_[i];
      const int index = engine::GetField(kTypes[i].field);
      // Setting the index does not run TypeChange, which would overwrite the values just loaded
      // with the block's defaults.
      list.setCurrentIndex(index < list.count() ? index : -1);  // no item for a type off the list
    }
  }
}

// ---- Handlers

void TFinestra_Effect::ValueChange(std::size_t row) {
  const ControlRow& r = kControls[row];
  // The control already stands at its new position when this runs, while the stored field still
  // has the old value; hence the value is read from the control.
  const Byte value = DigitByte(*controls_[row]);
  if (r.triple == Triple::None) {
    OUT_DATA_MIDI_SYS(engine::BuildParam(r.param, {value}));
  } else {
    // Centre, left and right as the three controls stand now.
    std::array<Byte, 3> data{};
    // Each member of a triple that moves sends all three bytes. A refresh from 10, 30, 50 to 20,
    // 40, 50 sends 20, 30, 50 and then 20, 40, 50, so only the last message has the full new
    // state.
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::size(kControls) && n < data.size(); ++i)
      if (kControls[i].triple == r.triple) data[n++] = DigitByte(*controls_[i]);
    OUT_DATA_MIDI_SYS(engine::BuildParam(r.param, data));
  }
  // Just the moved control's field is stored, even for a triple. During a refresh its neighbours
  // may still stand at their old positions, and storing those would wipe out values the refresh
  // has yet to read.
  engine::SetField(r.field, 0, value);
}

// The type goes out before the defaults, so the values sent by the moving controls follow it.
// Picking Delay3 stores and sends 2, writes the eight delay defaults to the record and then moves
// the knobs. A knob already at its default neither sends nor stores, so its field relies on that
// earlier write.
void TFinestra_Effect::TypeChange(std::size_t list) {
  const TypeRow& t = kTypes[list];
  const int index = lists_[list]->currentIndex();
  // Must precede the cast below, which would turn -1 into 255.
  if (index < 0 || index >= lists_[list]->count()) return;  // no item chosen: no type
  const Byte type = static_cast<Byte>(index);
  engine::SetField(t.field, 0, type);
  OUT_DATA_MIDI_SYS(engine::BuildParam(t.param, {t.remap ? engine::Rev2TypeByte(type) : type}));
  // The block's defaults: into the record first, then onto the controls, each
  // control that moves sending and storing its value.
  for (const ControlRow& r : kControls)
    if (r.block == t.block) engine::SetField(r.field, 0, engine::DefaultOf(r.field));
  for (std::size_t i = 0; i < std::size(kControls); ++i)
    if (kControls[i].block == t.block) controls_[i]->SetDigit(engine::DefaultOf(kControls[i].field));
}

void TFinestra_Effect::Button1Click() {
  CloseHost(*this);
}

void TFinestra_Effect::Button3Click() {
  Need<IDesktop>().OpenHelp(kHelpPage);
}

// The instance is let go at once because deleteLater frees the window only when control is back in
// the event loop. Without this, Finestra_Effect() could still hand out a closed window in the
// meantime.
void TFinestra_Effect::closeEvent(QCloseEvent* event) {
  Release();
  QWidget::closeEvent(event);
  // Held by an MDI child, the child frees both; on its own the window frees
  // itself.
  if (!qobject_cast<QMdiSubWindow*>(parentWidget())) deleteLater();
}

}  // namespace editors
