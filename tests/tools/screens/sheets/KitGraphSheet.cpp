// The widget kit's bevels, fills and effects, drawn for a human look (scripts/screens).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/KitBmp.h"
#include "kit/KitCont.h"
#include "kit/KitGraph.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "tests/tools/screens/sheets/Sheets.h"

using namespace kit;
using platform::Bitmap;
namespace colors = platform::colors;
using platform::ResolveRgb;

namespace {

// The fill uses whatever brush the canvas holds, so the colour has to be set before fillRect. The
// bitmap is returned by value and shares nothing with the sheet.
Bitmap Filled(int w, int h, platform::Colour c) {
  Bitmap b(w, h);
  b.canvas().brush().setColor(c);
  b.canvas().fillRect(b.rect());
  return b;
}

}  // namespace

TEST(KitSheets, AppearanceObjects) {
  const std::filesystem::path dir = sheets::OutDir();
  // Ten columns and three rows at a pitch of 64, plus 4 for the far margin, give 644 by 196
  // pixels. Each list below has ten entries, one for each column; a longer list needs a wider
  // sheet.
  Bitmap sheet(10 * 64 + 4, 3 * 64 + 4);
  sheet.canvas().brush().setColor(colors::BtnFace);
  sheet.canvas().fillRect(sheet.rect());
  // Cells are 60 pixels square on the 64 pitch, which leaves a gap of 4. Column 3 of row 1 starts
  // at (196, 68), and column 9 ends at x 640. Nothing here checks the range: column 10 would start
  // at 644, just past the right edge.
  const auto cell = [](int col, int row) { return Rect::fromSize(4 + col * 64, 4 + row * 64, 60, 60); };

  // Row 0: bevels.
  std::vector<std::function<void(TKitBevel&)>> bevels = {
      [](TKitBevel& b) {
        b.SetBevelStyleInner(TKitBevelStyle::bvLowered);
        b.SetBorderWidth(1);
      },
      [](TKitBevel& b) {
        b.SetBevelStyleOuter(TKitBevelStyle::bvRaised);
        b.SetBevelWidthOuter(3);
        b.SetBevelStyleInner(TKitBevelStyle::bvLowered);
        b.SetBorderWidth(2);
      },
      [](TKitBevel& b) { b.SetBevelStyleOuter(TKitBevelStyle::bvFrameRaised); },
      [](TKitBevel& b) {
        b.SetBevelStyleOuter(TKitBevelStyle::bvShadow);
        b.SetBevelWidthOuter(5);
        b.SetColor(1, colors::Black);
      },
      [](TKitBevel& b) {
        b.SetMode(TKitBevelMode::bmStandard);
        b.SetStandardStyle(TKitBorderStyle::lsFrameInset);
      },
      [](TKitBevel& b) {
        b.SetMode(TKitBevelMode::bmStandard);
        b.SetStandardStyle(TKitBorderStyle::lsRaised);
      },
      [](TKitBevel& b) {
        b.SetMode(TKitBevelMode::bmEdge);
        b.SetEdgeStyle(TKitEdgeStyle::etBump);
      },
      [](TKitBevel& b) {
        b.SetMode(TKitBevelMode::bmEdge);
        b.SetEdgeStyle(TKitEdgeStyle::etSunken);
        b.SetBorderSides({TKitFrameSide::fsBottom, TKitFrameSide::fsRight});
      },
      [](TKitBevel& b) { b.SetMode(TKitBevelMode::bmWindows); },
      [](TKitBevel& b) {
        b.SetBevelStyleInner(TKitBevelStyle::bvRaised);
        b.SetBorderInnerWidth(4);
        b.SetColor(0, colors::Teal);
      },
  };
  // The index in the list is also the column, so reordering the entries moves them in the picture.
  // Each pass starts from a new bevel, so an entry shows only its own settings on top of the
  // defaults.
  for (std::size_t i = 0; i < bevels.size(); ++i) {
    TKitBevel b;
    bevels[i](b);
    // PaintBevel returns the rectangle left inside the bevel. Painting that white shows how much
    // room the bevel took from the 60 pixel cell, so a wrong inner rectangle is visible too.
    const Rect inner = b.PaintBevel(sheet.canvas(), cell(static_cast<int>(i), 0), false);
    sheet.canvas().brush().setColor(colors::White);
    sheet.canvas().fillRect(inner);
  }

  // Row 1: fills.
  Bitmap tile(8, 8);
  // The whole tile is painted yellow first and two maroon quarters go on top, which makes a
  // checkerboard of 4 pixel squares. In the other order the yellow would cover the maroon.
  tile.canvas().brush().setColor(colors::Yellow);
  tile.canvas().fillRect(tile.rect());
  tile.canvas().brush().setColor(colors::Maroon);
  // This constructor takes left, top, right and bottom, unlike Rect::fromSize, so the second
  // square runs from (4, 4) to the tile's far corner.
  tile.canvas().fillRect(Rect(0, 0, 4, 4));
  tile.canvas().fillRect(Rect(4, 4, 8, 8));
  // The entries that use the tile capture it by reference. They are called in the loop below while
  // it is still in scope, so the list must not outlive it.
  std::vector<std::function<void(TKitFillObject&)>> fills = {
      [](TKitFillObject& f) {
        f.SetFillStyle(TKitFillStyle::sfBrush);
        f.Brush().setColor(colors::Navy);
        f.Brush().setStyle(platform::BrushStyle::DiagCross);
      },
      [&](TKitFillObject& f) {
        f.SetFillStyle(TKitFillStyle::sfBrushBitmap);
        f.SetBitmap(tile);
      },
      [&](TKitFillObject& f) {
        f.SetFillStyle(TKitFillStyle::sfBitmap);
        f.SetBitmap(tile);
        f.SetTileMode(TKitTileMode::tmNone);
        // The 8 by 8 tile is far smaller than the cell, so its placement can be seen.
        f.SetAlignment(TKitAlignment::agBottomRight);
      },
      [&](TKitFillObject& f) {
        f.SetFillStyle(TKitFillStyle::sfBitmap);
        f.SetBitmap(tile);
        f.SetTileMode(TKitTileMode::tmCenter);
      },
      [&](TKitFillObject& f) {
        f.SetFillStyle(TKitFillStyle::sfBitmap);
        f.SetBitmap(tile);
        f.SetTileMode(TKitTileMode::tmStretch);
      },
      [&](TKitFillObject& f) {
        f.SetFillStyle(TKitFillStyle::sfBitmap);
        // The size is uneven on purpose of the tiling: 60 is 8 times 7 with 4 pixels over, but
        // exactly 12 times 5, so whole and partial tiles both come up.
        f.SetBitmap(Filled(7, 5, colors::Purple));
        f.SetTileMode(TKitTileMode::tmTile);
      },
      [](TKitFillObject& f) { f.SetFillStyle(TKitFillStyle::sfGradient); },
      [](TKitFillObject& f) {
        f.SetFillStyle(TKitFillStyle::sfGradient);
        f.Gradient().SetStyle(TKitGradientStyle::gstElliptic);
        f.Gradient().SetColor(colors::Yellow);
        f.Gradient().SetEndColor(colors::Red);
      },
      [](TKitFillObject& f) {
        f.SetFillStyle(TKitFillStyle::sfGradient);
        f.Gradient().SetStyle(TKitGradientStyle::gstHorizontal);
        // With the two-colour mode off, the gradient gets its colours from the list of four set
        // below. The count of 60 equals the cell's width in pixels.
        f.Gradient().SetTwoColors(false);
        f.Gradient().SetColorCount(60);
        f.Gradient().SetColors({colors::Red, colors::Yellow, colors::Lime, colors::Blue});
      },
      [](TKitFillObject& f) {
        f.SetFillStyle(TKitFillStyle::sfGradient);
        f.Gradient().SetStyle(TKitGradientStyle::gstTopLeftDiagonal);
        f.Gradient().SetColor(colors::White);
      },
  };
  for (std::size_t i = 0; i < fills.size(); ++i) {
    TKitFillObject f;
    fills[i](f);
    f.FillCanvas(sheet.canvas(), cell(static_cast<int>(i), 1), colors::Silver);
  }

  // Row 2: effects on one picture.
  Bitmap picture(60, 60);
  {
    TKitFillObject f;
    f.SetFillStyle(TKitFillStyle::sfGradient);
    f.Gradient().SetStyle(TKitGradientStyle::gstHorizontal);
    f.Gradient().SetColor(colors::Red);
    f.Gradient().SetEndColor(colors::Yellow);
    f.FillCanvas(picture.canvas(), picture.rect(), colors::White);
    picture.canvas().brush().setColor(colors::Navy);
    // The navy block sits off centre, at x 5 to 25 and y 5 to 20, so that flips can be told apart.
    // Mirrored left to right it lands at x 35 to 55; turned top to bottom it lands at y 40 to 55.
    picture.canvas().fillRect(Rect(5, 5, 25, 20));
  }
  // The first entry changes nothing and so gives the plain picture to compare the other nine with.
  std::vector<std::function<void(TKitBitmapEffectObject&)>> effects = {
      [](TKitBitmapEffectObject&) {},
      [](TKitBitmapEffectObject& e) { e.SetFlipVertical(true); },
      [](TKitBitmapEffectObject& e) { e.SetFlipHorizontal(true); },
      [](TKitBitmapEffectObject& e) { e.SetGrayScale(true); },
      [](TKitBitmapEffectObject& e) { e.SetInvert(true); },
      [](TKitBitmapEffectObject& e) { e.SetMonochrome(true); },
      [](TKitBitmapEffectObject& e) { e.SetBrightness(80); },
      [](TKitBitmapEffectObject& e) { e.SetBrightness(-80); },
      [](TKitBitmapEffectObject& e) {
        e.AlphaBlend().FillObject().SetFillStyle(TKitFillStyle::sfBrush);
        e.AlphaBlend().FillObject().Brush().setColor(colors::White);
      },
      [](TKitBitmapEffectObject& e) {
        e.AlphaBlend().FillObject().SetFillStyle(TKitFillStyle::sfGradient);
        e.AlphaBlend().SetStrength(0.4f);
      },
  };
  for (std::size_t i = 0; i < effects.size(); ++i) {
    TKitBitmapEffectObject e;
    effects[i](e);
    // Draw changes the bitmap it is given, so each effect works on its own copy. Drawing on the
    // shared picture would pile the effects up from column to column.
    Bitmap b = picture;
    e.Draw(b);
    sheet.canvas().copyRect(cell(static_cast<int>(i), 2), b, b.rect());
  }
  // Only the writing of the file is checked; the look of the cells is left to the viewer.
  EXPECT_TRUE(sheet.savePng(dir / "kit_appearance.png"));
}
