/*
 * Lets the user pick parts and event kinds to remove from the open song, then has the working copy
 * merged again without them. Cut_Events1Click opens TCut_event, whose FormShow resets the choices
 * and turns on CutEventOn; its filter buttons run a TEvent_filter that edits one part's entry in
 * Cut_filter. Button4Click copies the ticked parts to Cut_event_flag and runs the merge. The
 * dialogs and the merge share these globals, and closing the window clears CutEventOn, so the
 * merge has to run before accept().
 */
#include "shell/CutEvents.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "editors/Services.h"
#include "engine/MidiFileIn.h"
#include "kit/KitButtonPanel.h"
#include "kit/KitFormExt.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"

namespace shell {

using editors::Need;

using namespace engine;

namespace {

// The parent owns the box and the layout places it, so boxes appear in the order of the calls.
QCheckBox* Box(const char* name, const char* caption, QWidget* parent, QLayout* layout) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  layout->addWidget(box);
  return box;
}

// The filter buttons' glyph: a funnel over a drop, on a transparent
// background.
const platform::Bitmap& FilterGlyph() {
  // The lambda runs on the first call only; later calls return a reference to the same bitmap.
  static const platform::Bitmap glyph = [] {
    namespace colors = platform::colors;
    // Neither the funnel nor the drop uses this colour, so making it transparent below removes
    // just the background.
    constexpr platform::Colour kBack = colors::Fuchsia;
    platform::Bitmap b(11, 11);
    platform::Canvas& c = b.canvas();
    c.brush().setStyle(platform::BrushStyle::Solid);
    c.brush().setColor(kBack);
    c.fillRect(b.rect());
    // The funnel: rows narrowing from 11 to 3 pixels, outlined in black.
    for (int y = 0; y < 5; ++y) {
      // Each row loses one pixel at both ends: row 0 covers x 0 to 10, row 4 covers x 4 to 6, the
      // three columns the spout continues in.
      const int left = y;
      const int right = 10 - y;
      for (int x = left; x <= right; ++x)
        b.setPixel(x, y, y == 0 || x == left || x == right ? colors::Black : colors::Teal);
    }
    // The spout.
    for (int y = 5; y < 8; ++y) {
      b.setPixel(4, y, colors::Black);
      b.setPixel(5, y, colors::Teal);
      b.setPixel(6, y, colors::Black);
    }
    // The drop.
    b.setPixel(5, 9, colors::Navy);
    b.setPixel(5, 10, colors::Navy);
    b.setTransparentColor(kBack);
    b.setTransparent(true);
    return b;
  }();
  return glyph;
}

// The dialogs' fixed sizes. The window manager's frame comes around them.
constexpr int kCutWidth = 437;
constexpr int kCutHeight = 279;
constexpr int kFilterWidth = 506;
constexpr int kFilterHeight = 235;

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

// Both dialogs run through the desktop service instead of calling exec() themselves; the result is
// whatever ExecModal returns.
int RunModal(QDialog& dialog) {
  return Need<editors::IDesktop>().ExecModal(dialog);
}

}  // namespace

// Starting point for both dialogs: TCut_event fills every part with it, TEvent_filter the one part
// it opens on. Kinds not named here keep the value a new TFilter has.
TFilter DefaultCutFilter() {
  TFilter f;
  f.Bank = f.Volume = f.Pan = f.Reverb = f.Chorus = f.Expression = f.wah = f.program_Ch = true;
  return f;
}

// ---- "Events Filter" ----------------------------------------------------------

