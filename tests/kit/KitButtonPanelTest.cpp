// The button panel's grid and click routing (the drum-remix family
// selector: one column of ten buttons, exactly one set), the push button's
// face variants and clicks (the cut-events dialog's unattached glyph
// buttons), and the dock button following its control.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "kit/KitButtonPanel.h"
#include "platform/gui/Bitmap.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using platform::Bitmap;
using platform::Point;
using platform::Rect;
using B = TKitButtonState;
namespace colors = platform::colors;

namespace {

// Sends a left press and its release straight to the widget with sendEvent, so the handlers have
// run when this returns and the widget need not be shown or lie under the real pointer. The
// release passes Qt::NoButton as the buttons still held, because Qt leaves the released button out
// of that set.
void ClickAt(QWidget& w, int x = 5, int y = 5) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &release);
}

// A doubled ampersand is one literal ampersand in a caption; a single one would mark an
// accelerator.
const char* const kFamilies[10] = {"Beat",  "Dance",     "Party",        "Folk",       "Swing",
                                   "Latin", "Pop&&Funk", "Ori./Countr.", "Rock&&Soul", "Rock&&Roll"};

}  // namespace

TEST(KitButtonPanel, FamilySelectorIsOneColumnOfTen) {
  // Declared before the panel so that the panel is destroyed first and leaves its parent's child
  // list; in the other order the parent would delete an object that lives on the stack.
  QWidget form;
  TKitButtonPanel panel(&form);
  panel.setBounds(8, 8, 60, 200);
  // As wide as the panel, which leaves room for one column. At the width of 20 that the grid test
  // sees without this call, 60 would hold three.
  panel.SetButtonWidth(60);
  panel.SetButtonStyle(TKitUserButtonStyle::ubsIntegrated);
  std::vector<int> handled;
  for (int i = 0; i < 10; ++i) {
    TKitSpecialButton& item = panel.Buttons().Add();
    item.SetCaption(kFamilies[i]);
    // One shared nonzero group makes the buttons exclusive; a button outside a group never stays
    // set.
    item.SetGroupIndex(1);
    item.OnClick = [&handled](TKitSpecialButton&, int index) { handled.push_back(index); };
  }
  EXPECT_EQ(panel.width(), 60);
  EXPECT_EQ(panel.height(), 200);
  for (int i = 0; i < 10; ++i) {
    TKitSpeedButton& b = panel.Buttons().Items(i).Button();
    // The height is shared out among the rows: 200 / 10 gives 20 each, so button 3 starts at y =
    // 60.
    EXPECT_EQ(b.geometry(), QRect(0, 20 * i, 60, 20)) << i;
    EXPECT_EQ(b.Style(), TKitUserButtonStyle::ubsIntegrated);
    // Puts the pointer far from every button, so that the state after a release does not depend on
    // where the real mouse is.
    b.CursorPos = [] { return Point{-1000, -1000}; };
  }
  // Each button reports to its own item; exactly one stays set.
  ClickAt(panel.Buttons().Items(3).Button());
  ClickAt(panel.Buttons().Items(7).Button());
  ClickAt(panel.Buttons().Items(7).Button());  // already set: no click
  EXPECT_EQ(handled, (std::vector<int>{3, 7}));
  int down = 0;
  for (int i = 0; i < 10; ++i) down += panel.Buttons().Items(i).Button().Pressed() ? 1 : 0;
  EXPECT_EQ(down, 1);
  EXPECT_TRUE(panel.Buttons().Items(7).Button().Pressed());
}

TEST(KitButtonPanel, GridRowsAndReLayout) {
  struct Case {
    // Columns are the whole 20-pixel buttons that fit the width, but no more than there are items;
    // rows are the items divided by the columns, rounded up. Width 60 with 10 items gives 3
    // columns and 4 rows; width 100 has room for 5, but 3 items make 3 columns. The starting
    // height has no say: 200 and 40 both end at 10 rows.
    int width, height, items, cols, rows;
  } const cases[] = {{20, 200, 10, 1, 10}, {20, 40, 10, 1, 10}, {60, 200, 10, 3, 4}, {60, 20, 7, 3, 3},
                     {100, 20, 3, 3, 1},   {200, 20, 4, 4, 1},  {40, 100, 5, 2, 3}};
  for (const auto& c : cases) {
    TKitButtonPanel panel;
    panel.setBounds(0, 0, c.width, c.height);
    for (int i = 0; i < c.items; ++i) panel.Buttons().Add();
    // The size chosen by the first layouts must not change the grid of the
    // case: lay out once more at the case's size.
    panel.setBounds(0, 0, c.width, c.height);
    EXPECT_EQ(panel.width(), c.cols * 20) << c.items << " in " << c.width;
    EXPECT_EQ(panel.height(), c.rows * 20) << c.items << " in " << c.width;
  }
  // Three columns, seven items: the last row holds one button.
  TKitButtonPanel panel;
  panel.setBounds(0, 0, 60, 20);
  for (int i = 0; i < 6; ++i) panel.Buttons().Add();
  panel.setBounds(0, 0, 60, 20);
  EXPECT_EQ(panel.height(), 40);
  panel.Buttons().Add();  // re-laid at once
  EXPECT_EQ(panel.height(), 60);
  // Index 6 is row 2, column 0 of three columns, hence x = 0 and y = 2 * 20.
  EXPECT_EQ(panel.Buttons().Items(6).Button().geometry(), QRect(0, 40, 20, 20));
}

