#pragma once
// The oriental scale editor "Arabic Scale": detunes single notes of the octave
// (the set-up model's Alterazioni, Memorie_Alterazioni and ArabScalePart). A
// note change sends nothing: the scale goes to the instrument only on "Send
// Ar.Scale" or "Reset". A plain widget in the main window's MDI area; at most
// one exists (FormArabicScale) and ArKeyboardOn is set while it does.
// User-interface thread only.

#include <QDialog>
#include <QWidget>
#include <array>
#include <string>

#include "editors/Services.h"
#include "editors/live/Registry.h"
#include "engine/GlobalVar.h"
#include "platform/gui/Control.h"

class QButtonGroup;

namespace kit {
class TKitForm;
}  // namespace kit

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace controls {
class TIcLED;
}

namespace editors {

inline constexpr const char* kScaleHelpPage = "help/arabic_scale_editor.html";

// One key of the editor's octave: a filled rectangle that reports its presses
// and releases (OnMouseDown, OnMouseUp) and shows its colour.
class TScaleKey : public platform::Control {
 public:
  TScaleKey(bool black, QWidget* parent);
  bool Black() const { return black_; }
  // White or black.
  platform::Colour OwnColour() const;

 protected:
  void paint(platform::Canvas& canvas) override;

 private:
  bool black_;
};

class TFormArabicScale;

// The tuning dialog "FormAlterazioni" for note KeyAct (1..12): the note's
// value shown as value - 64 (-64..+63).
class TFormAlterazioni : public QDialog {
 public:
  explicit TFormAlterazioni(TFormArabicScale& editor);

  int KeyAct() const { return KeyAct_; }
  // Notes 1..12; other values are ignored.
  void SetKeyAct(int note);

  QLineEdit& Edit1() const { return *Edit1_; }
  QToolButton& SpinUp() const { return *SpinUp_; }
  QToolButton& SpinDown() const { return *SpinDown_; }

  // The handlers.
  void FormShow();
  void SpinButton1UpClick();
  void SpinButton1DownClick();
  void Edit1KeyDown();
  // `key` is the character typed: '\r' for Enter.
  void Edit1KeyPress(char16_t key);
  void Edit1KeyUp();
  void Button1Click();  // "Close"
  void Button2Click();  // "Reset"
  void Button3Click();  // "Help"

  // The last key typed in the value field was not allowed: its key-up puts
  // TextOld back.
  bool ClearText = false;
  QString TextOld;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  engine::Byte& Value() const;
  void ShowValue();

  TFormArabicScale& editor_;
  int KeyAct_ = 1;
  QLineEdit* Edit1_ = nullptr;
  QToolButton* SpinUp_ = nullptr;
  QToolButton* SpinDown_ = nullptr;
};

// The oriental scale editor "Arabic Scale": detunes single notes of the octave.
// A one-octave keyboard of twelve keys with a lamp and a value label per key,
// nine memories, the part the scale is sent for, and buttons to store, send
// and reset. Its per-note tuning dialog "FormAlterazioni" is made with it.
//
// It edits the set-up model's Alterazioni, Memorie_Alterazioni and
// ArabScalePart. Unlike the other editors a note change sends nothing: the
// scale goes to the instrument, as one parameter message, only when the user
// presses "Send Ar.Scale" or "Reset".
class TFormArabicScale : public QWidget, private Uses<IDesktop> {
 public:
  static constexpr int kWidth = 552;
  static constexpr int kHeight = 211;
  static constexpr int kNotes = 12;
  static constexpr int kMemories = 9;

  explicit TFormArabicScale(QWidget* parent = nullptr);
  ~TFormArabicScale() override;
  TFormArabicScale(const TFormArabicScale&) = delete;
  TFormArabicScale& operator=(const TFormArabicScale&) = delete;

  // LEDs and labels from the model (the live display's refresh).
  void Aggiorna_parametri_visualizzazione_arabic();
  // LED n lit as note n is altered.
  void Setta_alterazioni();
  // Label n shows the alteration of an altered note n as value - 64, and is
  // hidden for a note that is not altered.
  void VisualizzaValoreAlterazioni();

  // Components, n = 1..12 (notes) or 1..9 (memories).
  TScaleKey& Key(int n) const { return *keys_.at(static_cast<std::size_t>(n - 1)); }
  controls::TIcLED& IcLED(int n) const { return *leds_.at(static_cast<std::size_t>(n - 1)); }
  QLabel& Label(int n) const { return *labels_.at(static_cast<std::size_t>(n - 1)); }
  QToolButton& Mem(int n) const { return *mems_.at(static_cast<std::size_t>(n - 1)); }
  QComboBox& ArabPart() const { return *ArabPart_; }
  QPushButton& BitBtn1() const { return *BitBtn1_; }  // "Store Arb Sett."
  QPushButton& Button1() const { return *Button1_; }  // "Close"
  QPushButton& Button2() const { return *Button2_; }  // "Help"
  QPushButton& Button3() const { return *Button3_; }  // "Reset"
  QPushButton& Button4() const { return *Button4_; }  // "Send Ar.Scale"
  TFormAlterazioni& FormAlterazioni() const { return *FormAlterazioni_; }
  // The form extension that keeps the window at its size.
  kit::TKitForm& KitForm1() const { return *KitForm1_; }

  // A memory button's caption is black (the memory is in use) rather than grey.
  bool MemCaptionBlack(int n) const;

  // The handlers.
  void KeyMouseDown(int n, platform::MouseButton button);
  void KeyMouseUp(int n);
  void MemClick(int n);
  void BitBtn1Click();
  void Button4Click();
  void Button3Click();
  void ArabPartChange();
  void FormShow();
  void Button1Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetMemCaption(int n, bool black);

  std::array<TScaleKey*, kNotes> keys_{};
  std::array<controls::TIcLED*, kNotes> leds_{};
  std::array<QLabel*, kNotes> labels_{};
  std::array<QToolButton*, kMemories> mems_{};
  QButtonGroup* memGroup_ = nullptr;
  QComboBox* ArabPart_ = nullptr;
  QPushButton* BitBtn1_ = nullptr;
  QPushButton* Button1_ = nullptr;
  QPushButton* Button2_ = nullptr;
  QPushButton* Button3_ = nullptr;
  QPushButton* Button4_ = nullptr;
  TFormAlterazioni* FormAlterazioni_ = nullptr;
  kit::TKitForm* KitForm1_ = nullptr;
};

// The editor while it exists, else null.
TFormArabicScale* FormArabicScale();

// The live display's refresh: LEDs and labels from the model; nothing while
// the editor does not exist.
void Aggiorna_parametri_visualizzazione_arabic();

}  // namespace editors