TEvent_filter::TEvent_filter(QWidget* parent) : QDialog(parent) {
  setObjectName("Event_filter");
  setWindowTitle("Events Filter");

  auto* controls = new QGroupBox("Control Change", this);
  auto* controlsLayout = new QVBoxLayout(controls);
  Bank = Box("Bank", "CC 0 Bank", controls, controlsLayout);
  Volume = Box("Volume", "CC 7 Volume", controls, controlsLayout);
  Pan = Box("Pan", "CC 10 Pan", controls, controlsLayout);
  Reverb = Box("Reverb", "CC 91 Reverb", controls, controlsLayout);
  Chorus = Box("Chorus", "CC 93 Chorus", controls, controlsLayout);
  Expression = Box("Expression", "CC 11 Expression", controls, controlsLayout);
  Wha = Box("Wha", "CC 84,85 Wha wha", controls, controlsLayout);

  auto* general = new QGroupBox("General", this);
  auto* generalLayout = new QVBoxLayout(general);
  Program_ch = Box("Program_ch", "Program Change", general, generalLayout);
  Key_aft = Box("Key_aft", "Key Aftertouch", general, generalLayout);
  channel_aft = Box("channel_aft", "Channel Aftertouch", general, generalLayout);
  wheel = Box("wheel", "Pitch Bend", general, generalLayout);

  auto* special = new QGroupBox("Special", this);
  auto* specialLayout = new QVBoxLayout(special);
  Text = Box("Text", "Text", special, specialLayout);
  Lyrics = Box("Lyrics", "Lyrics", special, specialLayout);
  SysEx = Box("SysEx", "SysEx", special, specialLayout);

  OK = Button("OK", "OK", this);
  // Enter presses OK unless another push button has the focus.
  OK->setDefault(true);
  Cancel = Button("Cancel", "Cancel", this);
  Help = Button("Help", "Help", this);
  connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(); });

  // The three groups side by side, the buttons in a column at the right: a
  // wide, low window.
  for (QVBoxLayout* group : {controlsLayout, generalLayout, specialLayout}) {
    group->setSpacing(0);
    group->setContentsMargins(6, 2, 6, 2);
  }
  // General has four boxes and Special three, so stacked they balance the seven of Control Change
  // and keep the window low.
  auto* middle = new QVBoxLayout;
  middle->setSpacing(2);
  middle->addWidget(general);
  middle->addWidget(special);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  buttons->addWidget(Help);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(controls);
  layout->addLayout(middle);
  layout->addLayout(buttons);

  resize(kFilterWidth, kFilterHeight);
  KitForm1 = kit::KitPlaceFormExtension(
      *this, "Event_filter",
      {kFilterWidth, kFilterHeight, kFilterWidth, kFilterHeight, kFilterWidth, kFilterHeight, 298, 208});
}

void TEvent_filter::FormShow() {
  // Parts count from 1. With an index outside the range the boxes stay as they are and no entry is
  // touched.
  if (!OneBased<TFilter, kParts>::InRange(Part_index_Filter)) return;
  // The entry itself is reset and f refers to it, so what was chosen for this part earlier is
  // dropped each time the dialog opens, even if it is then cancelled.
  const TFilter& f = Cut_filter[Part_index_Filter] = DefaultCutFilter();
  Bank->setChecked(f.Bank);
  Volume->setChecked(f.Volume);
  Pan->setChecked(f.Pan);
  Reverb->setChecked(f.Reverb);
  Chorus->setChecked(f.Chorus);
  Expression->setChecked(f.Expression);
  Wha->setChecked(f.wah);
  Program_ch->setChecked(f.program_Ch);
  Key_aft->setChecked(f.Key_aft);
  channel_aft->setChecked(f.Channle_aft);
  wheel->setChecked(f.wheel);
  Text->setChecked(f.Text);
  Lyrics->setChecked(f.Lyrics);
  SysEx->setChecked(f.SysEx);
}

void TEvent_filter::OkClick() {
  // These eleven kinds go to the chosen part alone, unlike the three below.
  if (OneBased<TFilter, kParts>::InRange(Part_index_Filter)) {
    TFilter& f = Cut_filter[Part_index_Filter];
    f.Bank = Bank->isChecked();
    f.Volume = Volume->isChecked();
    f.Pan = Pan->isChecked();
    f.Reverb = Reverb->isChecked();
    f.Chorus = Chorus->isChecked();
    f.Expression = Expression->isChecked();
    f.wah = Wha->isChecked();
    f.program_Ch = Program_ch->isChecked();
    f.Key_aft = Key_aft->isChecked();
    f.Channle_aft = channel_aft->isChecked();
    f.wheel = wheel->isChecked();
  }
  // Text, lyrics and System Exclusive are cut from the whole song; a clear box
  // clears nothing.
  for (int n = 1; n <= kParts; ++n) {
    if (Text->isChecked()) Cut_filter[n].Text = true;
    if (Lyrics->isChecked()) Cut_filter[n].Lyrics = true;
    if (SysEx->isChecked()) Cut_filter[n].SysEx = true;
  }
  accept();
}

