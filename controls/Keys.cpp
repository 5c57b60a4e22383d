/*
 * Draws a piano keyboard and turns mouse positions into note events. A bit set holds the notes
 * that are down: a press or release changes the bit first, then inverts that key's pixels, then
 * fires the event if asked. Inverting twice restores the key, so it may run only when a bit really
 * changes; a full paint reapplies it from the bit set. Painting, inversion and hit testing each
 * derive the key edges from the same sizes and offsets, so a geometry change must reach all three.
 */
#include "controls/Keys.h"

#include <QEvent>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/gui/Canvas.h"

namespace controls {

using platform::Rect;

namespace {

// White keys followed by a black key (C, D, F, G, A) and preceded by one
// (D, E, G, A, B).
bool BlackAbove(int w) {
  return w == 0 || w == 1 || w == 3 || w == 4 || w == 5;
}
bool BlackBelow(int w) {
  return w == 1 || w == 2 || w == 4 || w == 5 || w == 6;
}

bool IsNote(std::int64_t n) {
  return n >= 0 && n <= 127;
}

}  // namespace

TKeys::TKeys(QWidget* parent) : platform::Control(parent, platform::ControlKind::Graphic) {
  setSize(200, 50);
  BlackBrush.OnChange = [this](platform::Brush&) { invalidate(); };
  WhiteBrush.OnChange = [this](platform::Brush&) { invalidate(); };
  Pen.OnChange = [this](platform::Pen&) { invalidate(); };
}

void TKeys::SetOrientation(TKeyboardOrientation o) {
  if (o == Orientation_) return;
  Orientation_ = o;
  invalidate();
}

void TKeys::SetNoteWidth(int w) {
  // Zero must stay out: NoteAt and InvertNote divide by the width, and the horizontal loop in
  // paint steps by it and would not end.
  if (w < 1 || w == NoteWidth_) return;
  NoteWidth_ = w;
  invalidate();
}

void TKeys::SetBaseOctave(int o) {
  if (o == BaseOctave_) return;
  BaseOctave_ = o;
  invalidate();
}

// Counts as if a black key also followed the third white key: from 5 upward n moves up by one, so
// an even k is a white key and an odd k the black key after it. Note 61 gives octave 5, k 1, white
// 0, black; note 65 gives k 6, white 3, not black.
TKeys::DecodedNote TKeys::DecodeNote(int note) {
  DecodedNote d;
  d.octave = note / 12;
  const int n = note % 12;
  const int k = n >= 5 ? n + 1 : n;
  d.white = k / 2;
  d.black = (k % 2) != 0;
  return d;
}

TKeys::KeyboardSize TKeys::GetSize() const {
  KeyboardSize s;
  const bool horizontal = Orientation_ == kbHorizontal;
  s.length = horizontal ? width() : height();
  s.breadth = horizontal ? height() : width();
  s.blackLength = s.breadth * 3 / 5;
  s.blackWidth = NoteWidth_ * 3 / 5;
  // An odd width centres on a single pixel row or column, so both orientations place a black key
  // alike. A note width of 10 gives 6, raised to 7.
  if (s.blackWidth % 2 == 0) s.blackWidth += 1;
  return s;
}

Rect TKeys::ToControl(int along0, int along1, int across0, int across1) const {
  if (Orientation_ == kbHorizontal) return Rect(along0, across0, along1, across1);
  const int length = height();
  return Rect(across0, length - along1, across1, length - along0);
}

void TKeys::paint(platform::Canvas& canvas) {
  const KeyboardSize s = GetSize();
  const int bw = s.blackWidth;
  canvas.pen() = Pen;
  canvas.brush() = WhiteBrush;
  canvas.rectangle(clientRect());
  if (Orientation_ == kbHorizontal) {
    int w = 0;
    for (int x = NoteWidth_; x < s.length; x += NoteWidth_, w = (w + 1) % 7) {
      canvas.moveTo(x, 0);
      canvas.lineTo(x, s.breadth);
      if (BlackAbove(w)) {
        canvas.brush() = BlackBrush;
        canvas.rectangle(Rect::fromSize(x - bw / 2 + blackOffsets[w], 0, bw, s.blackLength));
      }
    }
  } else {
    int w = 0;
    for (int y = s.length - NoteWidth_ - 1; y > 0; y -= NoteWidth_, w = (w + 1) % 7) {
      canvas.moveTo(0, y);
      canvas.lineTo(s.breadth, y);
      if (BlackAbove(w)) {
        canvas.brush() = BlackBrush;
        canvas.rectangle(Rect::fromSize(0, y - bw / 2 - blackOffsets[w], s.blackLength, bw));
      }
    }
  }
  // Keys that are down stay marked across a repaint.
  for (int n = 0; n < 128; ++n)
    if (noteMap[static_cast<std::size_t>(n)]) InvertNote(canvas, n);
}

void TKeys::InvertNote(platform::Canvas& canvas, int note) {
  const DecodedNote d = DecodeNote(note);
  const std::int64_t i64 = (std::int64_t{d.octave} - BaseOctave_) * 7 + d.white;
  if (i64 < 0 || i64 > (width() + height()) / NoteWidth_ + 1) return;  // not on the keyboard
  const int i = static_cast<int>(i64);
  const KeyboardSize s = GetSize();
  const int NW = NoteWidth_;
  const int bw = s.blackWidth;
  const int bl = s.blackLength;
  const int w = d.white;
  // The black key after white key j (place wj) starts here along the keyboard.
  auto blackLeft = [&](int j, int wj) { return (j + 1) * NW - bw / 2 + blackOffsets[wj]; };
  if (d.black) {
    const int left = blackLeft(i, w);
    canvas.invertRect(ToControl(left + 1, left + bw - 1, 1, bl - 1));
    return;
  }
  const int a0 = i * NW;
  const int a1 = a0 + NW;
  // A white key is inverted in two pieces, the front and the part between the black keys, so its
  // neighbours stay untouched. With note width 10 and black width 7, key i 1 spans 11 to 20 in
  // front and 13 to 18 behind.
  canvas.invertRect(ToControl(a0 + 1, a1, bl, s.breadth - 1));
  const int lo = BlackBelow(w) ? blackLeft(i - 1, w - 1) + bw : a0 + 1;
  const int hi = BlackAbove(w) ? blackLeft(i, w) : a1;
  canvas.invertRect(ToControl(lo, hi, 1, bl));
}

// Callers change noteMap before this, because a pending paint reads the bit set and would
// otherwise show the key's old state.
void TKeys::InvertOnScreen(int note) {
  if (paintPending()) {
    update();  // the coming paint marks the keys that are down
    return;
  }
  InvertNote(canvas(), note);
  drawNow();
}

void TKeys::PressNote(int note, int velocity, bool fire) {
  if (!IsNote(note)) return;
  const auto bit = static_cast<std::size_t>(note);
  if (!noteMap[bit]) {
    noteMap[bit] = true;
    InvertOnScreen(note);
  }
  if (fire) platform::Fire(OnNoteOn, *this, note, velocity);
}

void TKeys::ReleaseNote(int note, bool fire) {
  if (!IsNote(note)) return;
  const auto bit = static_cast<std::size_t>(note);
  if (noteMap[bit]) {
    noteMap[bit] = false;
    InvertOnScreen(note);
  }
  if (fire) platform::Fire(OnNoteOff, *this, note, 0);
}

void TKeys::AllNotesOff(bool fire) {
  for (int n = 0; n < 128; ++n)
    if (noteMap[static_cast<std::size_t>(n)]) ReleaseNote(n, fire);
}

TKeys::NoteHit TKeys::NoteAt(int x, int y) const {
  const KeyboardSize s = GetSize();
  const bool horizontal = Orientation_ == kbHorizontal;
  const int a = horizontal ? x : s.length - y - 1;
  const int c = horizontal ? y : x;
  if (a < 0 || c < 0) return {};
  const int NW = NoteWidth_;
  const int bw = s.blackWidth;
  const int i = a / NW;
  const int o = a % NW;
  const int octave = i / 7;
  int w = i % 7;
  const int p = w == 0 ? 6 : w - 1;
  bool black = false;
  if (c < s.blackLength) {
    // These limits match the drawn keys. With note width 10 and black width 7, offsets 6 to 9 in
    // the first white key and 0 to 2 in the second hit the black key between them.
    if (o >= NW - bw / 2 + blackOffsets[w] && BlackAbove(w)) {
      black = true;
    } else if (o < bw - bw / 2 + blackOffsets[p] && BlackBelow(w)) {
      black = true;
      w = p;
    }
  }
  // Two semitones per white key, less one from w 3 on, where no black key lies between: w 3 gives
  // 5 and w 6 gives 11.
  const int semitone = 2 * w - (2 * w >= 6 ? 1 : 0) + (black ? 1 : 0);
  const std::int64_t note = (std::int64_t{octave} + BaseOctave_) * 12 + semitone;
  if (!IsNote(note)) return {};
  NoteHit hit;
  hit.note = static_cast<int>(note);
  const int across = black ? s.blackLength : s.breadth;
  // Velocity grows from the edge where the black keys start: 25 pixels into a breadth of 50 gives
  // 63. Testing across prevents a division by zero.
  hit.velocity = !VelocityMode ? 127 : across > 0 ? std::min(c * 127 / across, 127) : 0;
  return hit;
}

void TKeys::MouseDown(platform::MouseButton button, platform::ShiftState, int x, int y) {
  if (button != platform::MouseButton::Left) return;
  const NoteHit hit = NoteAt(x, y);
  if (hit.note < 0) return;
  // A key still held by an earlier press lost its release: it goes up first.
  LetGoOfMouseNote();
  currentNote_ = hit.note;
  mouseHolds_ = true;
  WatchWindow();
  // The note and mouseHolds_ are already set here, since a handler that opens a modal window
  // reaches LoseMouse from inside PressNote.
  inPressNoteOn_ = true;
  lostDuringPress_ = false;
  PressNote(hit.note, hit.velocity, true);
  inPressNoteOn_ = false;
  if (std::exchange(lostDuringPress_, false)) LetGoOfMouseNote();
}

void TKeys::MouseMove(platform::ShiftState shift, int x, int y) {
  if (!(shift & platform::shift::Left)) return;
  // Dragging outside leaves the last note down. NoteAt alone would accept some points past the far
  // edges.
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  const NoteHit hit = NoteAt(x, y);
  if (hit.note < 0 || hit.note == currentNote_) return;
  if (currentNote_ >= 0) ReleaseNote(currentNote_, true);
  currentNote_ = hit.note;
  mouseHolds_ = true;
  WatchWindow();
  PressNote(hit.note, hit.velocity, true);
}

void TKeys::MouseUp(platform::MouseButton, platform::ShiftState, int, int) {
  // currentNote keeps its value: a later release of another button
  // releases the same note again.
  mouseHolds_ = false;
  if (currentNote_ >= 0) ReleaseNote(currentNote_, true);
}

void TKeys::LetGoOfMouseNote() {
  // The flag is cleared before the note-off fires, so a handler that leads back here does not
  // release the note twice.
  if (!std::exchange(mouseHolds_, false)) return;
  if (currentNote_ >= 0) ReleaseNote(currentNote_, true);
}

void TKeys::LoseMouse() {
  if (!mouseHolds_) return;
  if (inPressNoteOn_)
    lostDuringPress_ = true;
  else
    LetGoOfMouseNote();
}

void TKeys::WatchWindow() {
  QWidget* w = window();
  // Checked at each new mouse note because the control may have moved to another window; the
  // filter then leaves the old one.
  if (w == watchedWindow_ || w == this) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = w;
  w->installEventFilter(this);
}

void TKeys::hideEvent(QHideEvent* event) {
  platform::Control::hideEvent(event);
  LoseMouse();
}

bool TKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ &&
      (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowDeactivate))
    LoseMouse();
  return platform::Control::eventFilter(watched, event);
}

}  // namespace controls
