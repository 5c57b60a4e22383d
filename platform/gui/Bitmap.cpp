/*
 * Holds a 32-bit image together with drawing attributes and lends it to a canvas made on first
 * use. The canvas keeps the address of the image member, so size changes and assignments replace
 * the image in place and the canvas goes on drawing on the new pixels. Both of those reset the
 * clip, which was set for the old contents. The Canvas methods at the end turn a bitmap into the
 * plain image, rectangle and key that blit takes.
 */
#include "platform/gui/Bitmap.h"

#include "platform/gui/Canvas.h"

namespace platform {

namespace {
QImage BlackImage(int w, int h) {
  if (w <= 0 || h <= 0) return QImage();
  // QImage leaves new pixels uninitialised, hence the fill.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(0, 0, 0));
  return img;
}
}  // namespace

Bitmap::Bitmap() = default;

Bitmap::Bitmap(int width, int height) : image_(BlackImage(width, height)) {}

// The conversion matters because pixel and setPixel read scan lines as 32-bit values.
Bitmap::Bitmap(const QImage& image) : image_(image.convertToFormat(QImage::Format_RGB32)) {}

// Written out because the unique_ptr to the canvas cannot be copied; the copy starts without one.
Bitmap::Bitmap(const Bitmap& o)
    : image_(o.image_),
      transparent_(o.transparent_),
      transparentColor_(o.transparentColor_),
      pixelFormat_(o.pixelFormat_) {}

Bitmap& Bitmap::operator=(const Bitmap& o) {
  if (this == &o) return *this;
  image_ = o.image_;
  transparent_ = o.transparent_;
  transparentColor_ = o.transparentColor_;
  pixelFormat_ = o.pixelFormat_;
  if (canvas_) canvas_->resetClip();
  return *this;
}

// Defined here because destroying the unique_ptr needs the complete Canvas type, which the header
// only declares.
Bitmap::~Bitmap() = default;

void Bitmap::setSize(int width, int height) {
  image_ = BlackImage(width, height);
  if (canvas_) canvas_->resetClip();
}

Colour Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return 0xFFFFFFFF;
  const QRgb p = reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x];
  return MakeColour(qRed(p), qGreen(p), qBlue(p));
}

void Bitmap::setPixel(int x, int y, Colour c) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  const Colour rgb = ResolveRgb(c);
  reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = qRgb(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

Bitmap Bitmap::mirrored(bool horizontal, bool vertical) const {
  // Starting from a copy keeps the transparency settings and the format tag.
  Bitmap out(*this);
  if (!empty()) out.image_ = image_.mirrored(horizontal, vertical);
  return out;
}

Canvas& Bitmap::canvas() {
  if (!canvas_) canvas_ = std::make_unique<Canvas>(image_);
  return *canvas_;
}

bool Bitmap::savePng(const std::filesystem::path& file) const {
  return !empty() && image_.save(QString::fromStdString(file.string()), "PNG");
}

// ---- a canvas drawing a bitmap: kept with the bitmap, so that the canvas
// knows a bitmap only by name

void Canvas::draw(int x, int y, const Bitmap& bmp) {
  const Rect dest = Rect::fromSize(x, y, bmp.width(), bmp.height());
  record("draw", {}, dest);
  blit(dest, bmp.image(), bmp.rect(), bmp.transparent(), bmp.transparentColor());
}

void Canvas::stretchDraw(const Rect& dest, const Bitmap& bmp) {
  record("stretchDraw", {}, dest);
  blit(dest, bmp.image(), bmp.rect(), bmp.transparent(), bmp.transparentColor());
}

void Canvas::copyRect(const Rect& dest, const Bitmap& src, const Rect& srcRect) {
  // The recorded rectangle is the destination, so the source goes in as two corner points.
  record("copyRect", {srcRect.topLeft(), srcRect.bottomRight()}, dest);
  blit(dest, src.image(), srcRect, false, 0);
}

void Canvas::drawTransparent(const Rect& dest, const Bitmap& src, const Rect& srcRect, Colour key) {
  record("drawTransparent", {srcRect.topLeft(), srcRect.bottomRight()}, dest);
  blit(dest, src.image(), srcRect, true, key);
}

}  // namespace platform