// Stores nothing, so the part is left with the defaults that FormShow wrote.
void TEvent_filter::CancelClick() {
  reject();
}

// ---- "Cut Events" -------------------------------------------------------------

TCut_event::TCut_event(QWidget* parent) : QDialog(parent) {
  setObjectName("Cut_event");
  setWindowTitle("Cut Events");

  GroupBox1 = new QGroupBox("Tracks \\ Channel", this);
  auto* grid = new QGridLayout(GroupBox1);
  // All buttons are made first, in button order, because the next loop places them in part order
  // and needs them to exist.
  for (int button = 1; button <= kParts; ++button) {
    auto* b = new kit::TKitDockButton(GroupBox1);
    b->setObjectName(QString("KitDockButton%1").arg(button));
    b->setToolTip("Events Filter");
    b->SetGlyph(FilterGlyph());
    b->setFixedSize(22, 16);
    KitDockButton[button - 1] = b;
    // The number is captured by value, so each handler keeps its own; KitDockButtonClick turns it
    // into a part.
    b->OnClick = [this, button](platform::Control&) { KitDockButtonClick(button); };
  }
  // Parts 1..8 in the left column, 9..16 in the right, each with its filter
  // button beside it.
  for (int n = 1; n <= kParts; ++n) {
    auto* box = new QCheckBox(QString("Channel %1").arg(n), GroupBox1);
    box->setObjectName(QString("ch%1").arg(n));
    // FormShow enables the boxes of parts present in the song; the others stay disabled and cannot
    // be ticked.
    box->setEnabled(false);
    ch[n - 1] = box;
    // Part 11, for example, gets row (11 - 1) % 8 = 2 and column 2, with its filter button in
    // column 3.
    const int row = (n - 1) % 8;
    const int column = n <= 8 ? 0 : 2;
    grid->addWidget(box, row, column);
    // The inverse of PartOfFilterButton: part 1 takes button 8, part 8 button 1, part 9 button 9.
    // The two must change together, or a button would open the filter of a part it does not stand
    // beside.
    const int button = n <= 8 ? 9 - n : n;
    grid->addWidget(KitDockButton[button - 1], row, column + 1);
  }

  Button1 = Button("Button1", "Select All", this);
  Button2 = Button("Button2", "Deselect All", this);
  Button4 = Button("Button4", "Cut Events", this);
  Button5 = Button("Button5", "Cancel", this);
  Button3 = Button("Button3", "Help", this);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {Button1, Button2, Button4, Button5, Button3}) buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addLayout(buttons);

  resize(kCutWidth, kCutHeight);
  KitForm1 = kit::KitPlaceFormExtension(
      *this, "Cut_event", {kCutWidth, kCutHeight, kCutWidth, kCutHeight, kCutWidth, kCutHeight, 333, 233});
}

// CutEventOn outlives the window, so it is cleared here too in case the window is destroyed
// without passing through done().
TCut_event::~TCut_event() {
  CutEventOn = false;
}

// Subtracting from 9 undoes itself within 1 to 8: button 3 gives part 6, and button 6 gives part
// 3.
int TCut_event::PartOfFilterButton(int button) {
  return button <= 8 ? 9 - button : button;
}

int TCut_event::ShowModal() {
  // Must come before the window runs: it enables the boxes, resets the filters and turns the cut
  // mode on.
  FormShow();
  const int result = RunModal(*this);
  CutEventOn = false;
  return result;
}

// accept() and reject() both arrive here, so either way of closing ends the cut mode. Anything
// that needs CutEventOn has to be finished before they are called.
void TCut_event::done(int result) {
  CutEventOn = false;
  QDialog::done(result);
}

