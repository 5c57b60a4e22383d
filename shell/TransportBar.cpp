/*
 * Drives playback and recording from a row of buttons, a position slider and small dialogs, while
 * the player does the timed work. Click handlers decide whether an action may happen and release
 * the other buttons. Status handlers follow a button's state, also when code changes it, and carry
 * the side effects such as silencing notes or handing in a take. A change of position goes to the
 * player first and is then shown through the live display control. The Apply flag links the Loop
 * button with its dialog.
 */
#include "shell/TransportBar.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QRubberBand>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "editors/Services.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "kit/KitControls.h"
#include "kit/KitGraph.h"
#include "kit/KitIniCtrl.h"
#include "kit/KitLabels.h"
#include "midi/MidiPosition.h"
#include "platform/MessageBox.h"
#include "shell/SetupSender.h"

namespace shell {

using namespace engine;
using controls::TIcColBitBtn;

namespace {

constexpr int kBarWidth = 372;
constexpr int kBarHeight = 83;
constexpr int kPictureWidth = 40;
constexpr int kPictureHeight = 20;
// The pictures' transparent colour (their bottom-left pixel).
const QColor kPictureKey(255, 0, 255);

// x / 100 rounded, halves to the even neighbour.
int HundredthRounded(long long x) {
  // Traced: 12051 gives 121; 12050 stays at 120, which is even; 12150 goes from 121 to 122. The
  // remainder test expects x from 0 up.
  long long q = x / 100;
  const long long r = x % 100;
  if (r > 50 || (r == 50 && (q % 2) != 0)) ++q;
  return static_cast<int>(q);
}

// The button pictures: up pictures dark, down pictures lit.
platform::Bitmap MakePicture(int index) {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
  // The whole picture starts in the key colour, and the shapes stay clear of the bottom-left pixel
  // that names it as transparent.
  image.fill(kPictureKey);
  QPainter p(&image);
  // Smoothed edges would mix with the key colour; the mixed pixels would not count as transparent
  // and would show as a coloured fringe.
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor dark(40, 40, 40);
  const QColor lit(0, 200, 0);
  const QColor red(200, 0, 0);
  const QColor brightRed(255, 40, 40);
  auto triangleRight = [&](int x, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygon({QPoint(x, 3), QPoint(x + 10, 10), QPoint(x, 17)}));
  };
  auto triangleLeft = [&](int x, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygon({QPoint(x + 10, 3), QPoint(x, 10), QPoint(x + 10, 17)}));
  };
  switch (index) {
    case picAvantiUp:
    case picAvantiDown: {
      const QColor& c = index == picAvantiUp ? dark : lit;
      triangleRight(10, c);
      triangleRight(20, c);
      break;
    }
    case picDietroUp:
    case picDietroDown: {
      const QColor& c = index == picDietroUp ? dark : lit;
      p.fillRect(9, 3, 2, 15, c);
      triangleLeft(11, c);
      triangleLeft(21, c);
      break;
    }
    case picPlayUp:
    case picPlayDown:
      triangleRight(15, index == picPlayUp ? dark : lit);
      break;
    case picStopUp:
    case picStopDown:
      p.fillRect(14, 4, 12, 12, index == picStopUp ? dark : lit);
      break;
    case picRecUp:
    case picRecDown:
      p.setPen(Qt::NoPen);
      p.setBrush(index == picRecUp ? red : brightRed);
      p.drawEllipse(QRect(14, 4, 12, 12));
      break;
    case picGoto:
      p.fillRect(8, 9, 16, 3, dark);
      triangleRight(22, dark);
      p.fillRect(33, 3, 2, 15, dark);
      break;
    // An index without a drawing leaves the key colour alone, so the picture is transparent all
    // over.
    default:
      break;
  }
  return platform::Bitmap(image);
}

QSpinBox* MakeEdit(QWidget* parent, const char* name, int min, int max) {
  auto* edit = new QSpinBox(parent);
  edit->setObjectName(name);
  edit->setRange(min, max);
  return edit;
}

