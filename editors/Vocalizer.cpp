/*
 * Shows the harmonizer settings held in engine::Voc on a four-page notebook and turns the user's
 * changes into MIDI messages and new values in Voc. Constant tables drive both halves: a row of
 * kModeRows or kKnobs builds a control and later tells its handler what to send and store. The
 * refresh runs the other way, from the model to the controls, and the constructor runs it once
 * everything is built. Choosing a mode only swaps the preset list; mode and preset are sent and
 * stored together when a preset is clicked. SingleWindow tracks the one current editor and keeps
 * engine::VocalizerOn in step.
 */
#include "editors/Vocalizer.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <optional>
#include <span>

#include "controls/IcBinary.h"
#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "editors/Services.h"
#include "editors/SingleWindow.h"
#include "editors/WindowParts.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "kit/KitLabels.h"
#include "platform/gui/Graphics.h"

namespace editors {
namespace {

using controls::TIcAnalogCControl;
using controls::TIcColBitBtn;
using controls::TIcLED;
using engine::Byte;
using engine::Field;
namespace param = engine::param;
namespace colors = platform::colors;
using Mode = TFormVocalizer::Mode;

// Made on first use and tied to VocalizerOn, so Claim and Release change the pointer and the flag
// together.
SingleWindow<TFormVocalizer>& Instance() {
  static SingleWindow<TFormVocalizer> window(&engine::VocalizerOn);
  return window;
}

// The NRPNs go to part 1's channel, whichever part the harmonizer plays on.
constexpr int kNrpnPart = 1;
// The program configuration that offers only the keyboard harmony.
constexpr int kKeyboardHarmonyOnly = 3;
// The item of "PartAssign" that stands for the drum part and cannot be chosen.
constexpr int kNoPartItem = engine::kNoHarmonizerPart - 1;
// The preset the instrument calls "Midi Mode".
constexpr Byte kMidiModePreset = 8;

// ---- Modes and their presets

constexpr const char* kKeybHItems[] = {"Harmony Right", "Harmony Left", "Midi Mode"};
// An item's position is the preset number sent for it: "Octave Up/Down" is fourth, so it goes out
// as 3. Moving an item changes what the instrument receives and how stored presets are shown.
constexpr const char* kFixedIntItems[] = {"Unison",          "Octave Up",     "Octave Down", "Octave Up/Down",
                                          "Lead+Octa. Down", "Lead+Octa. Up", "5th Down",    "5th Up",
                                          "Lead+5th Down",   "Lead+5th Up",   "3th Up"};
constexpr const char* kVocalEffItems[] = {"Bass",         "Falsetto", "Baby",    "Megaphone",
                                          "Mickey Mouse", "Bear",     "Soprano", "Gorilla",
                                          "E.T",          "Alien",    "Rapper",  "Cartoon"};
constexpr const char* kMidiModeItems[] = {"Midi Mode"};

// Rows are indexed directly by Mode, so their order must follow that enum; the assertion below
// checks only their number. Two rows share mode byte 2 and are told apart by the preset.
struct ModeRow {
  const char* name;
  const char* caption;
  Byte mode;  // Voc.Mode sent and stored
  std::span<const char* const> items;
};
constexpr ModeRow kModeRows[] = {
    {"KeybH", "Keyboard Harmony", 2, kKeybHItems},
    {"FixedInt", "Fixed Interval", 3, kFixedIntItems},
    {"VocalEff", "Vocal Effects", 4, kVocalEffItems},
    {"MidiMode", "Midi Mode", 2, kMidiModeItems},
};
static_assert(std::size(kModeRows) == TFormVocalizer::kModes);

// The preset that item `index` of mode m's list stands for; nothing for an
// index off the list (no item selected).
std::optional<Byte> PresetOf(Mode m, int index) {
  // A preset number has meaning only within its mode. Item 2 gives 8 in KeybHMode but 2 in the
  // fixed intervals, where 8 is "Lead+5th Down". MidiModeMode is answered before the range check,
  // so even index -1 yields a preset there.
  const auto count = static_cast<int>(kModeRows[m].items.size());
  if (m == Mode::MidiModeMode) return kMidiModePreset;  // whatever item is clicked
  if (index < 0 || index >= count) return std::nullopt;
  if (m == Mode::KeybHMode && index == 2) return kMidiModePreset;
  return static_cast<Byte>(index);
}

// The mode button that shows Voc.Mode.
Mode ModeOf(Byte vocMode) {
  // The search stops before MidiModeMode, so byte 2 resolves to KeybHMode; a stored Midi Mode
  // preset then appears as the third item of that list. Byte 3 gives the fixed intervals, and an
  // unknown byte falls back to KeybHMode.
  if (engine::PROGRAM_CONFIG == kKeyboardHarmonyOnly) return Mode::KeybHMode;
  for (int m = 0; m < Mode::MidiModeMode; ++m)
    if (kModeRows[m].mode == vocMode) return static_cast<Mode>(m);
  return Mode::KeybHMode;
}

// ---- Knobs

// The knob boxes: their page (1 "General Parameters", 2 "Effects",
// 3 "Equalizer") and place.
enum Group { gVolume, gVibrato, gSend, gDirectEq, gVocalEq };
// Build looks boxes up by Group, so the order of kGroups must match the enum. The page is an index
// into kPages, where 0 is "General Settings".
struct GroupRow {
  const char* name;
  const char* caption;
  int page;
  int y;
};
constexpr GroupRow kGroups[] = {
    {"GroupVolume", "Volume", 1, 6},
    {"GroupVibrato", "Vibrato", 2, 6},
    {"GroupEffectsSend", "Effects Send", 2, 122},
    {"GroupDirectEq", "Direct Equalizer", 3, 6},
    {"GroupVocalEq", "Vocal Equalizer", 3, 122},
};
// Two boxes stack on a page: the first covers y 6 to 116 and the second starts at 122. The third
// of three knobs ends at 144 + 70 = 214, just inside the box width of 216.
constexpr int kBoxX = 6, kBoxW = 216, kBoxH = 110, kKnobW = 70, kKnobH = 88, kKnobY = 18;
// Knob columns: two or three in a box.
constexpr int kTwo1 = 28, kTwo2 = 120, kThree1 = 2, kThree2 = 73, kThree3 = 144;

// NRPN on part 1 (number from the parameter map), or two parameter messages
// with the same byte.
enum class Send { Nrpn, Pair };
// The bytes first and second are read only for Send::Pair. Rows with Send::Nrpn leave them at zero
// and get their number from NrpnOf(field).
struct KnobRow {
  const char* name;
  const char* caption;
  Field field;
  Send send;
  Byte first, second;  // Pair: the two parameters
  Group group;
  int x;
};
// The order of the refresh: the volumes, then the sends, vibrato and
// equalisers.
constexpr KnobRow kKnobs[] = {
    {"DirectVol", "Direct", Field::Voc_DirVol, Send::Nrpn, 0, 0, gVolume, kTwo1},
    {"VocalVol", "Vocalizer", Field::Voc_VocVol, Send::Nrpn, 0, 0, gVolume, kTwo2},
    {"VocRev", "Rev Level", Field::Voc_Reverb, Send::Pair, param::HarmonizerReverb1, param::HarmonizerReverb2,
     gSend, kTwo1},
    {"VocDel", "Delay Level", Field::Voc_Delay, Send::Pair, param::HarmonizerDelay1, param::HarmonizerDelay2,
     gSend, kTwo2},
    {"VocVibDepth", "Depth", Field::Voc_VibDepth, Send::Nrpn, 0, 0, gVibrato, kThree1},
    {"VocVibRate", "Rate", Field::Voc_VibRate, Send::Nrpn, 0, 0, gVibrato, kThree2},
    {"VocVibDelay", "Delay", Field::Voc_VibDelay, Send::Nrpn, 0, 0, gVibrato, kThree3},
    {"DireLow", "Low", Field::Voc_DireLow, Send::Nrpn, 0, 0, gDirectEq, kThree1},
    {"DireMid", "Mid", Field::Voc_DireMid, Send::Nrpn, 0, 0, gDirectEq, kThree2},
    {"DireHigh", "High", Field::Voc_DireHigh, Send::Nrpn, 0, 0, gDirectEq, kThree3},
    {"VocLow", "Low", Field::Voc_VocLow, Send::Nrpn, 0, 0, gVocalEq, kThree1},
    {"VocMid", "Mid", Field::Voc_VocMid, Send::Nrpn, 0, 0, gVocalEq, kThree2},
    {"VocHigh", "High", Field::Voc_VocHigh, Send::Nrpn, 0, 0, gVocalEq, kThree3},
};
// The refresh splits kKnobs at this count, so the volume rows must stay at the front of the table.
constexpr std::size_t kVolumeKnobs = 2;  // DirectVol, VocalVol
static_assert(std::size(kKnobs) == 13);

constexpr const char* kPages[] = {"General Settings", "General Parameters", "Effects", "Equalizer"};

// ---- Helpers

void SendNrpn(Byte msb, Byte lsb, Byte value) {
  // The two number messages select the parameter and the data entry then applies to it. Sent in
  // another order, the value would reach whichever parameter was selected before.
  OUT_DATA_MIDI(kNrpnPart, engine::cc::NrpnMsb, msb);
  OUT_DATA_MIDI(kNrpnPart, engine::cc::NrpnLsb, lsb);
  OUT_DATA_MIDI(kNrpnPart, engine::cc::DataEntry, value);
}

kit::TKitGroupBox* MakeGroup(QWidget* parent, const char* name, const char* caption, int x, int y, int w,
                             int h) {
  auto* box = new kit::TKitGroupBox(parent);
  box->setObjectName(name);
  box->SetCaptionParentFont(false);
  box->SetCaptionFont(platform::Font("MS Sans Serif", 9));
  box->setText(caption);
  box->setBounds(x, y, w, h);
  return box;
}

// With different texts the switch spells out its state, as "On" and "Off" do. The mode buttons
// pass the same caption twice and so show their state by colour alone.
TIcColBitBtn* MakeSwitch(QWidget* parent, const char* name, const char* on, const char* off, int x, int y,
                         int w, int h) {
  auto* b = new TIcColBitBtn(parent);
  b->setName(name);
  b->setBounds(x, y, w, h);
  b->SetMode(controls::mSwitch);
  b->SetTextOn(on);
  b->SetTextOff(off);
  b->SetColorOn(colors::Lime);
  b->SetTextColOn(colors::Black);
  b->ButtonBevel.setWidth(2);
  b->GradBtnFace.setVisible(false);  // a plain face, so that the down colour shows
  b->textFont().setSize(7);
  return b;
}

// No click handler is attached: a lamp repeats the state of the switch beside it and is set by
// that switch's handler and by the refresh.
TIcLED* MakeLamp(QWidget* parent, const char* name, int x, int y) {
  auto* led = new TIcLED(parent);
  led->setName(name);
  led->setText("");
  led->setBounds(x, y, 30, 30);
  led->SetLED_Position(controls::lpBottom);
  led->SetMode(controls::mIndicator);
  return led;
}

}  // namespace

// ---- The instance

TFormVocalizer* FormVocalizer() {
  return Instance().Get();
}

void Aggiorna_parametri_visualizzazione_vocalizer() {
  // Both tests are needed: the place holds a QPointer, which can become null without the flag
  // being cleared.
  if (!engine::VocalizerOn) return;
  if (TFormVocalizer* w = FormVocalizer()) w->Aggiorna_parametri_visualizzazione_vocalizer();
}

// ---- Construction

TFormVocalizer::TFormVocalizer(QWidget* parent) : QWidget(parent) {
  setObjectName("FormVocalizer");
  setWindowTitle("Vocalizer");
  setFixedSize(kWidth, kHeight);
  // The place is claimed before the controls exist, while the refresh has to come last, because it
  // touches the controls that Build makes.
  Instance().Claim(*this);
  Build();
  // Opening sends every knob value that differs from the knob's starting
  // position: no echo guard here.
  Aggiorna_parametri_visualizzazione_vocalizer();
}

TFormVocalizer::~TFormVocalizer() {
  Release();
}

void TFormVocalizer::Release() {
  // Called from both closeEvent and the destructor. The second call finds the place no longer held
  // by this window and changes nothing, so a newer editor that has taken the place over keeps its
  // flag.
  Instance().Release(*this);
}

void TFormVocalizer::Build() {
  notebook_ = new QTabWidget(this);
  notebook_->setObjectName("Notebook");
  notebook_->setGeometry(4, 4, 238, kHeight - 8);
  std::array<QWidget*, std::size(kPages)> pages{};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Made without a parent because addTab hands the page to the notebook, which then owns it.
    pages[i] = new QWidget;
    notebook_->addTab(pages[i], kPages[i]);
  }
  // Page titles are long: the notebook grows to show all four tabs whole
  // side by side, and the window with it.
  notebook_->setUsesScrollButtons(false);
  notebook_->setElideMode(Qt::ElideNone);
  // With a tab bar hint of 300 the notebook becomes 304 wide, the buttons start at 4 + 304 + 6 =
  // 314 and the window is at least 314 + 76 + 6 = 396 wide. A narrow tab bar leaves the notebook
  // at 238.
  const int notebookWidth = std::max(238, notebook_->tabBar()->sizeHint().width() + 4);
  notebook_->resize(notebookWidth, notebook_->height());
  const int buttonsX = 4 + notebookWidth + 6;
  setFixedSize(std::max(kWidth, buttonsX + 76 + 6), kHeight);

