#pragma once
// An off-screen bitmap (32-bit RGB) with its own canvas. New pixels are
// black. Copies are independent (copy on write); a copy gets its own canvas.

#include <QImage>
#include <filesystem>
#include <memory>

#include "platform/gui/Types.h"

namespace platform {

class Canvas;

// The pixel format a bitmap stands for. The pixels are always held as 32-bit
// RGB; the tag records what the bitmap was made as (a monochrome mask, a
// 24-bit work bitmap) for the routines that insist on one.
enum class PixelFormat { Device, Bit1, Bit4, Bit8, Bit15, Bit16, Bit24, Bit32 };

class Bitmap {
 public:
  Bitmap();
  Bitmap(int width, int height);
  explicit Bitmap(const QImage& image);
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);
  ~Bitmap();

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  Rect rect() const { return Rect(0, 0, width(), height()); }
  bool empty() const { return image_.isNull() || width() == 0 || height() == 0; }

  // A new size; every pixel becomes black and the canvas's clip is reset.
  // Negative sizes count as 0.
  void setSize(int width, int height);

  // The pixel's colour; 0xFFFFFFFF for a point outside the bitmap.
  Colour pixel(int x, int y) const;
  void setPixel(int x, int y, Colour c);

  // Transparency used when the bitmap is drawn with Canvas::draw.
  bool transparent() const { return transparent_; }
  Colour transparentColor() const { return transparentColor_; }
  void setTransparent(bool on) { transparent_ = on; }
  void setTransparentColor(Colour c) { transparentColor_ = c; }

  PixelFormat pixelFormat() const { return pixelFormat_; }
  void setPixelFormat(PixelFormat f) { pixelFormat_ = f; }

  // The bitmap turned over horizontally and/or vertically.
  Bitmap mirrored(bool horizontal, bool vertical) const;

  Canvas& canvas();
  const QImage& image() const { return image_; }
  QImage& image() { return image_; }

  bool savePng(const std::filesystem::path& file) const;

 private:
  QImage image_;
  std::unique_ptr<Canvas> canvas_;
  bool transparent_ = false;
  Colour transparentColor_ = colors::Black;
  PixelFormat pixelFormat_ = PixelFormat::Device;
};

}  // namespace platform
