#include "editors/DrumRemix.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "controls/IcBinary.h"
#include "controls/IcColBitBtn.h"
#include "editors/SingleWindow.h"
#include "editors/WindowParts.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "kit/KitButtonPanel.h"
#include "kit/KitFormExt.h"
#include "kit/KitTechnicalLine.h"

namespace editors {

namespace {

namespace colors = platform::colors;
using controls::TIcColBitBtn;
using controls::TIcLED;
using engine::Byte;

SingleWindow<TDrumRemixForm>& Instance() {
  static SingleWindow<TDrumRemixForm> instance(&engine::RemixOn);
  return instance;
}

// The size limits the form extension gives the window (outer sizes).
constexpr int kTrackWidth = 457;
constexpr int kTrackMinHeight = 264;
constexpr int kTrackMaxHeight = 279;
constexpr int kMaximizedX = 189;
constexpr int kMaximizedY = 179;

// Layout. The frame's height limits are outer sizes: at the smallest of them
// the frame of the MDI area shows about the top 236 pixels of the form, so
// every control sits there and the rest of the form's height stays empty.
constexpr int kMargin = 8;
// The family selector: one column of ten 60 x 20 buttons on the left; the
// style list and the three rows of switches to its right.
constexpr int kFamX = kMargin, kFamY = 8, kFamW = 60, kFamH = 200;
constexpr int kRightX = kFamX + kFamW + 8;
constexpr int kListX = kRightX, kListY = 18;
constexpr int kListW = TDrumRemixForm::kWidth - kMargin - kListX;
constexpr int kListH = 116;
constexpr int kRowTitleY = 140, kRowCaptionY = 154, kLedY = 170, kSwitchY = 184, kSwitchH = 20;
constexpr int kColumnW = 26, kColumnStep = 30;
constexpr int kArrX = kRightX, kFillX = kArrX + 124, kMuteX = kFillX + 124;
constexpr int kMuteStep = 42, kMuteW = 38;
// The rules: height 9, the line through its middle (y + 4) level with the
// middle of the caption beside it. Seven in a row after "Rom Styles", one
// after each row title.
constexpr int kRuleH = 9;
constexpr int kTitleW = 64, kRuleW = 44;
constexpr int kBottomY = 212, kBottomH = 22;

// The arranger variation sent with a style: the last of A..D that is on (A
// when none is).
Byte ArrangerVariation() {
  Byte variation = 0;
  for (int x = 1; x <= TDrumRemixForm::kArrangers; ++x)
    if (engine::Arranger[x]) variation = static_cast<Byte>(x - 1);
  return variation;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int w,
                  Qt::Alignment align = Qt::AlignLeft) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, w, 14);
  label->setAlignment(align | Qt::AlignVCenter);
  QFont f = label->font();
  f.setPointSize(7);
  label->setFont(f);
  return label;
}

// A short rule beside a caption whose text row starts at `captionY`.
kit::TKitTechnicalLine* MakeRule(QWidget* parent, int n, int x, int captionY, int w) {
  auto* line = new kit::TKitTechnicalLine(parent);
  line->setObjectName(QString("KitTechnicalLine%1").arg(n));
  line->SetBounds(x, captionY + 7 - kRuleH / 2, w, kRuleH);
  line->Bevel().SetMode(kit::TKitBevelMode::bmCustom);
  line->SetLineEndingsign(kit::TKitLineEndings::leClosedArrowRight);
  line->SetSignPlaces(kit::TKitSignPlaces::spNoWhere);
  line->SetLineStartSign(kit::TKitLineEndings::leNothing);
  return line;
}

// A separator across the form.
void MakeLine(QWidget* parent, int x, int y, int w) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(x, y, w, 2);
}

TIcColBitBtn* MakeBitButton(QWidget* parent, const std::string& name, const std::string& text,
                            controls::TMode mode, int x, int w) {
  auto* b = new TIcColBitBtn(parent);
  b->setName(name);
  b->setBounds(x, kSwitchY, w, kSwitchH);
  b->SetMode(mode);
  b->SetTextOn(text);
  b->SetTextOff(text);
  b->SetColorOn(colors::Lime);
  b->SetTextColOn(colors::Black);
  b->ButtonBevel.setWidth(2);
  b->GradBtnFace.setVisible(false);  // a plain face, so that the pressed colour shows
  b->textFont().setSize(7);
  return b;
}

