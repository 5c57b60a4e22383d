/*
 * Edits a twelve-note tuning scale on a one-octave keyboard and sends it as a MIDI system message.
 * The working scale, engine::Alterazioni, holds an altered flag and a value per note; the window
 * and its modal tuning dialog write it directly, and the LEDs and labels are then set from it. A
 * left press on a key flips the flag, another button opens the dialog for the value. The memory
 * buttons copy whole scales into the working one, and the store button copies it back. Edits alone
 * send nothing: only the Send and Reset buttons of the editor do.
 */
#include "editors/ScaleEditor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <optional>

#include "controls/IcBinary.h"
#include "editors/Services.h"
#include "editors/SingleWindow.h"
#include "editors/WindowParts.h"
#include "editors/live/LiveSender.h"
#include "engine/ParamMap.h"
#include "kit/KitFormExt.h"
#include "platform/MessageBox.h"
#include "platform/gui/Graphics.h"

namespace editors {

namespace {

using engine::Byte;

// The one holder of the editor, made on first use; the editor's constructor claims it and the
// destructor releases it.
SingleWindow<TFormArabicScale>& Instance() {
  static SingleWindow<TFormArabicScale> instance(&engine::ArKeyboardOn);
  return instance;
}

void OpenHelpPage() {
  Need<IDesktop>().OpenHelp(kScaleHelpPage);
}

// The octave's keys from C: black or white.
constexpr std::array<bool, TFormArabicScale::kNotes> kBlackKey{false, true,  false, true,  false, false,
                                                               true,  false, true,  false, true,  false};
constexpr int kKeysX = 8, kKeysY = 8;
constexpr int kWhiteW = 40, kWhiteH = 130, kBlackW = 24, kBlackH = 79;
constexpr int kLedY = 142, kLabelY = 160, kColumnW = 20;

// Left edge of key n (1..12) and the centre of its column.
int KeyLeft(int n) {
  int whites = 0;  // white keys before note n
  for (int i = 1; i < n; ++i)
    if (!kBlackKey[static_cast<std::size_t>(i - 1)]) ++whites;
  const int x = kKeysX + whites * kWhiteW;
  // A black key is centred on the boundary between two whites: for n = 2 one white key precedes
  // it, so x = 8 + 40 = 48 and the left edge is 36.
  return kBlackKey[static_cast<std::size_t>(n - 1)] ? x - kBlackW / 2 : x;
}
// Neighbouring centres are at least 20 pixels apart (28, 48, 68 for the first three), which is the
// column width, so the LEDs below do not overlap.
int KeyCentre(int n) {
  return KeyLeft(n) + (kBlackKey[static_cast<std::size_t>(n - 1)] ? kBlackW : kWhiteW) / 2;
}

// The whole text as a decimal integer with an optional sign.
std::optional<int> ParseInteger(const QString& text) {
  const std::string s = text.toStdString();
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Empty text and a lone sign end here. More than nine digits are refused too, so that v cannot
  // overflow an int in the loop.
  if (i == s.size() || s.size() - i > 9) return std::nullopt;
  int v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return negative ? -v : v;
}

// The tuning dialog's value field: its keys go to the dialog's handlers.
class TTuningEdit : public QLineEdit {
 public:
  TTuningEdit(TFormAlterazioni& form, QWidget* parent) : QLineEdit(parent), form_(form) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Must come before QLineEdit handles the key, so that the text recorded is the one without it.
    form_.Edit1KeyDown();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // Enter stops here: passed on, it would reach the dialog, which can press one of its buttons
      // on Enter.
      event->accept();
      form_.Edit1KeyPress(u'\r');
      return;
    }
    const QString text = event->text();
    // The check only marks a bad character; the base class below still inserts it, and the key's
    // release takes it out again. Keys without text, such as the arrows, skip the check.
    if (!text.isEmpty()) form_.Edit1KeyPress(text.at(0).unicode());
    QLineEdit::keyPressEvent(event);
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    form_.Edit1KeyUp();
    QLineEdit::keyReleaseEvent(event);
  }

 private:
  TFormAlterazioni& form_;
};

}  // namespace

TFormArabicScale* FormArabicScale() {
  return Instance().Get();
}