// The standard conversion error for a text that is not a whole number.
bool WholeNumbers(std::initializer_list<const QSpinBox*> edits) {
  for (const QSpinBox* edit : edits) {
    // An emptied field counts as bad too. The first bad field reports and ends the check, so one
    // press shows one message.
    if (!edit->hasAcceptableInput()) {
      platform::MessageBox("'" + edit->text().toStdString() + "' is not a valid integer value.");
      return false;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- panic

void All_Note_off_by_Control() {
  // Sound is cut first, then the controllers are reset, then the notes are released: a sustain
  // pedal still down would hold notes past an all-notes-off.
  for (int part = 1; part <= kParts; ++part) {
    editors::OUT_DATA_MIDI(part, engine::cc::AllSoundOff, 0);
    editors::OUT_DATA_MIDI(part, engine::cc::ResetAll, 0);
    editors::OUT_DATA_MIDI(part, engine::cc::AllNotesOff, 0);
  }
}

// ---------------------------------------------------------------- "Goto Position"

TGotoPositionDlg::TGotoPositionDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("GotoPositionDlg");
  setWindowTitle("Goto Position");
  auto* form = new QFormLayout(this);
  // The fields use the numbering the user sees, bars and beats from 1 and ticks from 0;
  // Position1Click converts to the player's counting and back.
  edBar = MakeEdit(this, "edBar", 1, 10000);
  edBeat = MakeEdit(this, "edBeat", 1, 32);
  edTick = MakeEdit(this, "edTick", 0, 999);
  form->addRow("Bar", edBar);
  form->addRow("Beat", edBeat);
  form->addRow("Tick", edTick);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TGotoPositionDlg::OKBtnClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TGotoPositionDlg::OKBtnClick() {
  // On a bad field the dialog stays open, so the entry can be corrected.
  if (WholeNumbers({edBar, edBeat, edTick})) accept();
}

// ---------------------------------------------------------------- "Time Adjust"

TfmPlaybackTempo::TfmPlaybackTempo(QLabel& bpm, QWidget* parent) : QWidget(parent, Qt::Tool), bpm_(bpm) {
  setObjectName("fmPlaybackTempo");
  setWindowTitle("Time Adjust");
  // Closing frees the window, so whoever holds a pointer to it must drop that pointer then.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setObjectName("TrackBar1");
  // The lower limit of 1 keeps the tempo from being set to 0 percent.
  TrackBar1->setRange(1, 500);
  TrackBar1->setTickInterval(10);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setMinimumWidth(260);
  Panel1 = new QLabel(this);
  Panel1->setObjectName("Panel1");
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Sunken);
  layout->addWidget(TrackBar1);
  layout->addWidget(Panel1);
  auto* row = new QHBoxLayout;
  btnReset = new QPushButton("Reset", this);
  btnClose = new QPushButton("Close", this);
  Help = new QPushButton("Help", this);
  row->addWidget(btnReset);
  row->addWidget(btnClose);
  row->addWidget(Help);
  layout->addLayout(row);
  // Connected after setRange, which lifts the slider from 0 to 1 and would otherwise set the
  // player to 1 percent while the window is being built.
  connect(TrackBar1, &QSlider::valueChanged, this, &TfmPlaybackTempo::TrackBar1Change);
  connect(btnReset, &QPushButton::clicked, this, &TfmPlaybackTempo::btnResetClick);
  connect(btnClose, &QPushButton::clicked, this, &TfmPlaybackTempo::btnCloseClick);
  connect(Help, &QPushButton::clicked, this, &TfmPlaybackTempo::HelpClick);
}

void TfmPlaybackTempo::TrackBar1Change() {
  const int percent = TrackBar1->value();
  Panel1->setText(QString("%1%").arg(percent));
  player_.MidiPlayer1.SetTempoPercent(percent);
  // The tempo read here is scaled for display only: 120 BPM at 90 percent gives 10800, shown as
  // 108; 125 at 50 percent gives 6250, shown as 62.
  const midi::TPlayerPosition p = player_.MidiPlayer1.Snapshot();
  const long long scaled = static_cast<long long>(midi::GetBPM(p.tempo, p.beatDiv)) * percent;
  bpm_.setText(QString::number(HundredthRounded(scaled)));
}

void TfmPlaybackTempo::btnResetClick() {
  // The slider's change signal does the rest; if it already stands at 100, no signal comes and
  // nothing needs doing.
  TrackBar1->setValue(100);
}

void TfmPlaybackTempo::btnCloseClick() {
  close();
}

void TfmPlaybackTempo::HelpClick() {
  const std::string page = "help/song.html";
  Need<editors::IDesktop>().OpenHelp(page);
}

// ---------------------------------------------------------------- "Loop"

TRiloopForm::TRiloopForm(Tplay_bar& bar) : QDialog(&bar), bar_(bar) {
  setObjectName("RiloopForm");
  setWindowTitle("Loop");
  auto* grid = new QGridLayout(this);
  inBar = MakeEdit(this, "inBar", 1, 10000);
  inBeat = MakeEdit(this, "inBeat", 1, 32);
  inTick = MakeEdit(this, "inTick", 0, 999);
  edBarEnd = MakeEdit(this, "edBarEnd", 1, 10000);
  edBeatEnd = MakeEdit(this, "edBeatEnd", 1, 10000);
  edTickEnd = MakeEdit(this, "edTickEnd", 0, 999);
  grid->addWidget(new QLabel("Bar", this), 0, 1);
  grid->addWidget(new QLabel("Beat", this), 0, 2);
  grid->addWidget(new QLabel("Tick", this), 0, 3);
  grid->addWidget(new QLabel("Start", this), 1, 0);
  grid->addWidget(inBar, 1, 1);
  grid->addWidget(inBeat, 1, 2);
  grid->addWidget(inTick, 1, 3);
  grid->addWidget(new QLabel("End", this), 2, 0);
  grid->addWidget(edBarEnd, 2, 1);
  grid->addWidget(edBeatEnd, 2, 2);
  grid->addWidget(edTickEnd, 2, 3);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  grid->addWidget(buttons, 3, 0, 1, 4);
  connect(buttons, &QDialogButtonBox::accepted, this, &TRiloopForm::BitBtn3Click);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int TRiloopForm::ShowModal() {
  // FormShow loads the stored limits before the dialog runs. FormClose follows after OK and Cancel
  // alike and tells them apart by Apply.
  FormShow();
  bar_.PlaceClearOfDisplays(*this);
  const int result = bar_.ExecModal(*this);
  FormClose();
  return result;
}

void TRiloopForm::FormShow() {
  inBar->setValue(inBarRiloop);
  inBeat->setValue(inBeatRiloop);
  inTick->setValue(inTickRiloop);
  edBarEnd->setValue(edBarRiloop);
  edBeatEnd->setValue(edBeatRiloop);
  edTickEnd->setValue(edTickRiloop);
  // Lowered at each showing and raised in BitBtn3Click, so that Cancel and Esc leave it down.
  Apply = false;
}

void TRiloopForm::BitBtn3Click() {
  if (!WholeNumbers({inBar, inBeat, inTick, edBarEnd, edBeatEnd, edTickEnd})) return;
  // Tuples compare bar first, then beat, then tick: 2-1-0 comes after 1-4-900. An equal start and
  // end pass the test.
  const auto start = std::make_tuple(inBar->value(), inBeat->value(), inTick->value());
  const auto end = std::make_tuple(edBarEnd->value(), edBeatEnd->value(), edTickEnd->value());
  // A start after the end would jump back at once, again and again.
  if (start > end) {
    platform::MessageBox("The loop start is after the loop end.");
    return;
  }
  // Stored once both checks have passed, so a refused entry leaves the earlier loop limits as they
  // were.
  std::tie(inBarRiloop, inBeatRiloop, inTickRiloop) = start;
  std::tie(edBarRiloop, edBeatRiloop, edTickRiloop) = end;
  // The player counts bars and beats from 0: a start of 5-1-0 becomes SetBarPos(4, 0, 0). The song
  // goes to the loop start straight away.
  Need<SongPlayer>().MidiPlayer1.SetBarPos(inBarRiloop - 1, inBeatRiloop - 1, inTickRiloop);
  Need<TLiveDisplayControl>().DisplayCurrentPosition();
  // Must be up before FormClose runs, which would otherwise release the Loop button.
  Apply = true;
  accept();
}

void TRiloopForm::FormClose() {
  // A cancelled dialog set no loop, so the button that opened it must not stay down.
  if (!Apply) Tplay_bar::Release(bar_.Riloop);
}

// ---------------------------------------------------------------- the transport bar

bool Tplay_bar::TransportState::RecDown() const {
  return bar_.RecBtn->Checked();
}

int Tplay_bar::TransportState::SongPosition() const {
  return bar_.SongPosition->value();
}

// A tool window of its parent: it floats above the main window only, and the
// window manager keeps dialogs and other programs' windows above it.
Tplay_bar::Tplay_bar(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName("play_bar");
  setWindowTitle("Transport Bar");
  // Drawn before BuildButtons, whose SetPicture calls read from this list.
  for (int i = 0; i < kPlayBarPictures; ++i) Play_bar_ImmList[static_cast<std::size_t>(i)] = MakePicture(i);

  // The bar's colours; the panel and its captions take them.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0x50, 0x50, 0x58));
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);

  // The client area: a double raised frame (outer raised edge of 2, a
  // 1-pixel border in the button-text colour, an inner lowered edge).
  Panel1 = new kit::TKitBackPanel(this);
  Panel1->setObjectName("Panel1");
  Panel1->setBounds(0, 0, kBarWidth, kBarHeight);
  Panel1->setColor(platform::FromQColor(palette.color(QPalette::Window)));
  kit::TKitBevel& bevel = Panel1->Bevel();
  bevel.SetMode(kit::TKitBevelMode::bmCustom);
  bevel.SetBevelStyleInner(kit::TKitBevelStyle::bvLowered);
  bevel.SetBevelStyleOuter(kit::TKitBevelStyle::bvRaised);
  bevel.SetBevelWidthOuter(2);
  bevel.SetBorderColor(platform::colors::BtnText);
  bevel.SetBorderWidth(1);
  bevel.SetShadowColor(platform::colors::Gray);
  bevel.SetStandardStyle(kit::TKitBorderStyle::lsDoubleRaised);

  PosDisplay = new midi::display::TPosDisplay(Panel1);
  PosDisplay->setName("PosDisplay");
  PosDisplay->SetSpacing(2);
  PosDisplay->SetBevelOuter(midi::display::TBevelCut::Lowered);
  PosDisplay->SetBackgroundColor(platform::colors::White);
  PosDisplay->SetAlignment(midi::display::TAlignment::Center);
  PosDisplay->setBounds(4, 16, 126, 19);
  PosDisplay->OnBoxClicked = [this](midi::display::TPosDisplay&, platform::MouseButton button,
                                    platform::ShiftState, int box) { PosDisplayBoxClicked(button, box); };

  TimeDisplay = new midi::display::TTimeDisplay(Panel1);
  TimeDisplay->setName("TimeDisplay");
  TimeDisplay->SetBevelOuter(midi::display::TBevelCut::Lowered);
  TimeDisplay->SetBevelInner(midi::display::TBevelCut::Raised);
  TimeDisplay->SetAlignment(midi::display::TAlignment::Center);
  TimeDisplay->setBounds(134, 16, 110, 19);

  BPM = new QLabel("120", Panel1);
  BPM->setObjectName("BPM");
  BPM->setGeometry(248, 16, 40, 19);
  BPM->setAlignment(Qt::AlignCenter);
  QFont bpmFont = BPM->font();
  bpmFont.setBold(true);
  BPM->setFont(bpmFont);

  OutMeter = new controls::TLedLadderR(Panel1);
  OutMeter->setName("OutMeter");
  OutMeter->SetLedCount(6);
  OutMeter->SetSpacing(0);
  OutMeter->SetBorderStyle(controls::TLadderBorder::None);
  OutMeter->SetMax(editors::TLiveSender::kMeterLit);
  OutMeter->setBounds(294, 14, 12, 21);  // upright, under its caption

  SongPosition = new QSlider(Qt::Horizontal, Panel1);
  SongPosition->setObjectName("SongPosition");
  SongPosition->setTickPosition(QSlider::TicksBothSides);
  SongPosition->setFocusPolicy(Qt::ClickFocus);  // no tab stop
  // With no song loaded the slider has a single place; SongLoaded opens the range.
  SongPosition->setRange(0, 0);
  SongPosition->setGeometry(4, 35, 364, 18);
  // The filter catches the space bar and the loss of focus, for which a slider has no signals.
  SongPosition->installEventFilter(this);

  // The captions: kit labels in the bar's text colour, sized to their text,
  // at the top of the inside of the bar's frame (their boxes may reach under
  // the controls below them; the text ends above those).
  const platform::Colour text = platform::FromQColor(palette.color(QPalette::WindowText));
  const int captionTop = Panel1->AlignRect().top;
  auto caption = [this, captionTop](const char* name, const char* words, platform::Font font, int x) {
    auto* label = new kit::TKitSimpleLabel(Panel1);
    label->setObjectName(name);
    label->textFont() = font;
    label->SetBounds(x, captionTop, 1, 1);
    label->setText(words);
    return label;
  };
  PosLabel = caption("PosLabel", "Pos.", platform::Font("MS Sans Serif", 8, text), 6);
  TotTimeLabel = caption("TotTimeLabel", "Tot.Time", platform::Font("MS Sans Serif", 8, text), 136);
  OutLabel = caption("OutLabel", "Out", platform::Font("MS Hei", 7, text), 294);

  BuildButtons();
  // Without a title bar, these four serve as handles for dragging. They must match the ones
  // eventFilter tests, since an object named in one place alone does not move the bar.
  for (QObject* handle : std::initializer_list<QObject*>{Panel1, BPM, PosLabel, TotTimeLabel})
    handle->installEventFilter(this);

  RiloopForm = new TRiloopForm(*this);
  FormCreate();
}

Tplay_bar::~Tplay_bar() = default;

void Tplay_bar::BuildButtons() {
  struct ButtonRow {
    const char* name;
    TIcColBitBtn* Tplay_bar::*member;
    controls::TMode mode;
    int picture;  // -1: a text button
    const char* text;
  };
  // The order of the rows is the order on the bar. The switches are the buttons whose Checked()
  // state the handlers depend on.
  static constexpr ButtonRow kButtons[] = {
      {"DietroBtn", &Tplay_bar::DietroBtn, controls::mButton, picDietroUp, ""},
      {"AvantiBtn", &Tplay_bar::AvantiBtn, controls::mSwitch, picAvantiUp, ""},
      {"PlayBtn", &Tplay_bar::PlayBtn, controls::mSwitch, picPlayUp, ""},
      {"StopBtn", &Tplay_bar::StopBtn, controls::mSwitch, picStopUp, ""},
      {"RecBtn", &Tplay_bar::RecBtn, controls::mSwitch, picRecUp, ""},
      {"GotoPos", &Tplay_bar::GotoPos, controls::mButton, picGoto, ""},
      {"Riloop", &Tplay_bar::Riloop, controls::mSwitch, -1, "Loop"},
      {"Panic", &Tplay_bar::Panic, controls::mButton, -1, "Panic"},
  };
  // The row of buttons inside the bar's frame, below the song position.
  const platform::Rect inside = Panel1->AlignRect();
  int x = inside.left;
  for (const ButtonRow& row : kButtons) {
    auto* button = new TIcColBitBtn(Panel1);
    button->setName(row.name);
    button->SetMode(row.mode);
    // Buttons 44 wide in steps of 45 leave a gap of one pixel; eight of them take 359 of the bar's
    // 372 pixels. The height reaches down to the inside of the frame.
    button->setBounds(x, 54, 44, inside.bottom - 54);
    button->ButtonBevel.setWidth(2);
    button->SetColorOn(0x606060);
    button->SetTextColOn(platform::colors::Lime);
    if (row.picture >= 0) {
      SetPicture(button, row.picture);
    } else {
      button->setText(row.text);
      button->SetTextOn(row.text);
      button->SetTextOff(row.text);
      button->textFont().setSize(7);
    }
    // Stores the button in the member its row names; the handler set-up below relies on these
    // members being filled.
    this->*row.member = button;
    x += 45;
  }

  auto onClick = [](TIcColBitBtn* b, void (Tplay_bar::*handler)(), Tplay_bar* self) {
    b->OnClick = [self, handler](platform::Control&) { (self->*handler)(); };
  };
  auto onStatus = [](TIcColBitBtn* b, void (Tplay_bar::*handler)(), Tplay_bar* self) {
    b->OnStatusChanged = [self, handler](controls::TIcBinGControl&) { (self->*handler)(); };
  };
  auto onDown = [](TIcColBitBtn* b, void (Tplay_bar::*handler)(), Tplay_bar* self) {
    b->OnMouseDown = [self, handler](platform::Control&, platform::MouseButton, platform::ShiftState, int,
                                     int) { (self->*handler)(); };
  };
  // A press shows its picture at mouse down already. When the click handler runs, a switch has
  // changed over, so Checked() gives the new state.
  onClick(PlayBtn, &Tplay_bar::PlayBtnClick, this);
  onStatus(PlayBtn, &Tplay_bar::PlayBtnStatusChanged, this);
  onDown(PlayBtn, &Tplay_bar::PlayBtnMouseDown, this);
  onClick(StopBtn, &Tplay_bar::StopBtnClick, this);
  onStatus(StopBtn, &Tplay_bar::StopBtnStatusChanged, this);
  onDown(StopBtn, &Tplay_bar::StopBtnMouseDown, this);
  onClick(AvantiBtn, &Tplay_bar::AvantiBtnClick, this);
  onStatus(AvantiBtn, &Tplay_bar::AvantiBtnStatusChanged, this);
  onDown(AvantiBtn, &Tplay_bar::AvantiBtnMouseDown, this);
  onClick(DietroBtn, &Tplay_bar::DietroBtnClick, this);
  onDown(DietroBtn, &Tplay_bar::DietroBtnMouseDown, this);
  DietroBtn->OnMouseUp = [this](platform::Control&, platform::MouseButton, platform::ShiftState, int, int) {
    DietroBtnMouseUp();
  };
  onClick(RecBtn, &Tplay_bar::RecBtnClick, this);
  onStatus(RecBtn, &Tplay_bar::RecBtnStatusChanged, this);
  onDown(RecBtn, &Tplay_bar::RecBtnMouseDown, this);
  onClick(GotoPos, &Tplay_bar::GotoPosClick, this);
  onClick(Riloop, &Tplay_bar::RiloopClick, this);
  // Acts on the press and does not wait for the button to be let go, so the silence comes sooner.
  onDown(Panic, &Tplay_bar::PanicMouseDown, this);
}

void Tplay_bar::FormCreate() {
  // No maximise box: a borderless tool window. It takes its panel's size and
  // stands at its default place until the user moves it.
  resize(Panel1->size());
  if (const QScreen* screen = this->screen()) move(DefaultPlace(screen->geometry().size()));
}

QPoint Tplay_bar::DefaultPlace(QSize screen) {
  // Bottom right, with 2 pixels left beside the bar and 30 below: a screen of 1920 by 1080 gives
  // (1546, 967).
  return {screen.width() - kBarWidth - 2, screen.height() - kBarHeight - 30};
}

void Tplay_bar::KeepPlaceIn(const std::filesystem::path& file) {
  auto* store = new kit::TKitIniCtrl(this);
  store->SetTarget(kit::TKitIniTarget::itIniFile);
  store->SetIniPrefix(kit::TKitPathPrefix::ppFixed);
  store->SetIniFile(file.string());
  KitForm1 = kit::KitPlaceFormExtension(*this, "play_bar");
  KitForm1->SetIniLink(store);
  KitForm1->SetIniUse(kit::TKitIniUse::ioUseLink);
  // The position alone is saved, as resizeEvent holds the size fixed.
  KitForm1->SetIniSaveOptions({kit::TKitFormIniSaveOption::soPos});
  // Read once: hidden and shown again (Minimize All), the bar stays where it is.
  KitForm1->SetOptions({kit::TKitFormOption::foAutoShow, kit::TKitFormOption::foRestoreOnce});
}

void Tplay_bar::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A place left of or above every screen (a monitor that has gone) would
  // leave the bar out of reach: it comes back to the edge.
  const QScreen* s = screen();
  if (!s) return;
  const QRect desktop = s->virtualGeometry();
  const QPoint kept(std::max(x(), desktop.left()), std::max(y(), desktop.top()));
  // Moving brings another move event, but the corrected place equals its own limit, so the second
  // round ends here.
  if (kept != pos()) move(kept);
}

void Tplay_bar::PlaceClearOfDisplays(QWidget& dialog) const {
  dialog.adjustSize();
  // Room for the frame the window manager puts around the dialog.
  constexpr int kFrame = 40;
  const QRect barPlace = frameGeometry();
  const QScreen* s = screen();
  // Without a screen, an area reaching 4000 pixels beyond the bar on each side stands in, so that
  // the tests below still have limits.
  const QRect area = s ? s->availableGeometry() : barPlace.adjusted(-4000, -4000, 4000, 4000);
  QRect place(QPoint(), dialog.size() + QSize(0, kFrame));
  // This settles the horizontal place; the vertical one is replaced just below.
  place.moveCenter(barPlace.center());
  // Above the bar where there is room, else below it.
  if (barPlace.top() - place.height() >= area.top())
    place.moveBottom(barPlace.top() - 1);
  else
    place.moveTop(barPlace.bottom() + 1);
  // The right edge is corrected before the left, so a dialog wider than the screen keeps its left
  // side in view.
  if (place.right() > area.right()) place.moveRight(area.right());
  if (place.left() < area.left()) place.moveLeft(area.left());
  dialog.move(place.topLeft());
}

void Tplay_bar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // FormResize: the bar keeps its size; its place is the user's.
  if (size() != QSize(kBarWidth, kBarHeight)) resize(kBarWidth, kBarHeight);
}

