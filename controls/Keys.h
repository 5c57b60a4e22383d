#pragma once
// An on-screen piano keyboard, drawn horizontally (low notes at the left,
// keys hanging down) or vertically (low notes at the bottom, keys pointing
// right). The user plays it with the mouse; the program can mark keys
// without firing events. Pressed keys are shown inverted; the velocity comes
// from where on the key the mouse hits.

#include <QPointer>
#include <bitset>

#include "platform/gui/Control.h"
#include "platform/gui/Event.h"
#include "platform/gui/Graphics.h"

namespace controls {

enum TKeyboardOrientation { kbHorizontal, kbVertical };

class TKeys : public platform::Control {
  Q_OBJECT

 public:
  explicit TKeys(QWidget* parent = nullptr);

  TKeyboardOrientation Orientation() const { return Orientation_; }
  void SetOrientation(TKeyboardOrientation o);
  int NoteWidth() const { return NoteWidth_; }
  // Widths below 1 are refused.
  void SetNoteWidth(int w);
  int BaseOctave() const { return BaseOctave_; }
  void SetBaseOctave(int o);

  // Key colours and outlines; assigning another object copies it and
  // repaints.
  platform::Brush BlackBrush{platform::colors::Black};
  platform::Brush WhiteBrush{platform::colors::White};
  platform::Pen Pen{platform::colors::Black};

  bool VelocityMode = true;

  platform::Event<TKeys&, int, int> OnNoteOn;   // note, velocity
  platform::Event<TKeys&, int, int> OnNoteOff;  // note, 0

  // Marks the key (when not yet marked); fires OnNoteOn when `fire`, also
  // when the key was already down. Notes outside 0..127 are ignored.
  void PressNote(int note, int velocity, bool fire);
  // Unmarks the key (when marked); fires OnNoteOff when `fire`, also when
  // the key was not down. Notes outside 0..127 are ignored.
  void ReleaseNote(int note, bool fire);
  // ReleaseNote for every marked note, in ascending order.
  void AllNotesOff(bool fire);

  bool IsNoteDown(int note) const {
    return note >= 0 && note < 128 && noteMap[static_cast<std::size_t>(note)];
  }
  int currentNote() const { return currentNote_; }

  struct NoteHit {
    int note = -1;
    int velocity = 0;
  };
  // The note under a point and its velocity (note -1 off the keys).
  NoteHit NoteAt(int x, int y) const;

  struct DecodedNote {
    int octave = 0;
    int white = 0;  // the white key's place in the octave (C 0 .. B 6)
    bool black = false;
  };
  static DecodedNote DecodeNote(int note);

  struct KeyboardSize {
    int length = 0;   // along the keyboard
    int breadth = 0;  // across
    int blackLength = 0;
    int blackWidth = 0;
  };
  KeyboardSize GetSize() const;

  // The pixel shift of the black key after each white key of the octave.
  static constexpr int blackOffsets[7] = {-1, 1, 0, -1, 0, 1, 0};

 protected:
  void paint(platform::Canvas& canvas) override;
  void MouseDown(platform::MouseButton button, platform::ShiftState shift, int x, int y) override;
  void MouseMove(platform::ShiftState shift, int x, int y) override;
  void MouseUp(platform::MouseButton button, platform::ShiftState shift, int x, int y) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A key the mouse holds is released however the press ends: at the button's
  // release, or when the release can no longer come here (the window is
  // blocked by a modal window or deactivated, the keyboard is hidden), or at
  // the next press when a release went astray. A loss noticed while the
  // press's own note-on runs takes effect once that note-on has returned.
  void LetGoOfMouseNote();
  void LoseMouse();
  void WatchWindow();

  // Inverts the key's area inside its outlines.
  void InvertNote(platform::Canvas& canvas, int note);
  void InvertOnScreen(int note);
  // A span along the keyboard and across it as a rectangle of the control.
  platform::Rect ToControl(int along0, int along1, int across0, int across1) const;

  TKeyboardOrientation Orientation_ = kbHorizontal;
  int NoteWidth_ = 10;
  int BaseOctave_ = 3;
  std::bitset<128> noteMap;
  int currentNote_ = -1;
  bool mouseHolds_ = false;       // the mouse holds currentNote_ down
  bool inPressNoteOn_ = false;    // the note-on of a press is running
  bool lostDuringPress_ = false;  // the mouse was lost meanwhile
  QPointer<QWidget> watchedWindow_;
};

}  // namespace controls