void Aggiorna_parametri_visualizzazione_arabic() {
  if (TFormArabicScale* w = Instance().Existing()) w->Aggiorna_parametri_visualizzazione_arabic();
}

// ---------------------------------------------------------------- a key

TScaleKey::TScaleKey(bool black, QWidget* parent)
    : platform::Control(parent, platform::ControlKind::Graphic), black_(black) {
  setColor(OwnColour());
}

platform::Colour TScaleKey::OwnColour() const {
  return black_ ? platform::colors::Black : platform::colors::White;
}

// Fills with the current colour rather than OwnColour, so that a pressed key shows the yellow set
// by KeyMouseDown.
void TScaleKey::paint(platform::Canvas& canvas) {
  canvas.brush().setColor(color());
  canvas.brush().setStyle(platform::BrushStyle::Solid);
  canvas.pen().setColor(platform::colors::Black);
  canvas.pen().setStyle(platform::PenStyle::Solid);
  canvas.pen().setWidth(1);
  canvas.rectangle(clientRect());
}

// ---------------------------------------------------------------- the tuning dialog

TFormAlterazioni::TFormAlterazioni(TFormArabicScale& editor) : QDialog(&editor), editor_(editor) {
  setObjectName("FormAlterazioni");
  setWindowTitle("FormAlterazioni");
  setFixedSize(197, 139);

  auto* group = new QGroupBox("Note Tuning", this);
  group->setGeometry(8, 4, 181, 94);
  auto* range = new QLabel("Range -64..+63", group);
  range->setGeometry(12, 20, 160, 16);

  Edit1_ = new TTuningEdit(*this, group);
  Edit1_->setObjectName("Edit1");
  Edit1_->setMaxLength(4);
  Edit1_->setGeometry(12, 48, 64, 22);
  SpinUp_ = new QToolButton(group);
  SpinUp_->setObjectName("SpinButton1Up");
  SpinUp_->setArrowType(Qt::UpArrow);
  SpinUp_->setGeometry(78, 48, 18, 11);
  SpinDown_ = new QToolButton(group);
  SpinDown_->setObjectName("SpinButton1Down");
  SpinDown_->setArrowType(Qt::DownArrow);
  SpinDown_->setGeometry(78, 59, 18, 11);
  connect(SpinUp_, &QToolButton::clicked, this, [this] { SpinButton1UpClick(); });
  connect(SpinDown_, &QToolButton::clicked, this, [this] { SpinButton1DownClick(); });

  auto* close = MakePushButton(this, "Button1", "Close", 8, 106, 57, 25);
  auto* reset = MakePushButton(this, "Button2", "Reset", 70, 106, 57, 25);
  auto* help = MakePushButton(this, "Button3", "Help", 132, 106, 57, 25);
  connect(close, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(reset, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(help, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TFormAlterazioni::SetKeyAct(int note) {
  // A note out of range is ignored and the previous key stays selected, which keeps the index in
  // Value within the scale.
  if (note >= 1 && note <= TFormArabicScale::kNotes) KeyAct_ = note;
}

// A reference into the working scale: what the dialog writes through it changes the model at once,
// and leaving with Esc does not bring the old value back.
Byte& TFormAlterazioni::Value() const {
  return engine::Alterazioni.ValoreAlterazione[static_cast<std::size_t>(KeyAct_ - 1)];
}

void TFormAlterazioni::ShowValue() {
  // The model holds a byte with kUntuned as its neutral value; the field shows the difference, so
  // a stored 14 reads -50.
  Edit1_->setText(QString::number(static_cast<int>(Value()) - engine::kUntuned));
}

void TFormAlterazioni::showEvent(QShowEvent* event) {
  // Centred on the desktop.
  if (const QScreen* s = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
  }
  QDialog::showEvent(event);
  FormShow();
}

void TFormAlterazioni::FormShow() {
  ShowValue();
}

void TFormAlterazioni::SpinButton1UpClick() {
  // The byte limits 0 and 127 are the shown -64 and +63. The step starts from the stored value, so
  // text typed without Enter is overwritten.
  if (Value() < 127) ++Value();
  ShowValue();
}

void TFormAlterazioni::SpinButton1DownClick() {
  if (Value() > 0) --Value();
  ShowValue();
}

void TFormAlterazioni::Edit1KeyDown() {
  ClearText = false;
  // The text to go back to if the key now being handled proves unwanted.
  TextOld = Edit1_->text();
}

void TFormAlterazioni::Edit1KeyPress(char16_t key) {
  if (key == u'\r') {
    const QString text = Edit1_->text();
    const std::optional<int> v = ParseInteger(text);
    if (!v) {
      // Not a number: reported, nothing changes and the dialog stays.
      platform::MessageBox("'" + text.toStdString() + "' is not a valid integer value", {},
                           platform::MB_OK | platform::MB_ICONERROR);
      return;
    }
    // A number outside the range leaves the stored value as it was, and the dialog still closes.
    // For -50 the byte stored is 14.
    if (*v >= -64 && *v <= 63) Value() = static_cast<Byte>(*v + engine::kUntuned);
    editor_.VisualizzaValoreAlterazioni();
    done(QDialog::Accepted);
    return;
  }
  const bool allowed = key == u'+' || key == u'-' || (key >= u'0' && key <= u'9');
  // Editing keys (Backspace and the like) are not typed characters: they
  // keep working.
  const bool typed = key >= 0x20 && key != 0x7F;
  // With x typed after 12, the field shows 12x until the release, when Edit1KeyUp sets 12 again.
  if (!allowed && typed) ClearText = true;
}

void TFormAlterazioni::Edit1KeyUp() {
  if (!ClearText) return;
  ClearText = false;
  Edit1_->setText(TextOld);
}

// Closes without reading the field: typed text counts only after Enter, while spin-button and
// Reset changes are already in the model.
void TFormAlterazioni::Button1Click() {
  editor_.VisualizzaValoreAlterazioni();
  done(QDialog::Accepted);
}

void TFormAlterazioni::Button2Click() {
  Value() = 14;  // shown as -50
  ShowValue();
}

void TFormAlterazioni::Button3Click() {
  OpenHelpPage();
}

// ---------------------------------------------------------------- the editor

TFormArabicScale::TFormArabicScale(QWidget* parent) : QWidget(parent) {
  setObjectName("FormArabicScale");
  setWindowTitle("Arabic Scale");
  setFixedSize(kWidth, kHeight);

  // White keys first, so that the black ones lie on top.
  for (bool black : {false, true}) {
    for (int n = 1; n <= kNotes; ++n) {
      if (kBlackKey[static_cast<std::size_t>(n - 1)] != black) continue;
      auto* key = new TScaleKey(black, this);
      key->setName("Key" + std::to_string(n));
      key->setBounds(KeyLeft(n), kKeysY, black ? kBlackW : kWhiteW, black ? kBlackH : kWhiteH);
      key->OnMouseDown = [this, n](platform::Control&, platform::MouseButton b, platform::ShiftState, int,
                                   int) { KeyMouseDown(n, b); };
      key->OnMouseUp = [this, n](platform::Control&, platform::MouseButton, platform::ShiftState, int, int) {
        KeyMouseUp(n);
      };
      keys_[static_cast<std::size_t>(n - 1)] = key;
    }
  }

  for (int n = 1; n <= kNotes; ++n) {
    const int x = KeyCentre(n) - kColumnW / 2;
    auto* led = new controls::TIcLED(this);
    led->setName("IcLED" + std::to_string(n));
    // No caption: a column is too narrow for one beside the LED, and the key
    // above names the note.
    led->setText("");
    led->LED.setShape(controls::sRectangle);
    led->LED.setWidth(12);
    led->LED.setHeight(8);
    led->SetLED_Position(controls::lpRight);
    led->setBounds(x, kLedY, kColumnW, 14);
    leds_[static_cast<std::size_t>(n - 1)] = led;

    auto* label = new QLabel(this);
    label->setObjectName(QString("Label%1").arg(n));
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(7);
    label->setFont(f);
    label->setGeometry(x - 2, kLabelY, kColumnW + 4, 14);
    label->hide();
    labels_[static_cast<std::size_t>(n - 1)] = label;
  }

  constexpr int kRightX = 300;
  memGroup_ = new QButtonGroup(this);
  memGroup_->setExclusive(true);
  for (int n = 1; n <= kMemories; ++n) {
    auto* mem = new QToolButton(this);
    mem->setObjectName(QString("mem%1").arg(n));
    mem->setText(QString::number(n));
    mem->setCheckable(true);
    mem->setGeometry(kRightX + (n - 1) * 26, 8, 24, 24);
    memGroup_->addButton(mem, n);
    connect(mem, &QToolButton::clicked, this, [this, n] { MemClick(n); });
    mems_[static_cast<std::size_t>(n - 1)] = mem;
    // Grey stands for an empty memory; FormShow turns the captions of filled ones black.
    SetMemCaption(n, false);
  }
  // setChecked does not emit clicked, so memory 1 is selected without being loaded over the
  // working scale.
  mems_[0]->setChecked(true);

  BitBtn1_ = MakePushButton(this, "BitBtn1", "Store Arb Sett.", kRightX, 42, 116, 26);
  ArabPart_ = new QComboBox(this);
  ArabPart_->setObjectName("ArabPart");
  ArabPart_->addItem("All Parts");
  // The item index is the part number, which the handlers use directly; part 10 keeps its place as
  // "---" so that the later indexes still match.
  for (int p = 1; p <= engine::kParts; ++p) ArabPart_->addItem(p == 10 ? QString("---") : QString::number(p));
  ArabPart_->setGeometry(kRightX + 124, 42, 110, 26);
  Button4_ = MakePushButton(this, "Button4", "Send Ar.Scale", kRightX, 78, 116, 26);
  Button3_ = MakePushButton(this, "Button3", "Reset", kRightX + 124, 78, 110, 26);
  Button1_ = MakePushButton(this, "Button1", "Close", kRightX, 172, 116, 26);
  Button2_ = MakePushButton(this, "Button2", "Help", kRightX + 124, 172, 110, 26);

  connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(Button4_, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button3_, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2_, &QPushButton::clicked, this, [this] { Button2Click(); });
  // Connected after the list is filled: the first addItem makes item 0 current, and the handler
  // would then write 0 into ArabScalePart.
  connect(ArabPart_, &QComboBox::currentIndexChanged, this, [this](int) { ArabPartChange(); });

  // One dialog serves all the keys; as a child of the editor it is destroyed with it.
  FormAlterazioni_ = new TFormAlterazioni(*this);
  // The window keeps its size; maximised, it stands at (187, 143).
  KitForm1_ = kit::KitPlaceFormExtension(*this, "FormArabicScale",
                                         {kWidth, kHeight, kWidth, kHeight, kWidth, kHeight, 187, 143});

  Instance().Claim(*this);
}

TFormArabicScale::~TFormArabicScale() {
  Instance().Release(*this);
}

void TFormArabicScale::Aggiorna_parametri_visualizzazione_arabic() {
  Setta_alterazioni();
  VisualizzaValoreAlterazioni();
}

void TFormArabicScale::Setta_alterazioni() {
  for (int n = 1; n <= kNotes; ++n)
    IcLED(n).SetChecked(engine::Alterazioni.NotaAlterata[static_cast<std::size_t>(n - 1)]);
}

void TFormArabicScale::VisualizzaValoreAlterazioni() {
  for (int n = 1; n <= kNotes; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    QLabel& label = Label(n);
    if (engine::Alterazioni.NotaAlterata[i]) {
      label.setText(
          QString::number(static_cast<int>(engine::Alterazioni.ValoreAlterazione[i]) - engine::kUntuned));
      label.show();
    } else {
      // The value stays in the model while its label is hidden.
      label.hide();
    }
  }
}

bool TFormArabicScale::MemCaptionBlack(int n) const {
  return Mem(n).palette().color(QPalette::ButtonText) == platform::ToQColor(platform::colors::Black);
}

void TFormArabicScale::SetMemCaption(int n, bool black) {
  QToolButton& mem = Mem(n);
  QPalette p = mem.palette();
  p.setColor(QPalette::ButtonText,
             platform::ToQColor(black ? platform::colors::Black : platform::colors::BtnShadow));
  mem.setPalette(p);
}

void TFormArabicScale::KeyMouseDown(int n, platform::MouseButton button) {
  if (button == platform::MouseButton::Left) {
    Key(n).setColor(platform::colors::Yellow);
    bool& altered = engine::Alterazioni.NotaAlterata[static_cast<std::size_t>(n - 1)];
    altered = !altered;
    IcLED(n).SetChecked(altered);
    VisualizzaValoreAlterazioni();
    return;
  }
  // The key must be set first, because the dialog loads its field from it when shown. An unaltered
  // note can be tuned too; its label appears once a left press alters it.
  FormAlterazioni_->SetKeyAct(n);
  Need<IDesktop>().ExecModal(*FormAlterazioni_);
  // The spin buttons change the model at once: the labels follow however the
  // dialog was left (its close box and Esc included).
  VisualizzaValoreAlterazioni();
}

void TFormArabicScale::KeyMouseUp(int n) {
  Key(n).setColor(Key(n).OwnColour());
}

void TFormArabicScale::MemClick(int n) {
  // Replaces flags and values together, so changes not stored in a memory are lost. Memories are
  // indexed from 1, like their buttons.
  engine::Alterazioni = engine::Memorie_Alterazioni[n];
  Setta_alterazioni();
  VisualizzaValoreAlterazioni();
}

void TFormArabicScale::BitBtn1Click() {
  // Stores into the checked memory: the one last clicked, or memory 1 at the start.
  for (int n = 1; n <= kMemories; ++n) {
    if (!Mem(n).isChecked()) continue;
    engine::Memorie_Alterazioni[n] = engine::Alterazioni;
    SetMemCaption(n, true);
    return;
  }
}

void TFormArabicScale::Button4Click() {
  const int item = std::max(ArabPart_->currentIndex(), 0);  // no item: all parts
  // "---" has no part byte: nothing is sent.
  if (const auto message =
          engine::BuildScale(static_cast<Byte>(item), engine::ScaleValues(engine::Alterazioni)))
    OUT_DATA_MIDI_SYS(*message);
}

void TFormArabicScale::Button3Click() {
  // A later left press therefore brings a note back with its old tuning.
  engine::Alterazioni.NotaAlterata.fill(false);  // the values stay
  Setta_alterazioni();
  VisualizzaValoreAlterazioni();
  std::array<Byte, kNotes> neutral{};
  neutral.fill(engine::kUntuned);
  // The neutral scale goes to part 0, all parts, whatever the list shows.
  if (const auto message = engine::BuildScale(0, neutral)) OUT_DATA_MIDI_SYS(*message);
}

void TFormArabicScale::ArabPartChange() {
  // With nothing selected currentIndex is -1; max makes that 0, all parts, where the cast alone
  // would give 255.
  engine::ArabScalePart = static_cast<Byte>(std::max(ArabPart_->currentIndex(), 0));
}

void TFormArabicScale::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TFormArabicScale::FormShow() {
  if (width() != kWidth) setFixedWidth(kWidth);
  for (int n = 1; n <= kMemories; ++n) {
    const auto& altered = engine::Memorie_Alterazioni[n].NotaAlterata;
    // A memory counts as filled when at least one of its notes is altered. Captions are only
    // turned black here, not back to grey.
    if (std::find(altered.begin(), altered.end(), true) != altered.end()) SetMemCaption(n, true);
  }
  // The list shows the part the model's scale is for, so that what Send
  // sends agrees with what a saved song carries.
  {
    // Without the blocker, setCurrentIndex could run ArabPartChange and write the shown item back
    // into the model. The braces end the blocking, so later choices by the user reach the handler.
    const QSignalBlocker quiet(ArabPart_);
    const int item = engine::ArabScalePart < ArabPart_->count() ? engine::ArabScalePart : 0;
    ArabPart_->setCurrentIndex(item);
  }
  VisualizzaValoreAlterazioni();
  Setta_alterazioni();
}

void TFormArabicScale::Button1Click() {
  engine::ArKeyboardOn = false;
  // In the MDI area the parent is the sub-window, which has to be closed in the editor's place;
  // standing alone, the editor marks itself for deletion before it closes. Either way the object
  // must not be used afterwards.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    frame->close();  // the main window's frame frees itself and the editor
  } else {
    setAttribute(Qt::WA_DeleteOnClose);
    close();
  }
}

void TFormArabicScale::Button2Click() {
  OpenHelpPage();
}

}  // namespace editors
