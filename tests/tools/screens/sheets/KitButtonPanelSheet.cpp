// The widget kit's button panel and dock buttons, drawn for a human look (scripts/screens).

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "kit/KitButtonPanel.h"
#include "platform/gui/Bitmap.h"
#include "tests/tools/screens/sheets/Sheets.h"

using namespace kit;
using platform::Bitmap;
using platform::Point;
using platform::Rect;
using B = TKitButtonState;
namespace colors = platform::colors;

namespace {

// The doubled ampersand is the usual caption escape for one literal ampersand. The panel loop
// reads ten entries, so the array and the loop bound must change together.
const char* const kFamilies[10] = {"Beat",  "Dance",     "Party",        "Folk",       "Swing",
                                   "Latin", "Pop&&Funk", "Ori./Countr.", "Rock&&Soul", "Rock&&Roll"};

}  // namespace

// The form is never shown. Each button paints its own surface, which is copied into one bitmap:
// the panel's column at the left, the dock buttons from x = 80.
TEST(KitSheets, ButtonPanelAndDockButtons) {
  QWidget form;
  form.resize(200, 210);
  TKitButtonPanel panel(&form);
  panel.setBounds(0, 0, 60, 200);
  panel.SetButtonWidth(60);
  panel.SetButtonStyle(TKitUserButtonStyle::ubsIntegrated);
  for (int i = 0; i < 10; ++i) {
    TKitSpecialButton& item = panel.Buttons().Add();
    item.SetCaption(kFamilies[i]);
    item.SetGroupIndex(1);
  }
  // Item 6 is the seventh family, "Pop&&Funk", so the pressed look and the escaped caption appear
  // together.
  panel.Buttons().Items(6).Button().SetPressed(true);
  Bitmap out(200, 210);
  out.canvas().brush().setColor(colors::BtnFace);
  out.canvas().fillRect(out.rect());
  for (int i = 0; i < 10; ++i) {
    TKitSpeedButton& b = panel.Buttons().Items(i).Button();
    b.invalidate();
    b.ensurePainted();
    // The panel stands at 0,0, so a button's position serves directly as its place in the bitmap.
    out.canvas().copyRect(Rect::fromSize(b.x(), b.y(), 60, 20), b.surface(), Rect(0, 0, 60, 20));
  }
  for (int k = 0; k < 8; ++k) {
    TKitDockButton d(&form);
    d.setBounds(0, 0, 22, 16);
    d.SetGlyphKind(static_cast<TKitGlyphKind>(1 + k));
    if (k == 1) d.SetButtonStyle(true);
    if (k == 2) d.setEnabled(false);
    d.ensurePainted();
    // Four columns 26 pixels apart and two rows 20 apart: k = 5 lands at 106,30. Each button can
    // be destroyed after its copy.
    out.canvas().copyRect(Rect::fromSize(80 + (k % 4) * 26, 10 + (k / 4) * 20, 22, 16), d.surface(),
                          Rect(0, 0, 22, 16));
  }
  EXPECT_TRUE(out.savePng(sheets::OutDir() / "kit_button_panel.png"));
}
