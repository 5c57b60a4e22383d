// The widget kit's speed buttons in every style and state, drawn for a human look (scripts/screens).

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitButtons.h"
#include "kit/KitClass.h"
#include "platform/gui/Bitmap.h"
#include "tests/tools/screens/sheets/Sheets.h"

using namespace kit;
using platform::Bitmap;
using platform::Colour;
using platform::Point;
using platform::Rect;
using B = TKitButtonState;
namespace colors = platform::colors;

// Draws a grid with one row for each style and one column for each state, then the stock glyphs
// below it. Row and column order follow the two arrays, whose lengths the loop bounds repeat.
TEST(KitSheets, SpeedButtons) {
  using S = TKitUserButtonStyle;
  QWidget sheet;
  sheet.resize(400, 280);
  const S styles[] = {
      S::ubsWin31,         S::ubsWin40,     S::ubsVesper,   S::ubsVesperFlat,      S::ubsFlat,
      S::ubsFlatUnColored, S::ubsNavigator, S::ubsExplorer, S::ubsExplorerColored, S::ubsIntegrated};
  const B states[] = {B::bsUp, B::bsMouseOver, B::bsOptionSet, B::bsDown};
  // Declared after `sheet`, so the buttons are destroyed while their parent widget still exists.
  std::vector<std::unique_ptr<TKitSpeedButton>> keep;
  Bitmap out(400, 280);
  out.canvas().brush().setColor(colors::BtnFace);
  out.canvas().fillRect(out.rect());
  for (int s = 0; s < 10; ++s)
    for (int k = 0; k < 4; ++k) {
      auto b = std::make_unique<TKitSpeedButton>(&sheet);
      b->SetStyle(styles[s]);
      // Cells leave gaps of four pixels across and three down. The last row ends at y = 251, above
      // the strip at 258.
      b->setBounds(4 + k * 96, 4 + s * 25, 92, 22);
      b->setText(s == 9 ? "Pop&&Funk" : "Button");
      // Kinds run from 1 to 8 and then start again, so rows 8 and 9 repeat kinds 1 and 2.
      b->SetGlyphKind(static_cast<TKitGlyphKind>(1 + (s % 8)));
      b->SetGroupIndex(1 + k);
      // The state is set directly, so no mouse events are needed to get the hover and pressed
      // looks.
      b->StateChange(states[k]);
      b->invalidate();
      b->ensurePainted();
      out.canvas().copyRect(Rect::fromSize(b->x(), b->y(), 92, 22), b->surface(), Rect(0, 0, 92, 22));
      keep.push_back(std::move(b));
    }
  // The stock glyph strip.
  Bitmap strip = KitStockGlyphStrip();
  out.canvas().copyRect(Rect::fromSize(4, 258, 104, 14), strip, strip.rect());
  EXPECT_TRUE(out.savePng(sheets::OutDir() / "kit_speed_buttons.png"));
}