void TCut_event::FormShow() {
  for (int n = 1; n <= kParts; ++n) {
    // Boxes of absent parts keep the disabled, unticked state and plain caption from the
    // constructor.
    if (!Present_Channel[n]) continue;
    QCheckBox* box = ch[n - 1];
    box->setEnabled(true);
    box->setChecked(false);
    box->setText(QString("Channel %1 - ").arg(n) + QString::fromStdString(Parte[n].Nome_Voice));
  }
  // Covers every part, present or not, so no filter from an earlier use of the window carries
  // over.
  Cut_filter.fill(DefaultCutFilter());
  CutEventOn = true;
}

void TCut_event::Button1Click() {
  for (int n = 1; n <= kParts; ++n) {
    // Absent parts are skipped, so Select All cannot flag them for the cut.
    if (!Present_Channel[n]) continue;
    ch[n - 1]->setEnabled(true);
    ch[n - 1]->setChecked(true);
  }
}

void TCut_event::Button2Click() {
  for (int n = 1; n <= kParts; ++n) {
    if (!Present_Channel[n]) continue;
    ch[n - 1]->setEnabled(true);
    ch[n - 1]->setChecked(false);
  }
}

void TCut_event::KitDockButtonClick(int button) {
  if (button < 1 || button > kParts) return;
  const int part = PartOfFilterButton(button);
  // A part that is not ticked will not be cut, so its button does nothing.
  if (ch[part - 1]->isChecked()) visualizza_cut_filter(part);
}

void TCut_event::visualizza_cut_filter(int part) {
  // The filter dialog learns its part from this global, not from an argument, so it must be set
  // before FormShow reads it.
  Part_index_Filter = static_cast<Byte>(part);
  TEvent_filter filter(this);
  filter.FormShow();
  // The result can be ignored: OkClick has already stored the choices in Cut_filter, which
  // outlives this local dialog.
  RunModal(filter);
}

void TCut_event::Button4Click() {
  // Writes all the flags, clear ones included, so nothing remains from an earlier cut.
  for (int n = 1; n <= kParts; ++n) Cut_event_flag[n] = ch[n - 1]->isChecked();

  editors::ISongControl& program = Need<editors::ISongControl>();
  program.StopPlayback();

  // Returning before accept() leaves the window open with CutEventOn still set, so the user can
  // try again or cancel.
  if (!program.CloseSong(true)) return;  // the song and its working copy stay as they were

  // The working copy read again in cut mode (CutEventOn is set while this
  // window is shown) and written back; the player takes it from the start.
  // The parts it uses are found afresh.
  const bool cut = program.MergeWorkingCopy([] {
    Present_Channel.fill(0);
    Keep_event = false;
    // The working copy is this program's own writing: what the song's
    // read left out was said when it was opened.
    static_cast<void>(ClearMidifile());
  });
  Keep_event = false;  // until the next open
  if (cut) {
    // Set only after a merge that succeeded; while it is clear, Cut_Events1Click will not open
    // this window.
    fsMidifileOpen = true;
    Display_Dinamic_Bar.fill(0);
    // The cut lives only in the working copy: the song must be saved to keep it.
    program.MarkSongModified();
  }
  // Closes the window whether or not the merge succeeded, and through done() ends the cut mode.
  accept();
}

// Cut_event_flag and the song are not touched; filters already chosen stay in Cut_filter until the
// next FormShow resets them.
void TCut_event::Button5Click() {
  reject();
}

void TCut_event::Button3Click() {
  const std::string page = "help/song.html";
  Need<editors::IDesktop>().OpenHelp(page);
}

void Cut_Events1Click(QWidget& owner) {
  if (!fsMidifileOpen) return;
  if (Need<editors::ISongControl>().PlayDown()) return;
  TCut_event window(&owner);
  // ShowModal rather than exec(), because FormShow runs only from there; without it every box
  // would stay disabled and the cut mode off.
  window.ShowModal();
}

}  // namespace shell
