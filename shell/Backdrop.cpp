/*
 * Paints a fixed-size picture in three layers and gives it to the kit's form fill as the main
 * window's background. PlaceBackdrop sets style, tiling, options and bitmap between BeginLoading
 * and EndLoading, so they are in place before the fill attaches itself.
 */
#include "shell/Backdrop.h"

#include <QImage>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "kit/KitGraph.h"
#include "kit/KitGraphicControls.h"

namespace shell {

namespace {
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 400;
}  // namespace

platform::Bitmap BackdropPicture() {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
  QPainter p(&image);
  // The lacquer: dark red, deepening toward the bottom right.
  QLinearGradient lacquer(0, 0, kPictureWidth, kPictureHeight);
  lacquer.setColorAt(0, QColor(92, 18, 22));
  lacquer.setColorAt(0.55, QColor(58, 10, 16));
  lacquer.setColorAt(1, QColor(22, 6, 10));
  p.fillRect(image.rect(), lacquer);
  // The gloss: a soft light patch in the upper left.
  QRadialGradient gloss(QPointF(kPictureWidth * 0.28, kPictureHeight * 0.22), kPictureWidth * 0.45);
  gloss.setColorAt(0, QColor(255, 225, 210, 70));
  gloss.setColorAt(1, QColor(255, 225, 210, 0));
  // Past the radius of 640 * 0.45 = 288 pixels the gradient keeps its last stop, whose alpha is 0,
  // so the lacquer there stays unchanged.
  p.fillRect(image.rect(), gloss);
  // Five faint staff lines sweeping across, in gold.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(214, 170, 90, 46), 1.2));
  for (int line = 0; line < 5; ++line) {
    // y runs 232, 243, 254, 265, 276; the first curve therefore starts at height 272 and ends at
    // 202.
    const double y = kPictureHeight * 0.58 + line * 11.0;
    QPainterPath staff(QPointF(0, y + 40));
    staff.cubicTo(QPointF(kPictureWidth * 0.35, y - 50), QPointF(kPictureWidth * 0.65, y + 60),
                  QPointF(kPictureWidth, y - 30));
    p.drawPath(staff);
  }
  // Ends painting before the image is handed on; p would otherwise stay active on it until the
  // return.
  p.end();
  return platform::Bitmap(image);
}

kit::TKitFormFill* PlaceBackdrop(QMainWindow& main) {
  auto* fill = new kit::TKitFormFill(&main);
  fill->setObjectName("KitFormFill1");
  fill->BeginLoading();
  kit::TKitFillObject& object = fill->FillObject();
  object.SetFillStyle(kit::TKitFillStyle::sfBitmap);
  object.SetTileMode(kit::TKitTileMode::tmStretch);
  object.SetOptions({kit::TKitFillOption::foGrUseBitmap});
  object.SetBitmap(BackdropPicture());
  fill->EndLoading();  // hooks the client area
  return fill;
}

}  // namespace shell