  BuildGeneralSettings(pages[0]);
  BuildGeneralParameters(pages[1]);

  std::array<kit::TKitGroupBox*, std::size(kGroups)> boxes{};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const GroupRow& g = kGroups[i];
    boxes[i] =
        MakeGroup(pages.at(static_cast<std::size_t>(g.page)), g.name, g.caption, kBoxX, g.y, kBoxW, kBoxH);
  }
  for (std::size_t i = 0; i < std::size(kKnobs); ++i) {
    const KnobRow& row = kKnobs[i];
    auto* dial = new controls::TIcDial(boxes.at(static_cast<std::size_t>(row.group)));
    dial->setName(row.name);
    dial->setBounds(row.x, kKnobY, kKnobW, kKnobH);
    dial->SetOptions({controls::opName1, controls::opScale, controls::opScaleText});
    dial->textFont().setSize(7);
    dial->SignalSettings.SetName1(row.caption);
    // Digits and displayed values share the range 0 to 127, so the number on the scale is the MIDI
    // data byte itself.
    dial->SignalSettings.SetDigitalFrom(0);
    dial->SignalSettings.SetDigitalTo(127);
    dial->SignalSettings.SetValueFrom(0.0f);
    dial->SignalSettings.SetValueTo(127.0f);
    dial->SignalSettings.SetValueFormat("##0");
    dial->SignalSettings.SetValueUnit("");
    // The default is set before the change handler is attached. The other way round, building the
    // window could send defaults and overwrite the model, and KnobValueChange would read knobs_[i]
    // before it is filled.
    dial->SetDigit(engine::DefaultOf(row.field));
    // The row index is captured by value and is all the handler needs: it finds the dial, the
    // model field and the kind of message.
    dial->OnValueChange = [this, i](TIcAnalogCControl&) { KnobValueChange(i); };
    knobs_[i] = dial;
  }

  close_ = new QPushButton("Close", this);
  close_->setObjectName("Button1");
  close_->setGeometry(buttonsX, 30, 76, 28);
  connect(close_, &QPushButton::clicked, this, [this] { Button1Click(); });
  help_ = new QPushButton("Help", this);
  help_->setObjectName("Button3");
  help_->setGeometry(buttonsX, 66, 76, 28);
  connect(help_, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TFormVocalizer::BuildGeneralSettings(QWidget* page) {
  kit::TKitGroupBox* modes = MakeGroup(page, "GroupMode", "Vocalizer Mode  ", kBoxX, 6, kBoxW, 84);
  for (int m = 0; m < kModes; ++m) {
    const ModeRow& row = kModeRows[m];
    // The buttons fill a grid of two columns: m = 3 lands at x = 6 + 104 = 110 and y = 20 + 30 =
    // 50.
    TIcColBitBtn* b =
        MakeSwitch(modes, row.name, row.caption, row.caption, 6 + (m % 2) * 104, 20 + (m / 2) * 30, 100, 26);
    b->OnClick = [this, m](platform::Control&) { ModeClick(static_cast<Mode>(m)); };
    modeButtons_.at(static_cast<std::size_t>(m)) = b;
  }

  presets_ = new QListWidget(page);
  presets_->setObjectName("ListBox1");
  presets_->setFont(SmallFont(*presets_, 8));
  presets_->setGeometry(kBoxX, 96, kBoxW, 126);
  // The user's click only: a row selected by the program fires nothing.
  connect(presets_, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { ListBox1Click(); });
  // As designed: the keyboard-harmony items.
  FillPresets(Mode::KeybHMode);

  auto* label = new QLabel("Voc. Assign", page);
  label->setFont(SmallFont(*label, 8));
  label->setGeometry(kBoxX, 232, 80, 22);
  partAssign_ = new QComboBox(page);
  partAssign_->setObjectName("PartAssign");
  partAssign_->setEditable(false);  // a choice is always one of the items
  // Item index plus one is the part number, for example item 0 for Part1. The dashed placeholder
  // keeps that mapping unbroken for the parts after it.
  for (int part = 1; part <= engine::kParts; ++part)
    partAssign_->addItem(part == engine::kNoHarmonizerPart ? QString("---------")
                                                           : QString("Part%1").arg(part));
  partAssign_->setGeometry(90, 230, 132, 24);
  // The activated signal comes only from the user's choice, so the refresh can set the index
  // without sending a part change.
  connect(partAssign_, &QComboBox::activated, this, [this](int) { PartAssignChange(); });
}

void TFormVocalizer::BuildGeneralParameters(QWidget* page) {
  kit::TKitGroupBox* limiter = MakeGroup(page, "GroupLimiter", "Limiter", kBoxX, 122, 104, 80);
  limiter_ = MakeSwitch(limiter, "VocLimiter", "On", "Off", 10, 30, 48, 24);
  limiter_->OnClick = [this](platform::Control&) { VocLimiterClick(); };
  limiterLed_ = MakeLamp(limiter, "IcLED1", 64, 26);

  // Kept as a member because the refresh hides the whole box in the keyboard-harmony
  // configuration. Its right edge, 118 + 104 = 222, lines up with the Volume box above.
  leadGroup_ = MakeGroup(page, "GroupLead", "Lead", kBoxX + 112, 122, 104, 80);
  lead_ = MakeSwitch(leadGroup_, "VocLead", "On", "Off", 10, 30, 48, 24);
  lead_->OnClick = [this](platform::Control&) { VocLeadClick(); };
  leadLed_ = MakeLamp(leadGroup_, "IcLED2", 64, 26);
}

void TFormVocalizer::FillPresets(Mode m) {
  // listMode_ names the mode whose items are in the list. When it already matches, the list and
  // its selection stay untouched; setting it to -1 first forces a refill.
  if (listMode_ == m) return;
  presets_->clear();
  for (const char* item : kModeRows[m].items) presets_->addItem(item);
  listMode_ = m;
}

// Looks for the control name, not the caption, since captions such as "Low" occur in both
// equalizers. An unknown name gives null.
controls::TIcAnalogCControl* TFormVocalizer::Knob(const std::string& name) const {
  for (std::size_t i = 0; i < std::size(kKnobs); ++i)
    if (name == kKnobs[i].name) return knobs_[i];
  return nullptr;
}

// ---- Refresh

void TFormVocalizer::Aggiorna_parametri_visualizzazione_vocalizer() {
  const engine::TVoc& voc = engine::Voc;

  // The button of the stored mode, alone, with its list.
  const Mode mode = ModeOf(voc.Mode);
  // Setting the state from code fires no click, so ModeClick does not run and the list is not
  // emptied of its selection here.
  for (int m = 0; m < kModes; ++m) ModeButton(static_cast<Mode>(m)).SetChecked(m == mode);
  FillPresets(mode);

  const int part = voc.PartAss;
  // A stored part outside 1..kParts leaves the box blank through index -1; part 5 selects item 4.
  partAssign_->setCurrentIndex(part >= 1 && part <= engine::kParts ? part - 1 : -1);
  // Runs PresetOf backwards by trying each row until one yields the stored preset. In KeybHMode
  // preset 8 finds row 2, while preset 5 matches none of the three rows and leaves the list
  // unselected.
  int row = -1;
  for (int i = 0; i < presets_->count() && row < 0; ++i)
    if (PresetOf(mode, i) == voc.Preset) row = i;
  presets_->setCurrentRow(row);
  if (row < 0) presets_->clearSelection();

  // A dial moved from code still runs KnobValueChange, so a refresh can send MIDI. Table order is
  // therefore also the sending order, with the volumes first.
  for (std::size_t i = 0; i < kVolumeKnobs; ++i) knobs_[i]->SetDigit(engine::GetField(kKnobs[i].field));

  // The restricted configuration hides the other three modes and the Lead box. The hidden Lead
  // switch and lamp are still set below, so they agree with the model.
  const bool all = engine::PROGRAM_CONFIG != kKeyboardHarmonyOnly;
  FixedInt().setVisible(all);
  VocalEff().setVisible(all);
  MidiMode().setVisible(all);
  leadGroup_->setVisible(all);

  // Binary controls set from code fire no click.
  limiter_->SetChecked(voc.Limiter);
  limiterLed_->SetChecked(voc.Limiter);
  lead_->SetChecked(voc.Lead);
  leadLed_->SetChecked(voc.Lead);

  for (std::size_t i = kVolumeKnobs; i < std::size(kKnobs); ++i)
    knobs_[i]->SetDigit(engine::GetField(kKnobs[i].field));
}

// ---- Handlers

void TFormVocalizer::ModeClick(Mode m) {
  // Only the display changes here: nothing is sent and Voc keeps its old mode until ListBox1Click.
  // A refresh before that returns to the stored mode.
  for (int other = 0; other < kModes; ++other)
    if (other != m && ModeButton(static_cast<Mode>(other)).Checked())
      ModeButton(static_cast<Mode>(other)).SetChecked(false);
  // Clicking the mode that is already on would otherwise switch it off, and with no mode checked
  // ListBox1Click does nothing.
  ModeButton(m).SetChecked(true);
  // A click always starts the list afresh, without a selection.
  listMode_ = -1;
  FillPresets(m);
}

void TFormVocalizer::ListBox1Click() {
  // The mode comes from the buttons, because Voc.Mode may still hold the previous one after
  // ModeClick. The buttons also separate the two modes that share byte 2.
  int checked = -1;
  for (int m = 0; m < kModes && checked < 0; ++m)
    if (ModeButton(static_cast<Mode>(m)).Checked()) checked = m;
  if (checked < 0) return;
  const Mode mode = static_cast<Mode>(checked);
  const std::optional<Byte> preset = PresetOf(mode, presets_->currentRow());
  // Tested before the first message, so mode and preset are either both sent and stored or both
  // left alone.
  if (!preset) return;
  const Byte vocMode = kModeRows[mode].mode;
  // The mode goes with every preset, since the number alone is ambiguous: 2 is "Octave Down" among
  // the fixed intervals and "Baby" among the vocal effects.
  OUT_DATA_MIDI_SYS(engine::BuildParam(param::HarmonizerMode, {vocMode}));
  OUT_DATA_MIDI_SYS(engine::BuildParam(param::HarmonizerPreset, {*preset}));
  engine::Voc.Mode = vocMode;
  engine::Voc.Preset = *preset;
}

void TFormVocalizer::PartAssignChange() {
  const int index = partAssign_->currentIndex();
  // Rejects an empty selection and the placeholder before the current part is switched off, so the
  // existing assignment survives.
  if (index < 0 || index >= engine::kParts || index == kNoPartItem) return;
  const int old = engine::Voc.PartAss;
  // The old part is released first, so two parts are never marked at once. The range test also
  // protects the index into Parte when the stored part is, say, 0. Choosing the same part again
  // sends off and then on, and it ends up assigned.
  if (old != engine::kNoHarmonizerPart && old >= 1 && old <= engine::kParts) {
    OUT_DATA_MIDI_SYS(engine::BuildHarmonizerPart(old, false));
    engine::Parte[old].VocalizerPart = false;
  }
  const int part = index + 1;
  engine::Voc.PartAss = static_cast<Byte>(part);
  OUT_DATA_MIDI_SYS(engine::BuildHarmonizerPart(part, true));
  engine::Parte[part].VocalizerPart = true;
}

void TFormVocalizer::VocLimiterClick() {
  const auto number = engine::NrpnOf(Field::Voc_Limiter);
  // Without a number the handler ends before any message, model change or lamp change.
  if (!number) return;
  // The same three-message sequence as SendNrpn, with the switch state as its data; the number
  // must precede the data entry.
  OUT_DATA_MIDI(kNrpnPart, engine::cc::NrpnMsb, number->msb);
  OUT_DATA_MIDI(kNrpnPart, engine::cc::NrpnLsb, number->lsb);
  const bool on = limiter_->Checked();
  engine::Voc.Limiter = on;
  limiterLed_->SetChecked(on);
  OUT_DATA_MIDI(kNrpnPart, engine::cc::DataEntry, on ? engine::cc::SwitchOn : engine::cc::SwitchOff);
}

void TFormVocalizer::VocLeadClick() {
  // The click has already changed the switch, so Checked() is the new state. Unlike the limiter,
  // it travels as a single parameter message carrying 0x7F or 0, while the model keeps a bool.
  const bool on = lead_->Checked();
  engine::Voc.Lead = on;
  leadLed_->SetChecked(on);
  OUT_DATA_MIDI_SYS(engine::BuildParam(param::HarmonizerLead, {on ? Byte{0x7F} : Byte{0}}));
}

void TFormVocalizer::KnobValueChange(std::size_t row) {
  const KnobRow& r = kKnobs[row];
  const Byte value = DigitByte(*knobs_[row]);
  if (r.send == Send::Pair) {
    // The value is stored first and read back, so both messages carry the byte as the model holds
    // it.
    engine::SetField(r.field, 0, value);
    const Byte stored = engine::GetField(r.field);
    OUT_DATA_MIDI_SYS(engine::BuildParam(r.first, {stored}));
    OUT_DATA_MIDI_SYS(engine::BuildParam(r.second, {stored}));
    return;
  }
  // A field without an NRPN number sends nothing, but its value is still stored.
  if (const auto number = engine::NrpnOf(r.field)) SendNrpn(number->msb, number->lsb, value);
  engine::SetField(r.field, 0, value);
}

void TFormVocalizer::Button1Click() {
  CloseHost(*this);
}

void TFormVocalizer::Button3Click() {
  Need<IDesktop>().OpenHelp(kHelpPage);
}

void TFormVocalizer::closeEvent(QCloseEvent* event) {
  // Given up at once because deletion comes later: deleteLater waits for the event loop, and until
  // then VocalizerOn and FormVocalizer() would still report a closed window.
  Release();
  QWidget::closeEvent(event);
  // Held by an MDI child, the child frees both; on its own the window frees
  // itself.
  if (!qobject_cast<QMdiSubWindow*>(parentWidget())) deleteLater();
}

}  // namespace editors