TEST(KitButtonPanel, BevelExtentFramesTheGrid) {
  TKitButtonPanel panel;
  TKitBevel bevel;
  bevel.SetBevelStyleOuter(TKitBevelStyle::bvRaised);
  bevel.SetBevelWidthOuter(2);
  panel.SetBevel(bevel);
  panel.setBounds(0, 0, 64, 100);
  panel.SetButtonWidth(60);
  for (int i = 0; i < 3; ++i) panel.Buttons().Add();
  // The sums below rest on this extent, taken off both sides: 60 + 2 * 2 = 64 wide, 3 * 20 + 2 * 2
  // = 64 high, and button 1 starts at y = 2 + 20 = 22.
  ASSERT_EQ(panel.Bevel().BevelExtend(), 2);
  EXPECT_EQ(panel.width(), 64);
  EXPECT_EQ(panel.height(), 64);
  EXPECT_EQ(panel.Buttons().Items(1).Button().geometry(), QRect(2, 22, 60, 20));
}

TEST(KitButtonPanel, OnButtonClickReplacesTheItemHandlers) {
  TKitButtonPanel panel;
  panel.setBounds(0, 0, 60, 60);
  int itemClicks = 0;
  std::vector<int> tags;
  // With this handler set, a click goes to the panel with the item's index as its tag, and the
  // item's own OnClick is not called.
  panel.OnButtonClick = [&](TKitButtonPanel&, TKitSpeedButton&, int tag) { tags.push_back(tag); };
  for (int i = 0; i < 3; ++i) panel.Buttons().Add().OnClick = [&](TKitSpecialButton&, int) { ++itemClicks; };
  ClickAt(panel.Buttons().Items(2).Button());
  ClickAt(panel.Buttons().Items(0).Button());
  EXPECT_EQ(tags, (std::vector<int>{2, 0}));
  EXPECT_EQ(itemClicks, 0);
}

TEST(KitButtonPanel, ItemSettingsReachTheButton) {
  TKitButtonPanel panel;
  TKitSpecialButton& item = panel.Buttons().Add();
  item.SetCaption("Rock&&Soul");
  item.SetEnabled(false);
  item.SetGroupIndex(4);
  // Twice as wide as high, so the strip counts as two frames although no count is set.
  Bitmap glyph(32, 16);
  item.SetGlyph(glyph);
  platform::Font f("Arial", 10);
  item.SetFont(f);
  TKitSpeedButton& b = item.Button();
  EXPECT_EQ(b.text(), "Rock&&Soul");
  EXPECT_FALSE(b.isEnabled());
  EXPECT_EQ(b.GroupIndex(), 4);
  EXPECT_EQ(b.NumGlyphs(), 2);
  EXPECT_EQ(b.textFont().name(), "Arial");
  // Giving the item a font of its own ends its use of the parent's.
  EXPECT_FALSE(item.ParentFont());
  // Deleting the item frees its button.
  QPointer<TKitSpeedButton> gone(&b);
  // The button must be gone when Delete returns, not at some later turn of the event loop. From
  // here on `item` and `b` refer to freed objects; only the QPointer, which Qt clears on
  // destruction, may be read.
  panel.Buttons().Delete(0);
  EXPECT_TRUE(gone.isNull());
}

// ---- Push and dock buttons