void Tplay_bar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  SetPicture(PlayBtn, picPlayUp);
  SetPicture(StopBtn, picStopUp);
  SetPicture(DietroBtn, picDietroUp);
  SetPicture(AvantiBtn, picAvantiUp);
  SetPicture(RecBtn, picRecUp);
  SetPicture(GotoPos, picGoto);
}

bool Tplay_bar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SongPosition) {
    // Once the slider loses the focus or is hidden, the release of a held space bar no longer
    // reaches it.
    if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide) SongPositionReleaseLost();
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // A held key repeats as further presses and releases; without this test each repeat would
      // count as letting go and make the song jump.
      if (key->key() == Qt::Key_Space && !key->isAutoRepeat()) {
        if (event->type() == QEvent::KeyPress)
          SongPositionKeyDown();
        else
          SongPositionKeyUp();
      }
    }
    // The filter only watches: the slider still gets each of these events.
    return false;
  }
  const QEvent::Type type = event->type();
  const bool mouseEvent =
      type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
  const bool handle = watched == Panel1 || watched == BPM || watched == PosLabel || watched == TotTimeLabel;
  if (handle && mouseEvent) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
      if (mouse->button() == Qt::LeftButton) Panel1MouseDown(global);
      // A left press has just raised dragging_ and is consumed; another button outside a drag goes
      // on to the control.
      return dragging_;
    }
    if (type == QEvent::MouseMove) {
      if (dragging_) Panel1MouseMove(global);
      return dragging_;
    }
    // Letting go of another button during a drag does not end it.
    if (dragging_ && mouse->button() == Qt::LeftButton) {
      Panel1MouseUp(global);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void Tplay_bar::Panel1MouseDown(QPoint global) {
  savedCursor_ = cursor();
  setCursor(Qt::SizeAllCursor);
  dragging_ = true;
  dragStart_ = global;
  dragFrame_ = frameGeometry();
  // An outline is dragged and the bar itself moves at the release. Without a parent the band is a
  // window of its own and can lie anywhere on the screen.
  dragRect_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
  dragRect_->setGeometry(dragFrame_);
  dragRect_->show();
}

void Tplay_bar::Panel1MouseMove(QPoint global) {
  // Measured from where the drag began and not from the last move, so no rounding or missed event
  // adds up.
  if (dragRect_) dragRect_->setGeometry(dragFrame_.translated(global - dragStart_));
}

void Tplay_bar::Panel1MouseUp(QPoint global) {
  dragging_ = false;
  dragRect_.reset();
  // Pressed at (100, 50) and let go at (130, 40), the bar moves by (30, -10). moveEvent may then
  // bring it back to the desktop's edge.
  move(pos() + (global - dragStart_));
  setCursor(savedCursor_);
}

// ---------------------------------------------------------------- helpers

bool Tplay_bar::SongOpen() const {
  return Need<editors::ISongControl>().SongOpen();
}

int Tplay_bar::ExecModal(QDialog& dialog) {
  return Need<editors::IDesktop>().ExecModal(dialog);
}

void Tplay_bar::SetPicture(TIcColBitBtn* button, int index) {
  button->SetGlyph(Play_bar_ImmList.at(static_cast<std::size_t>(index)));
  // The index is kept on the button as well, since Picture() could not tell it from the glyph.
  button->setProperty("picture", index);
}

int Tplay_bar::Picture(const TIcColBitBtn* button) const {
  const QVariant v = button->property("picture");
  // -1 stands for a button that never got a picture, such as Loop and Panic.
  return v.isValid() ? v.toInt() : -1;
}

void Tplay_bar::Release(TIcColBitBtn* button) {
  // More than a change of looks: the change runs the button's status handler, so releasing Play
  // silences notes and releasing Rec hands in the take.
  button->SetChecked(false);
}

void Tplay_bar::Repaint(TIcColBitBtn* button) {
  button->repaint();
}

void Tplay_bar::EnableMeterTimer() {
  Need<TLiveDisplayControl>().EnableMeterTimer();
}

void Tplay_bar::SetOutMeter(int position) {
  OutMeter->SetPosition(position);
}

bool Tplay_bar::OutputReady() const {
  return Need<editors::IOutput>().OutputReady();
}

bool Tplay_bar::PlayDown() const {
  return PlayBtn->Checked();
}

void Tplay_bar::ReleaseButtons() {
  // With a song still open, releasing Rec can open the take window from here.
  Release(PlayBtn);
  Release(RecBtn);
  Release(StopBtn);
  Release(AvantiBtn);
  Release(DietroBtn);
}

void Tplay_bar::SongLoaded(int lastBar) {
  // A last bar below 0 is taken as 0, which leaves the slider a single place.
  SongPosition->setMaximum(std::max(lastBar, 0));
  SongPosition->setValue(0);
  Need<TLiveDisplayControl>().DisplayCurrentPosition();
}

void Tplay_bar::PlaySilently() {
  // The flag is up for the length of the start and falls again when the function is left.
  ScopedFlag silent(FPlay_first, true);
  Need<TLiveDisplayControl>().Play_Midifile();
}

void Tplay_bar::SendPlaySetUp() {
  // In the song's first bar the instrument first gets the song's whole set-up.
  shell::SendPlaySetUp(SongPosition->value() == 0);
}

void Tplay_bar::PlayReleasedByUser() {
  // Play itself is not in the list: both callers come here with it already up.
  Release(AvantiBtn);
  Release(DietroBtn);
  Release(StopBtn);
  Release(RecBtn);
  Need<TLiveDisplayControl>().Stop_Midifile();
}

// ---------------------------------------------------------------- handlers

void Tplay_bar::PlayBtnClick() {
  if (!SongOpen()) {
    Release(PlayBtn);
    return;
  }
  // The state is the one after the press: down means start, up means the user wants to stop.
  if (PlayBtn->Checked()) {
    // The end of the song is looked at once the output is ready, so at most one of the two
    // refusals speaks.
    if (!OutputReady() || RefusedAtSongEnd("Play")) {
      Release(PlayBtn);
      return;
    }
    Release(RecBtn);
    Release(AvantiBtn);
    Release(DietroBtn);
    Release(StopBtn);
    // Goes out before the start, so that no note of the song is sent ahead of its set-up.
    SendPlaySetUp();
    PlaySilently();
  } else {
    PlayReleasedByUser();
  }
  Repaint(StopBtn);
}

void Tplay_bar::PlayBtnStatusChanged() {
  if (PlayBtn->Checked()) {
    SetPicture(PlayBtn, picPlayDown);
    EnableMeterTimer();
  } else {
    // Also reached when another button releases Play, so notes still sounding are ended in that
    // case too.
    SetPicture(PlayBtn, picPlayUp);
    player_.MidiPlayer1.AllNotesOff();  // under the player's lock
  }
}

void Tplay_bar::PlayBtnMouseDown() {
  SetPicture(PlayBtn, picPlayDown);
  SetPicture(AvantiBtn, picAvantiUp);
}

void Tplay_bar::StopBtnClick() {
  if (!SongOpen()) {
    Release(StopBtn);
    return;
  }
  // Stopping comes first: releasing Rec below hands in the take and may open its window, and by
  // then the player has been told to stop.
  Need<TLiveDisplayControl>().Stop_Midifile();
  Release(AvantiBtn);
  Release(DietroBtn);
  Release(PlayBtn);
  Release(RecBtn);
  Repaint(PlayBtn);
  Repaint(StopBtn);
}

void Tplay_bar::StopBtnStatusChanged() {
  if (StopBtn->Checked()) {
    SetPicture(StopBtn, picStopDown);
    player_.MidiPlayer1.AllNotesOff();
  } else {
    SetPicture(StopBtn, picStopUp);
  }
}

void Tplay_bar::StopBtnMouseDown() {
  SetPicture(StopBtn, picStopDown);
  SetPicture(RecBtn, picRecUp);
}

void Tplay_bar::AvantiBtnClick() {
  if (!SongOpen() || !PlayBtn->Checked()) {
    Release(AvantiBtn);
    return;
  }
  player_.MidiPlayer1.SetFastForward(true);
  // Releasing Play here ends the held notes but does not call Stop_Midifile, so the player is not
  // told to stop and can run forward.
  Release(PlayBtn);
  Release(StopBtn);
  Release(RecBtn);
}

void Tplay_bar::AvantiBtnStatusChanged() {
  if (!PlayBtn->Checked()) {
    Release(AvantiBtn);
    return;
  }
  SetPicture(AvantiBtn, AvantiBtn->Checked() ? picAvantiDown : picAvantiUp);
}

void Tplay_bar::AvantiBtnMouseDown() {
  if (PlayBtn->Checked())
    SetPicture(AvantiBtn, picAvantiDown);
  else
    Release(AvantiBtn);
}

void Tplay_bar::DietroBtnClick() {
  // The player is moved first; the slider and the displays then follow its new place.
  player_.MidiPlayer1.Rewind();
  Release(PlayBtn);
  Release(StopBtn);
  Release(RecBtn);
  SongPosition->setValue(0);
  SetPicture(PlayBtn, picPlayUp);
  Need<TLiveDisplayControl>().DisplayCurrentPosition();
}

void Tplay_bar::DietroBtnMouseDown() {
  SetPicture(DietroBtn, picDietroDown);
  SetPicture(PlayBtn, picPlayUp);
  SetPicture(StopBtn, picStopUp);
}

void Tplay_bar::DietroBtnMouseUp() {
  SetPicture(DietroBtn, picDietroUp);
  SetPicture(PlayBtn, picPlayUp);
}

void Tplay_bar::RecBtnClick() {
  // Refused (no song, or at its end): released by its status handler.
  if (!SongOpen() || !RecBtn->Checked()) return;
  Release(AvantiBtn);
  Release(DietroBtn);
  // The header is saved at the first recording; with n_record at 1, later presses skip it until
  // something sets it back to 0.
  if (n_record == 0) {
    Salva_header();  // the song is not marked modified
    n_record = 1;
  }
  Need<editors::ITakeControl>().ClearOverdubCounts();
}

void Tplay_bar::RecBtnStatusChanged() {
  if (RecBtn->Checked()) {
    SetPicture(RecBtn, picRecDown);
    if (!SongOpen()) {
      RecRefused();
      return;
    }
    // With Play already down, recording joins the running song and needs neither the checks nor a
    // start.
    if (!PlayBtn->Checked()) {
      if (!OutputReady() || RefusedAtSongEnd("Rec")) {
        RecRefused();
        return;
      }
      // Set from code, Play runs its status handler but not PlayBtnClick, which would send the
      // set-up and start the song itself.
      PlayBtn->SetChecked(true);  // its status handler starts the meter timer
      Release(AvantiBtn);
      Release(DietroBtn);
      Release(StopBtn);
      PlaySilently();  // no set-up is sent
    }
    EnableMeterTimer();
    return;
  }
  SetPicture(RecBtn, picRecUp);
  // Neither of these releases ends a recording: without a song there was none to make, and a
  // refused press never began one.
  if (!SongOpen() || refusingRec_) return;
  // The take window is made by the take recorder's module.
  editors::ITakeControl& program = Need<editors::ITakeControl>();
  // When a take window is already open, TakeRecorded has brought its list up to date, and no
  // second one is asked for.
  if (program.TakeRecorded()) {
    if (!TakeOn) program.OpenTakeWindow();
  } else {
    program.FreeRecordedList();
  }
}

void Tplay_bar::RecRefused() {
  {
    // The status handler runs inside Release and reads this flag; the block ends it right
    // afterwards, so that a later release counts as the end of a recording.
    ScopedFlag refusing(refusingRec_, true);
    Release(RecBtn);
  }
  // The press showed Play down too; Play never went down.
  if (!PlayBtn->Checked()) SetPicture(PlayBtn, picPlayUp);
}

void Tplay_bar::RecBtnMouseDown() {
  // Rec puts Play down too, so both pictures change at the press; RecRefused puts them back when
  // nothing starts.
  SetPicture(RecBtn, picRecDown);
  SetPicture(PlayBtn, picPlayDown);
}

void Tplay_bar::GotoPosClick() {
  Position1Click();
}

void Tplay_bar::RiloopClick() {
  // Lowered at each press, so letting the button up ends the loop; OK in the dialog raises it
  // again.
  Apply = false;
  if (Riloop->Checked()) RiloopForm->ShowModal();
}

void Tplay_bar::PanicMouseDown() {
  // Play released as by the user, so that the song really stops.
  Release(PlayBtn);
  PlayReleasedByUser();
  // Sent last, so that notes the player played before it stopped are silenced as well.
  All_Note_off_by_Control();
}

void Tplay_bar::PosDisplayBoxClicked(platform::MouseButton button, int box) {
  // A left click steps forward, a right click back, and another button sets the same place again.
  // At bar 4, a right click on box 0 asks for bar 3 with beat and tick unchanged.
  const int delta = button == platform::MouseButton::Left    ? 1
                    : button == platform::MouseButton::Right ? -1
                                                             : 0;
  const midi::TPlayerPosition p = player_.MidiPlayer1.Snapshot();
  switch (box) {
    case 0:
      player_.MidiPlayer1.SetBarPos(p.bar + delta, p.beat, p.tick);
      break;
    case 1:
      player_.MidiPlayer1.SetBarPos(p.bar, p.beat + delta, p.tick);
      break;
    case 2:
      player_.MidiPlayer1.SetBarPos(p.bar, p.beat, p.tick + delta);
      break;
    default:
      // A click outside the three fields moves nothing, so the display needs no refresh.
      return;
  }
  Need<TLiveDisplayControl>().DisplayCurrentPosition();
}

void Tplay_bar::SongPositionKeyDown() {
  // This one remembers that a release is due; the global one below keeps the update timer from
  // moving the slider under the user's hand.
  spaceHeld_ = true;
  fsUserBarPositionControl = true;
}

void Tplay_bar::SongPositionKeyUp() {
  spaceHeld_ = false;
  fsUserBarPositionControl = false;
  // To the start of the bar the position bar shows: landing on its second
  // beat would leave the first beat's notes unplayed.
  player_.MidiPlayer1.SetBarPos(SongPosition->value(), 0, 0);
  Need<TLiveDisplayControl>().DisplayCurrentPosition();
}

void Tplay_bar::SongPositionReleaseLost() {
  // Focus and hide events also come with no key held; clearing the flag in the test lets the first
  // one after a press count and makes the rest do nothing.
  if (!std::exchange(spaceHeld_, false)) return;
  // No jump: where the user let go is not known. The update timer moves the
  // bar with the song again.
  fsUserBarPositionControl = false;
}

// ---------------------------------------------------------------- Song menu

void Tplay_bar::Start1Click() {
  player_.MidiPlayer1.Rewind();
  ShowPlayerPosition();
}

void Tplay_bar::End1Click() {
  player_.MidiPlayer1.SetEndPosition();
  ShowPlayerPosition();
}

void Tplay_bar::ShowPlayerPosition() {
  Need<TLiveDisplayControl>().DisplayCurrentPosition();
  SongPosition->setValue(static_cast<int>(player_.MidiPlayer1.Snapshot().bar));
}

bool Tplay_bar::RefusedAtSongEnd(const char* button) {
  // Standing exactly at the end counts as the end. The caller has to release its own button when
  // this returns true.
  if (player_.MidiPlayer1.Position() < player_.MidiPlayer1.EndPosition()) return false;
  // Turned into a string for the comparison, since == on two character pointers would compare
  // addresses and not the words.
  platform::MessageBox(std::string("The song stands at its end: nothing is left to play") +
                       (std::string(button) == "Rec" ? ", and nothing would be recorded" : "") +
                       ". Go to an earlier place (rewind, or Song > Go To) and press " + button + " again.");
  return true;
}

void Tplay_bar::Position1Click() {
  TGotoPositionDlg dialog(this);
  // The fields open at the player's present place, so pressing OK unchanged goes back to it.
  const midi::TPlayerPosition p = player_.MidiPlayer1.Snapshot();
  dialog.edBar->setValue(static_cast<int>(p.bar + 1));
  dialog.edBeat->setValue(static_cast<int>(p.beat + 1));
  dialog.edTick->setValue(static_cast<int>(p.tick));
  PlaceClearOfDisplays(dialog);
  // Cancel and Esc leave the player where it is by now, which during playback is further on than
  // the fields show.
  if (ExecModal(dialog) != QDialog::Accepted) return;
  // Back to counting from 0: an entry of 12-3-0 becomes SetBarPos(11, 2, 0).
  player_.MidiPlayer1.SetBarPos(dialog.edBar->value() - 1, dialog.edBeat->value() - 1,
                                dialog.edTick->value());
  ShowPlayerPosition();
}

void Tplay_bar::PlaybackTempo1Click() {
  // The command works as a toggle: with the window on screen it closes it and makes no new one.
  if (fmPlaybackTempo && fmPlaybackTempo->isVisible()) {
    fmPlaybackTempo->close();  // frees itself
    fmPlaybackTempo = nullptr;
    return;
  }
  fmPlaybackTempo = new TfmPlaybackTempo(*BPM, this);
  fmPlaybackTempo->TrackBar1->setValue(player_.MidiPlayer1.TempoPercent());
  // Called directly as well, because setValue gives no signal when the slider already has that
  // value, and the percentage would then stay blank.
  fmPlaybackTempo->TrackBar1Change();
  // Over the middle of the main window, clear of its menus.
  fmPlaybackTempo->adjustSize();
  // A bar without a parent centres the window over itself.
  const QWidget* over = parentWidget() ? parentWidget()->window() : this;
  QRect place(QPoint(), fmPlaybackTempo->size());
  place.moveCenter(over->frameGeometry().center());
  fmPlaybackTempo->move(place.topLeft());
  fmPlaybackTempo->show();
}

}  // namespace shell
