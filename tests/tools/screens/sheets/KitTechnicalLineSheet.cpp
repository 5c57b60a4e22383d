// The widget kit's technical lines, drawn for a human look (scripts/screens).

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/KitTechnicalLine.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "tests/tools/screens/sheets/Sheets.h"

using namespace kit;
using platform::CallRecorder;
using platform::CanvasCall;
using platform::Colour;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;
using Type = TKitTechnicalLineTypes;
using Sign = TKitLineEndings;
using Places = TKitSignPlaces;

namespace {

// The order matters: the test pairs entry i with sign i of its own list, and i also sets the cell.
const std::array<Type, 12> kAllTypes{
    Type::lsStraightLeftToRight,  Type::lsStraightTopToBottom, Type::lsTopLeftToBottomRight,
    Type::lsBottomLeftToTopRight, Type::lsTopLeftEdge,         Type::lsBottomLeftEdge,
    Type::lsTopRightEdge,         Type::lsBottomRightEdge,     Type::lsTopLeftCurve,
    Type::lsBottomLeftCurve,      Type::lsTopRightCurve,       Type::lsBottomRightCurve,
};

// The settings the panel's description gives each of its ten rules.
void AsRemixRule(TKitTechnicalLine& line, int width) {
  // All rules share a height of 9 and differ only in width.
  line.SetBounds(0, 0, width, 9);
  line.Bevel().SetMode(TKitBevelMode::bmCustom);
  line.SetLineEndingsign(Sign::leClosedArrowRight);
  line.SetSignPlaces(Places::spNoWhere);
  line.SetLineStartSign(Sign::leNothing);
}

}  // namespace

TEST(KitSheets, TechnicalLines) {
  const std::filesystem::path dir = sheets::OutDir();
  // Four columns and four rows make a sheet of 450 by 330. The twelve line types fill three rows,
  // and the fourth is kept for the remix rules.
  constexpr int cell = 110, rowH = 80;
  platform::Bitmap sheet(4 * cell + 10, 4 * rowH + 10);
  sheet.canvas().brush().setColor(colors::White);
  sheet.canvas().fillRect(sheet.rect());
  const std::array<Sign, 12> signs{Sign::leClosedArrowRight, Sign::leOpenArrowRight, Sign::leDiamond,
                                   Sign::leCircle,           Sign::leRectangle,      Sign::leRoundRect,
                                   Sign::leParallelogramm,   Sign::leComb,           Sign::leHalfCircleLeft,
                                   Sign::leHalfCircleUp,     Sign::leClosedArrowUp,  Sign::leHalfCircleDown};
  for (std::size_t i = 0; i < kAllTypes.size(); ++i) {
    TKitTechnicalLine line;
    line.SetBounds(0, 0, cell - 10, rowH - 10);
    // The line paints its own white background, matching the sheet, so its copied surface leaves
    // no visible box around it.
    line.SetTransparent(false);
    line.setColor(colors::White);
    line.SetSignSize(14);
    line.SetArrowed(true);
    // One index picks both the start sign and the line type, so each sign is seen once, on one
    // type, rather than in all 144 pairings.
    line.SetLineStartSign(signs[i]);
    line.SetLineEndingsign(Sign::leClosedArrowRight);
    line.SetLineType(kAllTypes[i]);
    line.SetSignPlaces(Places::spBoth);
    line.LineSettings().setColor(colors::Navy);
    if (i % 3 == 1) line.SetFillColor(colors::Yellow);
    if (i % 4 == 2) {
      line.SetShadowVisible(true);
      line.SetShadowDepth(3);
    }
    // The line is never shown, so painting is asked for here, before its surface is read.
    line.ensurePainted();
    sheet.canvas().draw(5 + static_cast<int>(i % 4) * cell, 5 + static_cast<int>(i / 4) * rowH,
                        line.surface());
  }
  // Bottom row: the remix panel's rules.
  for (int k = 0; k < 3; ++k) {
    // The form is declared before the line that has it as parent, so it outlives the line in each
    // pass.
    QWidget form;
    TKitTechnicalLine line(&form);
    // The three widths come out as 43, 52 and 61.
    AsRemixRule(line, 43 + k * 9);
    line.ensurePainted();
    sheet.canvas().draw(5 + k * cell, 5 + 3 * rowH + 20, line.surface());
  }
  EXPECT_TRUE(sheet.savePng(dir / "kit_technical_line.png"));
}
