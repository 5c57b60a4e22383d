#pragma once
// Font, pen and brush of the drawing layer. Each is a value with an OnChange
// notification: assigning another object's values keeps this object's own
// OnChange and fires it; a copy starts without a handler.

#include <QBrush>
#include <QFont>
#include <QImage>
#include <string>

#include "platform/gui/Event.h"
#include "platform/gui/Types.h"

namespace platform {

// A font sized in points at a fixed 96 dots per inch: its pixel height is
// Round(size * 96 / 72), whatever the screen.
class Font {
 public:
  Font() = default;
  Font(std::string name, int size, Colour color = colors::WindowText);
  Font(const Font& other);
  Font& operator=(const Font& other);

  const std::string& name() const { return name_; }
  int size() const { return size_; }
  Colour color() const { return color_; }
  bool bold() const { return bold_; }
  bool italic() const { return italic_; }
  bool underline() const { return underline_; }
  bool strikeOut() const { return strikeOut_; }
  // Character height in pixels.
  int pixelSize() const;

  void setName(const std::string& name);
  void setSize(int points);
  void setColor(Colour c);
  void setBold(bool on);
  void setItalic(bool on);
  void setUnderline(bool on);
  void setStrikeOut(bool on);

  QFont toQFont() const;
  bool sameAs(const Font& o) const;

  Event<Font&> OnChange;

 private:
  void changed();

  std::string name_ = "MS Sans Serif";
  int size_ = 8;
  Colour color_ = colors::WindowText;
  bool bold_ = false;
  bool italic_ = false;
  bool underline_ = false;
  bool strikeOut_ = false;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };

class Pen {
 public:
  Pen() = default;
  explicit Pen(Colour c, int width = 1) : color_(c), width_(width) {}
  Pen(const Pen& other);
  Pen& operator=(const Pen& other);

  Colour color() const { return color_; }
  // Width 0 draws like 1.
  int width() const { return width_; }
  PenStyle style() const { return style_; }
  void setColor(Colour c);
  void setWidth(int w);
  void setStyle(PenStyle s);

  Event<Pen&> OnChange;

 private:
  void changed() { Fire(OnChange, *this); }

  Colour color_ = colors::Black;
  int width_ = 1;
  PenStyle style_ = PenStyle::Solid;
};

enum class BrushStyle { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };

class Brush {
 public:
  Brush() = default;
  explicit Brush(Colour c) : color_(c) {}
  Brush(const Brush& other);
  Brush& operator=(const Brush& other);

  Colour color() const { return color_; }
  BrushStyle style() const { return style_; }
  void setColor(Colour c);
  void setStyle(BrushStyle s);
  // A pattern image tiled instead of the colour (empty: none).
  const QImage& pattern() const { return pattern_; }
  void setPattern(const QImage& image);

  // The brush for QPainter (Qt::NoBrush for a clear brush).
  QBrush toQBrush() const;

  Event<Brush&> OnChange;

 private:
  void changed() { Fire(OnChange, *this); }

  Colour color_ = colors::White;
  BrushStyle style_ = BrushStyle::Solid;
  QImage pattern_;
};

// The Qt colour of a colour value (system colours resolved, see ResolveRgb).
QColor ToQColor(Colour c);
Colour FromQColor(const QColor& c);

}  // namespace platform
