// The widget kit's labels, image and group boxes, drawn for a human look (scripts/screens).

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitClass.h"
#include "kit/KitCont.h"
#include "kit/KitControls.h"
#include "kit/KitLabels.h"
#include "kit/KitText.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Cursors.h"
#include "tests/tools/screens/sheets/Sheets.h"

using namespace kit;
using platform::Bitmap;
using platform::Colour;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;

namespace {

platform::Font SansSerif11() {
  return platform::Font("MS Sans Serif", 8, colors::WindowText);
}

}  // namespace

// The captions, frames and pictures of this family as one picture for a
// human look.
TEST(KitSheets, LabelsImagesAndGroupBoxes) {
  // Declared first so that it is destroyed last, after the labels, the image and the group boxes,
  // which are all constructed with its address.
  TKitBackPanel back;
  back.setBounds(0, 0, 640, 300);
  back.setColor(colors::BtnFace);

  TKitSimpleLabel pos(&back), out(&back);
  // Only the position is chosen here; width and height are passed as 0.
  pos.SetBounds(10, 10, 0, 0);
  pos.textFont() = SansSerif11();
  pos.setText("Pos.");
  out.SetBounds(60, 10, 0, 0);
  out.textFont() = platform::Font("MS Hei", 7);
  out.setText("Out");

  TKitGlyphLabel part(&back);
  platform::Font f("Arial", 12, colors::Black);
  f.setBold(true);
  part.textFont() = f;
  part.Font3D().SetStyle(TKitThreeDStyle::tdSunkenShadow);
  part.Font3D().SetLightDepth(4);
  part.Font3D().SetShadowDepth(2);
  part.Font3D().SetTracing(5);
  part.SetBounds(110, 4, 0, 0);
  part.setText("Part 1");

  TKitNImage image(&back);
  image.Bevel().SetBevelStyleInner(TKitBevelStyle::bvLowered);
  image.Bevel().SetBorderWidth(1);
  image.Bevel().SetBorderColor(colors::GrayText);
  Bitmap pic(40, 30);
  // Red grows with x up to 39 * 6 = 234 and green with y up to 29 * 8 = 232, so neither channel
  // overflows 255. Since each axis has its own colour, a flipped or cropped picture shows.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) pic.setPixel(x, y, platform::MakeColour(x * 6, y * 8, 128));
  image.SetBitmap(pic);
  image.SetStyle(TKitBitmapStyle::sbAutosize);
  // The 10 by 10 size is smaller than the 40 by 30 picture, so the sheet shows what the autosize
  // style does.
  image.SetBounds(300, 6, 10, 10);

  // Placements and captions are paired by index, so both arrays and the loop's limit of 5 must
  // change together.
  const TKitGroupCaptionAlign places[] = {
      TKitGroupCaptionAlign::gcaTopLeft, TKitGroupCaptionAlign::gcaTopCenter,
      TKitGroupCaptionAlign::gcaBottomRight, TKitGroupCaptionAlign::gcaLeftCenter,
      TKitGroupCaptionAlign::gcaRightTop};
  const char* captions[] = {"Reverb Level", "Chorus Type", "Delay Time", "Lead", "Vibrato"};
  std::vector<std::unique_ptr<TKitGroupBox>> boxes;
  for (int i = 0; i < 5; ++i) {
    auto box = std::make_unique<TKitGroupBox>(&back);
    box->SetCaptionParentFont(false);
    box->SetCaptionFont(platform::Font("Arial", 9));
    box->SetAlignment(places[i]);
    box->setText(captions[i]);
    // Three boxes go in a row. Box 4 falls in column 1 of row 1, at (215, 175), and ends at (400,
    // 280), inside the 640 by 300 panel.
    box->setBounds(10 + (i % 3) * 205, 60 + (i / 3) * 115, 185, 105);
    // The vector keeps the boxes alive until after the grab; a box freed at the end of its pass
    // would be missing from the picture.
    boxes.push_back(std::move(box));
  }
  back.show();
  const QImage shot = back.grab().toImage();
  EXPECT_TRUE(shot.save(QString::fromStdString((sheets::OutDir() / "kit_labels.png").string())));
}