TIcLED* MakeLed(QWidget* parent, const std::string& name, int x, int w) {
  auto* led = new TIcLED(parent);
  led->setName(name);
  led->LED.setShape(controls::sRectangle);
  led->LED.setWidth(14);
  led->LED.setHeight(7);
  led->SetLED_Position(controls::lpRight);
  led->setBounds(x + (w - 20) / 2, kLedY, 20, 12);
  return led;
}

constexpr const char* kArrLetters[TDrumRemixForm::kArrangers] = {"A", "B", "C", "D"};
constexpr const char* kMuteNames[TDrumRemixForm::kMutes] = {"All", "Song", "Style"};

}  // namespace

kit::TKitSpeedButton& TDrumRemixForm::FamilyButton(int index) const {
  return FamSel_->Buttons().Items(index).Button();
}

TDrumRemixForm* DrumRemixForm() {
  return Instance().Get();
}

TDrumRemixForm::TDrumRemixForm(QWidget* parent) : QWidget(parent) {
  setObjectName("DrumRemixForm");
  setWindowTitle("Drum Remix");
  setFixedSize(kWidth, kHeight);

  // The families and the family's styles.
  FamSel_ = new kit::TKitButtonPanel(this);
  FamSel_->setObjectName("FamSel");
  FamSel_->setBounds(kFamX, kFamY, kFamW, kFamH);
  FamSel_->Bevel().SetMode(kit::TKitBevelMode::bmCustom);
  FamSel_->SetButtonWidth(kFamW);
  FamSel_->SetButtonStyle(kit::TKitUserButtonStyle::ubsIntegrated);
  for (int i = 0; i < kFamilies; ++i) {
    // The caption doubles "&" so that it shows as itself.
    QString caption = kRemixFamilies[static_cast<std::size_t>(i)].caption;
    kit::TKitSpecialButton& item = FamSel_->Buttons().Add();
    item.SetCaption(caption.replace('&', "&&").toStdString());
    item.SetGroupIndex(1);
    item.SetParentFont(false);
    item.SetFont(platform::Font("MS Sans Serif", 7));
    item.Button().setObjectName(QString("KitButtonPanel1Buttons%1").arg(i));
    // Only a button that goes down clicks: clicking the family shown does
    // nothing.
    item.OnClick = [this](kit::TKitSpecialButton&, int index) { FamilyClick(index); };
  }

  std::size_t rule = 0;
  const auto addRule = [this, &rule](int x, int captionY, int w) {
    rules_.at(rule) = MakeRule(this, static_cast<int>(rule) + 1, x, captionY, w);
    ++rule;
  };
  MakeLabel(this, "Rom Styles", kListX, 2, kTitleW);
  for (int k = 0; k < 7; ++k) addRule(kListX + kTitleW + k * kRuleW, 2, kRuleW);

  StyleList_ = new QListWidget(this);
  StyleList_->setObjectName("StyleList");
  StyleList_->setGeometry(kListX, kListY, kListW, kListH);
  auto* watcher = new PressWatcher(StyleList_);
  StyleList_->viewport()->installEventFilter(watcher);
  connect(StyleList_, &QListWidget::currentRowChanged, this, [this, watcher](int row) {
    if (row < 0) return;
    watcher->rowChangedByPress = watcher->pressing;
    StyleListClick();
  });
  connect(StyleList_, &QListWidget::itemClicked, this, [this, watcher](QListWidgetItem*) {
    if (watcher->rowChangedByPress) {
      watcher->rowChangedByPress = false;
      return;
    }
    StyleListClick();
  });

  // Arranger variations, fills and drum mutes: a row each.
  MakeLabel(this, "Arranger", kArrX, kRowTitleY, 48);
  addRule(kArrX + 50, kRowTitleY, 62);
  for (int x = 1; x <= kArrangers; ++x) {
    const int left = kArrX + (x - 1) * kColumnStep;
    const std::string letter = kArrLetters[x - 1];
    MakeLabel(this, QString::fromStdString(letter), left, kRowCaptionY + 2, kColumnW, Qt::AlignHCenter);
    auto* led = MakeLed(this, "Arr" + letter + "Led", left, kColumnW);
    auto* btn = MakeBitButton(this, "Arr" + letter + "Btn", letter, controls::mSwitch, left, kColumnW);
    btn->OnClick = [this, x](platform::Control&) { ArrBtnClick(x); };
    arrLeds_[static_cast<std::size_t>(x - 1)] = led;
    arrBtns_[static_cast<std::size_t>(x - 1)] = btn;
  }

  MakeLabel(this, "Fill In", kFillX, kRowTitleY, 48);
  addRule(kFillX + 50, kRowTitleY, 62);
  for (int n = 1; n <= kFills; ++n) {
    const int left = kFillX + (n - 1) * kColumnStep;
    const std::string digit = std::to_string(n);
    MakeLabel(this, QString::fromStdString(digit), left, kRowCaptionY + 2, kColumnW, Qt::AlignHCenter);
    auto* btn = MakeBitButton(this, "Fill" + digit + "Btn", digit, controls::mButton, left, kColumnW);
    btn->OnClick = [this, n](platform::Control&) { FillBtnClick(n); };
    fillBtns_[static_cast<std::size_t>(n - 1)] = btn;
  }

  MakeLabel(this, "Mute Drums", kMuteX, kRowTitleY, 58);
  addRule(kMuteX + 60, kRowTitleY, 62);
  for (int m = 1; m <= kMutes; ++m) {
    const int left = kMuteX + (m - 1) * kMuteStep;
    const std::string name = kMuteNames[m - 1];
    MakeLabel(this, QString::fromStdString(name), left, kRowCaptionY + 2, kMuteW, Qt::AlignHCenter);
    auto* led = MakeLed(this, name + "Led", left, kMuteW);
    auto* btn = MakeBitButton(this, name + "Btn", name, controls::mSwitch, left, kMuteW);
    btn->OnClick = [this, m](platform::Control&) { MuteBtnClick(m); };
    muteLeds_[static_cast<std::size_t>(m - 1)] = led;
    muteBtns_[static_cast<std::size_t>(m - 1)] = btn;
  }

  MakeLine(this, kRightX, kBottomY - 5, kWidth - kMargin - kRightX);
  ActiveBtn_ = MakeBitButton(this, "ActiveBtn", "Disactive", controls::mSwitch, kMargin, 96);
  ActiveBtn_->setBounds(kMargin, kBottomY, 96, kBottomH);
  ActiveBtn_->SetTextOn("Active");
  ActiveBtn_->SetColorOn(colors::Red);
  ActiveBtn_->SetTextColOn(colors::White);
  ActiveBtn_->textFont().setSize(8);
  ActiveBtn_->OnClick = [this](platform::Control&) { ActiveBtnClick(); };

  Button1_ = MakePushButton(this, "Button1", "Close", kWidth - kMargin - 2 * 76 - 6, kBottomY, 76, kBottomH);
  Button3_ = MakePushButton(this, "Button3", "Help", kWidth - kMargin - 76, kBottomY, 76, kBottomH);
  connect(Button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
  // "Help" has no page of its own: it does nothing.

  // The window's size limits, maximised size and place.
  KitForm_ = new kit::TKitForm(this);
  KitForm_->BeginLoading();
  KitForm_->SetIniKey("DrumRemixForm");
  KitForm_->SetTrackMinWidth(kTrackWidth);
  KitForm_->SetTrackMinHeight(kTrackMinHeight);
  KitForm_->SetTrackMaxWidth(kTrackWidth);
  KitForm_->SetTrackMaxHeight(kTrackMaxHeight);
  KitForm_->SetMaximizedWidth(kTrackWidth);
  KitForm_->SetMaximizedHeight(kTrackMinHeight);
  KitForm_->SetMaximizedPosX(kMaximizedX);
  KitForm_->SetMaximizedPosY(kMaximizedY);
  KitForm_->EndLoading();

  Instance().Claim(*this);
}

TDrumRemixForm::~TDrumRemixForm() {
  Instance().Release(*this);
}

// ---- Showing the model

void TDrumRemixForm::Setta_Arranger_Corrente() {
  for (int x = 1; x <= kArrangers; ++x) {
    ArrBtn(x).SetChecked(engine::Arranger[x]);
    ArrLed(x).SetChecked(engine::Arranger[x]);
  }
}

void TDrumRemixForm::Setta_MuteDrum_Corrente() {
  for (int m = 1; m <= kMutes; ++m) {
    MuteBtn(m).SetChecked(engine::MuteDrum[m]);
    MuteLed(m).SetChecked(engine::MuteDrum[m]);
  }
}

// ---- The style list

void TDrumRemixForm::cambia_famiglia(int index) {
  if (index < 0 || index >= kFamilies) return;
  Carica_lista_stili(kRemixFamilies[static_cast<std::size_t>(index)].section);
}

void TDrumRemixForm::Carica_lista_stili(const std::string& name) {
  {
    const QSignalBlocker quiet(StyleList_);
    StyleList_->clear();
  }
  styles_.clear();  // in step with the list while the file is read
  // The reader keeps at most as many entries as the model has room for; a
  // missing file has been reported and gives none.
  styles_ = editors::Carica_lista_stili(name);
  if (styles_.size() > engine::Style_nella_Famiglia.size())
    styles_.resize(engine::Style_nella_Famiglia.size());
  const QSignalBlocker quiet(StyleList_);
  for (const TVoice& style : styles_) StyleList_->addItem(QString::fromStdString(style.Nome));
}

// ---- Handlers

void TDrumRemixForm::ArrBtnClick(int x) {
  if (x < 1 || x > kArrangers || engine::Arranger[x]) return;
  for (int i = 1; i <= kArrangers; ++i) engine::Arranger[i] = i == x;
  Setta_Arranger_Corrente();
  if (ActiveBtn_->Checked()) OUT_DATA_MIDI_SYS(engine::BuildRemixArranger(x - 1));
}

void TDrumRemixForm::FillBtnClick(int n) {
  if (n < 1 || n > kFills) return;
  if (ActiveBtn_->Checked()) OUT_DATA_MIDI_SYS(engine::BuildRemixFill(n));
}

void TDrumRemixForm::MuteBtnClick(int m) {
  if (m < 1 || m > kMutes || engine::MuteDrum[m]) return;
  for (int i = 1; i <= kMutes; ++i) engine::MuteDrum[i] = i == m;
  Setta_MuteDrum_Corrente();
  if (ActiveBtn_->Checked()) OUT_DATA_MIDI_SYS(engine::BuildRemixMute(m));
}

void TDrumRemixForm::StyleListClick() {
  const int row = StyleList_->currentRow();
  if (row < 0 || static_cast<std::size_t>(row) >= styles_.size()) return;
  // The model takes the family of the chosen style, so that StyleIndex names
  // the style chosen.
  auto& model = engine::Style_nella_Famiglia;
  std::fill(model.begin(), model.end(), engine::TStyle{});
  for (std::size_t i = 0; i < styles_.size(); ++i)
    model[i] = {styles_[i].Nome, styles_[i].PC, styles_[i].Bank};
  engine::StyleIndex = row;
  if (ActiveBtn_->Checked()) SendSelectedStyle();
}

void TDrumRemixForm::ActiveBtnClick() {
  engine::RemixActive = ActiveBtn_->Checked();
  if (engine::RemixActive) SendSelectedStyle();
}

void TDrumRemixForm::SendSelectedStyle() {
  const int row = StyleList_->currentRow();
  if (row < 0 || static_cast<std::size_t>(row) >= styles_.size()) return;
  const TVoice& style = styles_[static_cast<std::size_t>(row)];
  OUT_DATA_MIDI_SYS(engine::BuildRemixStyle(style.Bank, style.PC, ArrangerVariation()));
}

void TDrumRemixForm::FamilyClick(int index) {
  cambia_famiglia(index);
}

// ---- Opening and closing

void TDrumRemixForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TDrumRemixForm::FormShow() {
  // Variation A unless one is chosen already; the switches and lamps show
  // the model, the remix switch included. Nothing is sent.
  const engine::ScopedFlag guard(engine::Update_event_from_midifile, true);
  bool any = false;
  for (int x = 1; x <= kArrangers; ++x) any = any || engine::Arranger[x];
  if (!any) engine::Arranger[1] = true;
  Setta_Arranger_Corrente();
  Setta_MuteDrum_Corrente();
  ActiveBtn_->SetChecked(engine::RemixActive);
}

void TDrumRemixForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TDrumRemixForm::FormResize() {
  if (height() != kHeight) setFixedHeight(kHeight);
}

void TDrumRemixForm::Button1Click() {
  engine::RemixOn = false;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    frame->close();  // the main window's frame frees itself and the panel
  } else {
    setAttribute(Qt::WA_DeleteOnClose);
    close();
  }
}

}  // namespace editors