TEST(KitPushButton, FaceVariantAndClicks) {
  QWidget dialog;
  TKitDockButton b(&dialog);
  b.setBounds(10, 10, 22, 16);
  Bitmap glyph(12, 12);
  glyph.canvas().brush().setColor(colors::Red);
  // Centred in the 22 x 16 button, the 12 x 12 glyph starts at (5, 2), so the pixel (11, 8) tested
  // below is glyph pixel (6, 6), inside this red square.
  glyph.canvas().fillRect(Rect(2, 2, 10, 10));
  b.SetGlyph(glyph);
  int clicks = 0;
  b.OnClick = [&](platform::Control&) { ++clicks; };
  // The variant is read after a paint each time, so that it belongs to the button's current
  // settings.
  b.ensurePainted();
  EXPECT_EQ(b.FaceVariant(), 1u);
  b.SetButtonStyle(true);
  b.ensurePainted();
  EXPECT_EQ(b.FaceVariant(), 3u);
  // The glyph is drawn in the middle.
  EXPECT_EQ(b.surface().pixel(11, 8), colors::Red);
  ClickAt(b);
  EXPECT_EQ(clicks, 1);
  // A release outside does not click; a double click is a second press.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&b, &press);
  // x = 50 lies beyond the button's width of 22, so this release ends the press without a click.
  QMouseEvent out(QEvent::MouseButtonRelease, QPointF(50, 5), b.mapToGlobal(QPointF(50, 5)), Qt::LeftButton,
                  Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&b, &out);
  EXPECT_EQ(clicks, 1);
  // Qt sends a double-click event in place of the second press. A button that handled only plain
  // presses would lose every other click of a fast series.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&b, &dbl);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), b.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&b, &up);
  EXPECT_EQ(clicks, 2);
  // Disabled: no click.
  b.setEnabled(false);
  // sendEvent delivers to a disabled widget too, so it is the button's own event handling that has
  // to drop the click.
  ClickAt(b);
  EXPECT_EQ(clicks, 2);
}

TEST(KitPushButton, FocusedButtonUsesVariant33) {
  QWidget dialog;
  TKitCustomButton b(&dialog);
  dialog.show();
  b.setFocus();
  QApplication::processEvents();
  // Focus needs an active window, which some platforms do not grant to a test; the variant means
  // nothing without it.
  if (!b.hasFocus()) GTEST_SKIP() << "no focus on this platform";
  // Forces a new paint, so that the face read below was drawn with the focus.
  b.invalidate();
  b.ensurePainted();
  EXPECT_EQ(b.FaceVariant(), 33u);
}

TEST(KitDockButton, FollowsItsControl) {
  QWidget form;
  QLineEdit edit(&form);
  edit.setGeometry(10, 20, 100, 21);
  TKitDockButton dock(&form);
  form.show();  // a hidden control reports moves only when shown
  dock.SetControl(&edit);
  EXPECT_EQ(dock.geometry(), QRect(111, 20, 22, 21));  // dpRight, margin 1, height adjusted
  edit.move(30, 40);
  // The dock sits one pixel past the control's right edge: 30 + 100 + 1 = 131.
  EXPECT_EQ(dock.geometry().topLeft(), QPoint(131, 40));
  edit.resize(50, 25);
  EXPECT_EQ(dock.geometry(), QRect(81, 40, 22, 25));
  dock.SetPosition(TKitDockPosition::dpBottom);
  // Below the control the width follows instead of the height: y = 40 + 25 + 1 = 66 and the width
  // is 50, while the height stays at 25.
  EXPECT_EQ(dock.geometry(), QRect(30, 66, 50, 25));
  // The control's visibility and enabled state.
  edit.hide();
  // isHidden reads the widget's own flag, so it shows that the dock itself was hidden.
  EXPECT_TRUE(dock.isHidden());
  edit.show();
  EXPECT_FALSE(dock.isHidden());
  edit.setEnabled(false);
  EXPECT_FALSE(dock.isEnabled());
  // Moving the button moves the control (ReflectOwnChanges).
  dock.move(0, 100);
  EXPECT_EQ(edit.geometry().topLeft(), QPoint(0, 100 - 25 - 1));
}

TEST(KitDockButton, ASecondDockButtonIsRefused) {
  QWidget form;
  QLineEdit edit(&form);
  edit.setObjectName("Edit1");
  TKitDockButton first(&form), second(&form);
  first.setObjectName("KitDockButton1");
  first.SetControl(&edit);
  // A refused call must change nothing: the second button is left without a control and the first
  // keeps its own.
  EXPECT_THROW(second.SetControl(&edit), EKitError);
  EXPECT_EQ(second.Control(), nullptr);
  EXPECT_EQ(first.Control(), &edit);
  // Detached, the control is free again.
  first.SetControl(nullptr);
  EXPECT_NO_THROW(second.SetControl(&edit));
}
