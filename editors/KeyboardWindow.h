#pragma once
// The keyboard window ("Keyboard"): an on-screen piano keyboard that plays
// notes on the part SelectPart through the main output port. A plain widget
// in the main window's MDI area; at most one exists (KeyboardForm()) and
// KeyboardOn is set while it does. Closing it frees it. User-interface thread
// only.

#include <QPointer>
#include <QWidget>

#include "editors/Services.h"
#include "editors/live/Registry.h"

namespace controls {
class TKeys;
}

namespace editors {

// The keyboard window ("Keyboard"): an on-screen piano keyboard that plays
// notes on the part SelectPart through the main output port. On a drum part
// a pressed key also becomes the drum note that the part editor's drum panel
// edits (its list item and its dials follow it).
//
// A key released sends a note-on with velocity 0. The live display shows the
// song's notes on the keyboard without firing its note events, so nothing
// goes back to the instrument; the part editor's tab change clears the marks
// without sending note-offs.
class TKeyboardForm : public QWidget, private Uses<IDesktop> {
 public:
  static constexpr int kKeysWidth = 680;
  static constexpr int kKeysHeight = 64;
  static constexpr int kKeysLeft = -30;  // the keyboard starts left of the panel's edge
  static constexpr int kBaseOctave = 1;
  static constexpr int kLeft = 0;
  static constexpr int kTop = 470;
  static constexpr int kTopSmallScreen = 410;  // on a screen under 1024 pixels wide

  explicit TKeyboardForm(QWidget* parent = nullptr);
  ~TKeyboardForm() override;
  TKeyboardForm(const TKeyboardForm&) = delete;
  TKeyboardForm& operator=(const TKeyboardForm&) = delete;

  controls::TKeys& Keys1() const { return *keys_; }
  QWidget& Panel1() const { return *panel1_; }

  // The keyboard's note events.
  void Keys1NoteOn(int note, int velocity);
  void Keys1NoteOff(int note);

  // Where the window stands in the MDI area (top 410 on a small screen).
  static QPoint Placement();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The size from the keyboard's: its width less the part left of the panel.
  void FormResize();

  QWidget* panel1_ = nullptr;
  controls::TKeys* keys_ = nullptr;
  bool ResizeFromCreate = false;
  QPointer<QWidget> placedIn_;  // the MDI sub-window, once placed
};

// The keyboard window while it exists, else null.
TKeyboardForm* KeyboardForm();

// For the live display (each does nothing while KeyboardOn is off): marks or
// unmarks a key without firing the keyboard's note events.
void KeyboardPressNote(int note);
void KeyboardReleaseNote(int note);
// For the part editor: unmarks every key without sending note-offs.
void KeyboardAllNotesOff();
// Closes the keyboard window when it exists.
void CloseKeyboard();

}  // namespace editors
