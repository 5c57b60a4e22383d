#pragma once
// The canvas every control draws on: a pen, a brush and a font over a 32-bit
// image, with the classic desktop meanings: rectangles exclude their right and
// bottom edges, a line leaves out its last point, fills use the brush and
// outlines the pen, textOut places the text cell's top-left corner. No
// antialiasing, so colours stay exact; every call honours the clip region. An
// optional CallRecorder logs the calls, for tests.

#include <QImage>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Graphics.h"
#include "platform/gui/Region.h"
#include "platform/gui/Types.h"

class QPainter;

namespace platform {

class Bitmap;

// One recorded drawing call.
struct CanvasCall {
  std::string op;             // the Canvas method's name, e.g. "textOut", "lineTo"
  std::vector<Point> points;  // lines: from and to; polylines and polygons: vertices; textOut: (x, y)
  Rect rect;                  // rectangle-shaped calls: their rectangle (the destination for bitmaps)
  std::string text;           // textOut: the text
  Colour penColor = 0;
  int penWidth = 0;
  Colour brushColor = 0;
  bool brushClear = false;
  Colour fontColor = 0;
  std::string fontName;
  int fontSize = 0;
  bool fontBold = false;
  int charExtra = 0;  // textOut: the extra space after each character
};

class CallRecorder {
 public:
  std::vector<CanvasCall> calls;
  // The recorded calls of one kind, in order.
  std::vector<CanvasCall> of(std::string_view op) const;
  void clear() { calls.clear(); }
};

class Canvas {
 public:
  // Draws on `target`, which must outlive the canvas.
  explicit Canvas(QImage& target);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas();

  Pen& pen() { return pen_; }
  Brush& brush() { return brush_; }
  Font& font() { return font_; }
  const Pen& pen() const { return pen_; }
  const Brush& brush() const { return brush_; }
  const Font& font() const { return font_; }

  int width() const { return target_->width(); }
  int height() const { return target_->height(); }

  // Lines and shapes.
  Point penPos() const { return penPos_; }
  void moveTo(int x, int y);
  void lineTo(int x, int y);
  void polyline(const std::vector<Point>& points);
  void polygon(const std::vector<Point>& points);
  void rectangle(const Rect& r);
  void roundRect(const Rect& r, int cornerWidth, int cornerHeight);
  void ellipse(const Rect& r);
  // The outline of the ellipse in `bounds`, counter-clockwise from the ray
  // towards `start` to the ray towards `end` (the whole ellipse when equal).
  void arc(const Rect& bounds, Point start, Point end);
  // The slice of the ellipse in `bounds` between the same two rays: the arc
  // closed by two lines to the centre, outlined with the pen and filled with
  // the brush.
  void pie(const Rect& bounds, Point start, Point end);

  // Brush fills.
  void fillRect(const Rect& r);
  void frameRect(const Rect& r);
  // A frame of `width` one-pixel rings: top and left in `topLeft`, bottom
  // and right in `bottomRight` (the top-right and bottom-left corner pixels
  // are bottom-right's); `r` shrinks by 1 per ring.
  void frame3D(Rect& r, Colour topLeft, Colour bottomRight, int width);
  void invertRect(const Rect& r);
  // A dotted frame drawn by inverting every other pixel (drawing it twice
  // removes it).
  void drawFocusRect(const Rect& r);

  Colour pixel(int x, int y) const;
  void setPixel(int x, int y, Colour c);

  // Text in the canvas font.
  void textOut(int x, int y, std::string_view text);
  Size textExtent(std::string_view text) const;
  int textWidth(std::string_view text) const { return textExtent(text).width; }
  int textHeight(std::string_view text) const { return textExtent(text).height; }
  // Extra pixels after every character of textOut and textExtent (0: none).
  int textCharacterExtra() const { return charExtra_; }
  void setTextCharacterExtra(int pixels) { charExtra_ = pixels; }

  // Bitmaps. draw and stretchDraw honour the bitmap's transparency; copyRect
  // copies every pixel. Sizes that differ are stretched (nearest pixel).
  void draw(int x, int y, const Bitmap& bmp);
  void stretchDraw(const Rect& dest, const Bitmap& bmp);
  void copyRect(const Rect& dest, const Bitmap& src, const Rect& srcRect);
  // Copies srcRect onto dest leaving out the pixels of colour `key`.
  void drawTransparent(const Rect& dest, const Bitmap& src, const Rect& srcRect, Colour key);

  // Clipping. clipRect() is the bounding box of the clip region, or the whole
  // image when there is none.
  void setClipRect(const Rect& r);
  void setClipRegion(const Region& region);
  void resetClip();
  bool hasClip() const { return hasClip_; }
  const Region& clipRegion() const { return clip_; }
  Rect clipRect() const;

  void setRecorder(CallRecorder* recorder) { recorder_ = recorder; }
  CallRecorder* recorder() const { return recorder_; }

 private:
  friend class Bitmap;

  void record(const char* op, std::vector<Point> points = {}, Rect rect = {}, std::string_view text = {});
  void beginPainter(QPainter& p) const;
  void applyPen(QPainter& p) const;
  bool penVisible() const;
  bool brushVisible() const;
  bool thinPen() const;
  // The rectangles of the target the clip lets through.
  std::vector<Rect> clipRects() const;
  bool inClip(int x, int y) const;
  void plot(int x, int y, std::uint32_t argb);
  void thinLine(Point a, Point b, std::uint32_t argb);
  void fillSolid(const Rect& r, std::uint32_t argb);
  // A one-pixel frame just inside r.
  void outlineSolid(const Rect& r, std::uint32_t argb);
  // Fills with the brush (solid, hatched or patterned); a clear brush fills nothing.
  void fillWithBrush(const Rect& r);
  void blit(const Rect& dest, const QImage& src, const Rect& srcRect, bool keyed, Colour key);

  QImage* target_;
  Pen pen_;
  Brush brush_;
  Font font_;
  Point penPos_;
  Region clip_;
  bool hasClip_ = false;
  int charExtra_ = 0;
  CallRecorder* recorder_ = nullptr;
};

}  // namespace platform
