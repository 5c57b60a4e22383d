// The widget kit's shaped regions, drawn for a human look (scripts/screens).

#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <filesystem>
#include <vector>

#include "kit/KitRegion.h"
#include "kit/KitStreamBmp.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "tests/tools/screens/sheets/Sheets.h"

using namespace kit;
using platform::Bitmap;
using platform::Point;
using platform::ResolveRgb;
namespace colors = platform::colors;

namespace {

Bitmap Filled(int w, int h, Colour c) {
  Bitmap b(w, h);
  b.canvas().brush().setColor(c);
  b.canvas().fillRect(b.rect());
  return b;
}

}  // namespace

TEST(KitSheets, ShapedRegions) {
  const std::filesystem::path dir = sheets::OutDir();
  const int cols = 6, cw = 110, ch = 90;
  // Six columns of 110 make 660 pixels across. Three rows of 90 hold up to 18 shapes, and the
  // extra 80 below them is for the strip of border styles.
  Bitmap sheet = Filled(cols * cw, 3 * ch + 80, colors::BtnFace);
  TKitRegion reg;
  // The fourth point, (50, 50), lies above the line between the two lower corners, so the outline
  // is a concave arrowhead. One region object serves all shapes, so these points, the border and
  // the shadow carry over from pass to pass.
  reg.Points().AddPoint({5, 70});
  reg.Points().AddPoint({50, 5});
  reg.Points().AddPoint({95, 70});
  reg.Points().AddPoint({50, 50});
  reg.Border().SetBorderStyle(TKitRegionBorderStyle::rbRaised);
  reg.Border().SetLightColor(colors::White);
  reg.Border().SetShadowColor(colors::Gray);
  reg.Shadow().SetStyle(TKitShadowStyle::hssSolid);
  reg.Shadow().SetColor(colors::Gray);
  reg.Shadow().SetDepth(5);
  // The casts rely on the shape values running from 0 up to rsPointList without gaps.
  for (int s = 0; s <= static_cast<int>(TKitRegionShape::rsPointList); ++s) {
    reg.SetShape(static_cast<TKitRegionShape>(s));
    // The eight positions repeat: shape 9 gets value 1.
    reg.SetExtPos(static_cast<TKitExtPos>(s % 8));
    Bitmap cell = Filled(cw - 6, ch - 6, colors::BtnFace);
    const Rect r = cell.rect();
    reg.CreateRegion(r);
    // The face: the shape filled, then shadow and border.
    Canvas& c = cell.canvas();
    // CreateRegion has to run first, as its handle is the clip that trims the aqua fill to the
    // shape. The clip is lifted before PaintRegionShape, so that shadow and border may reach
    // outside it.
    c.setClipRegion(reg.CreatedHandle());
    c.brush().setColor(colors::Aqua);
    c.fillRect(r);
    c.resetClip();
    reg.PaintRegionShape(c, r);
    sheet.canvas().draw((s % cols) * cw + 3, (s / cols) * ch + 3, cell);
  }
  // The border styles along an ellipse.
  for (int st = 0; st < 8; ++st) {
    Bitmap cell = Filled(70, 70, colors::BtnFace);
    cell.canvas().pen().setWidth(2);
    KitFrameEllipticRgn(cell.canvas(), Rect(2, 2, 68, 68), {colors::White, colors::Gray, colors::Black},
                        static_cast<TKitRegionBorderStyle>(st));
    // The eighth cell spans x 565 to 635, within the sheet's width.
    sheet.canvas().draw(st * 80 + 5, 3 * ch + 5, cell);
  }
  EXPECT_TRUE(sheet.savePng(dir / "kit_regions.png"));
}
