/*
 * Implements the change-notifying font, pen and brush values and turns fonts, brushes and colours
 * into their Qt counterparts. Setters return early when the value is already held, so OnChange
 * fires for real changes only; assignment and Brush::setPattern make no such comparison. The new
 * state is stored before changed() runs, so a handler reads the updated object. Colours are kept
 * unresolved and pass through ToQColor when a Qt object is needed.
 */
#include "platform/gui/Graphics.h"

#include <utility>

namespace platform {

// Resolving comes first because RedOf would read a system colour's index as red: BtnFace becomes
// F0F0F0h here instead of 0Fh.
QColor ToQColor(Colour c) {
  const Colour rgb = ResolveRgb(c);
  return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

// The result is a plain RGB value: alpha is dropped, and a system colour that went through
// ToQColor does not come back as one.
Colour FromQColor(const QColor& c) {
  return MakeColour(c.red(), c.green(), c.blue());
}

// ---- Font

Font::Font(std::string name, int size, Colour color) : name_(std::move(name)), size_(size), color_(color) {}

Font::Font(const Font& o)
    : name_(o.name_),
      size_(o.size_),
      color_(o.color_),
      bold_(o.bold_),
      italic_(o.italic_),
      underline_(o.underline_),
      strikeOut_(o.strikeOut_) {}

// Fires once after all fields are copied, even if they were equal; self-assignment fires nothing.
Font& Font::operator=(const Font& o) {
  if (this == &o) return *this;
  name_ = o.name_;
  size_ = o.size_;
  color_ = o.color_;
  bold_ = o.bold_;
  italic_ = o.italic_;
  underline_ = o.underline_;
  strikeOut_ = o.strikeOut_;
  changed();
  return *this;
}

bool Font::sameAs(const Font& o) const {
  return name_ == o.name_ && size_ == o.size_ && color_ == o.color_ && bold_ == o.bold_ &&
         italic_ == o.italic_ && underline_ == o.underline_ && strikeOut_ == o.strikeOut_;
}

int Font::pixelSize() const {
  // 8 points give 10.67, so 11 pixels; 9 points give 12. The lower limit of 1 covers zero and
  // negative sizes, since setSize takes any number.
  const int px = RoundHalfEven(size_ * 96.0 / 72.0);
  return px < 1 ? 1 : px;
}

void Font::changed() {
  Fire(OnChange, *this);
}

void Font::setName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  changed();
}
void Font::setSize(int points) {
  if (points == size_) return;
  size_ = points;
  changed();
}
void Font::setColor(Colour c) {
  if (c == color_) return;
  color_ = c;
  changed();
}
void Font::setBold(bool on) {
  if (on == bold_) return;
  bold_ = on;
  changed();
}
void Font::setItalic(bool on) {
  if (on == italic_) return;
  italic_ = on;
  changed();
}
void Font::setUnderline(bool on) {
  if (on == underline_) return;
  underline_ = on;
  changed();
}
void Font::setStrikeOut(bool on) {
  if (on == strikeOut_) return;
  strikeOut_ = on;
  changed();
}

QFont Font::toQFont() const {
  QFont f(QString::fromStdString(name_));
  // A pixel size rather than a point size keeps the text independent of the screen's resolution.
  // The colour is not part of a QFont and has to be applied separately.
  f.setPixelSize(pixelSize());
  f.setBold(bold_);
  f.setItalic(italic_);
  f.setUnderline(underline_);
  f.setStrikeOut(strikeOut_);
  f.setStyleStrategy(QFont::NoAntialias);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// ---- Pen

Pen::Pen(const Pen& o) : color_(o.color_), width_(o.width_), style_(o.style_) {}

Pen& Pen::operator=(const Pen& o) {
  if (this == &o) return *this;
  color_ = o.color_;
  width_ = o.width_;
  style_ = o.style_;
  changed();
  return *this;
}

void Pen::setColor(Colour c) {
  if (c == color_) return;
  color_ = c;
  changed();
}
void Pen::setWidth(int w) {
  // Clamping before the comparison means that -3 on a pen of width 0 is no change and fires
  // nothing.
  if (w < 0) w = 0;
  if (w == width_) return;
  width_ = w;
  changed();
}
void Pen::setStyle(PenStyle s) {
  if (s == style_) return;
  style_ = s;
  changed();
}

// ---- Brush

Brush::Brush(const Brush& o) : color_(o.color_), style_(o.style_), pattern_(o.pattern_) {}

Brush& Brush::operator=(const Brush& o) {
  if (this == &o) return *this;
  color_ = o.color_;
  style_ = o.style_;
  pattern_ = o.pattern_;
  changed();
  return *this;
}

void Brush::setColor(Colour c) {
  if (c == color_) return;
  color_ = c;
  changed();
}
void Brush::setStyle(BrushStyle s) {
  if (s == style_) return;
  style_ = s;
  changed();
}
void Brush::setPattern(const QImage& image) {
  // Images are not compared, so setting the same pattern again still fires.
  pattern_ = image;
  changed();
}

QBrush Brush::toQBrush() const {
  // The pattern wins over colour and style, even over BrushStyle::Clear.
  if (!pattern_.isNull()) return QBrush(pattern_);
  const QColor c = ToQColor(color_);
  switch (style_) {
    case BrushStyle::Solid:
      return QBrush(c);
    case BrushStyle::Clear:
      return QBrush(Qt::NoBrush);
    case BrushStyle::Horizontal:
      return QBrush(c, Qt::HorPattern);
    case BrushStyle::Vertical:
      return QBrush(c, Qt::VerPattern);
    case BrushStyle::FDiagonal:
      return QBrush(c, Qt::FDiagPattern);
    case BrushStyle::BDiagonal:
      return QBrush(c, Qt::BDiagPattern);
    case BrushStyle::Cross:
      return QBrush(c, Qt::CrossPattern);
    case BrushStyle::DiagCross:
      return QBrush(c, Qt::DiagCrossPattern);
  }
  return QBrush(c);
}

}  // namespace platform
