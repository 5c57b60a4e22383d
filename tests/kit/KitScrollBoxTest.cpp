// The scroll box: bars appear only when the children overflow, scrolling
// moves the children, transparent children inside a transparent box keep
// showing the background behind their place after scrolling, and when the
// children are told that their background moved.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <vector>

#include "kit/KitScrollBox.h"
#include "platform/gui/Bitmap.h"
#include "tests/kit/KitPictures.h"

using namespace kit;
using platform::Bitmap;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;

using kittest::Picture;
using kittest::SameArea;

namespace {

// Counts the scroll events a child of a scroll box is told (one for each
// refresh of the box's children).
class ScrollEventsTold : public QObject {
 public:
  explicit ScrollEventsTold(QObject& child) { child.installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == CM_KITSCROLLBOXSCROLLEVENT) ++count;
    return false;
  }
};

// A child of `box` that takes no room, with the scroll events it is told.
struct Listener {
  explicit Listener(QWidget& box) : child(&box), told(child) { child.setGeometry(0, 0, 1, 1); }
  QWidget child;
  ScrollEventsTold told;
};

// A form with a picture-filled panel and a transparent scroll box on it.
struct ScrollBoxOnFill : ::testing::Test {
  QWidget form;
  TKitPanelFill panel{&form};
  TKitScrollBox box{&panel};

  void SetUp() override {
    form.resize(300, 260);
    panel.setBounds(0, 0, 300, 260);
    panel.FillObject().SetFillStyle(TKitFillStyle::sfBitmap);
    panel.FillObject().SetTileMode(TKitTileMode::tmNone);
    panel.FillObject().SetBitmap(Picture(300, 260));
    box.setBounds(20, 30, 150, 120);
    // Without the window frame, so that the scrolling area is the box.
    box.Bevel().SetMode(TKitBevelMode::bmCustom);
    box.SetTransparent(true);
    form.show();
  }
};

TEST_F(ScrollBoxOnFill, BarsFollowTheChildren) {
  TKitPanelFill small(&box);
  small.setBounds(10, 10, 40, 40);
  small.show();
  box.Realign();
  EXPECT_TRUE(box.HorzScrollBar().isHidden());
  EXPECT_TRUE(box.VertScrollBar().isHidden());
  EXPECT_TRUE(box.CornerRect().isEmpty());
  EXPECT_EQ(box.ScrollArea(), (Rect{0, 0, 150, 120}));

  // A child that reaches below the box brings only the vertical bar; the
  // range is what lies below the scrolling area.
  small.setBounds(10, 10, 40, 300);
  EXPECT_TRUE(box.HorzScrollBar().isHidden());
  ASSERT_FALSE(box.VertScrollBar().isHidden());
  EXPECT_EQ(box.VertScrollBar().maximum(), 310 - 120);
  const Rect area = box.ScrollArea();
  EXPECT_EQ(area.right, 150 - box.VertScrollBar().width());

  // Wider than the area beside the vertical bar: both bars and a corner.
  small.setBounds(10, 10, 145, 300);
  ASSERT_FALSE(box.HorzScrollBar().isHidden());
  EXPECT_EQ(box.HorzScrollBar().maximum(), 155 - box.ScrollArea().right);
  EXPECT_EQ(box.VertScrollBar().maximum(), 310 - box.ScrollArea().bottom);
  EXPECT_FALSE(box.CornerRect().isEmpty());

  // Scrolling moves the child; scrolling back puts it where it was.
  box.VertScrollBar().setValue(50);
  EXPECT_EQ(small.y(), 10 - 50);
  EXPECT_EQ(box.VertPosition(), 50);
  box.VertScrollBar().setValue(0);
  EXPECT_EQ(small.y(), 10);

  // Shrinking the child clamps the position and brings the child back.
  box.VertScrollBar().setValue(100);
  small.setBounds(10, 10 - 100, 40, 40);
  EXPECT_TRUE(box.VertScrollBar().isHidden());
  EXPECT_EQ(box.VertPosition(), 0);
  EXPECT_EQ(small.y(), 10);
}

TEST_F(ScrollBoxOnFill, TransparentChildrenShowTheBackgroundAfterScrolling) {
  TKitBackPanel holder(&box);
  const ScrollEventsTold told(holder);
  holder.setBounds(0, 0, 120, 400);
  holder.SetTransparent(true);
  holder.show();
  TKitPanelFill leaf(&holder);
  leaf.setBounds(8, 60, 30, 20);
  leaf.SetTransparent(true);
  leaf.show();
  box.Realign();
  ASSERT_FALSE(box.VertScrollBar().isHidden());

  box.ensurePainted();
  EXPECT_TRUE(SameArea(box.surface(), box.ScrollArea(), *panel.OwnBack(), {20, 30}));
  leaf.ensurePainted();
  EXPECT_TRUE(SameArea(leaf.surface(), leaf.clientRect(), *panel.OwnBack(), {20 + 8, 30 + 60}));

  // The grandchild did not move within its parent, yet its background did:
  // the end of the scroll tells it so.
  box.VertScrollBar().setValue(40);
  EXPECT_EQ(holder.y(), -40);
  EXPECT_GE(told.count, 1);
  leaf.ensurePainted();
  EXPECT_TRUE(SameArea(leaf.surface(), leaf.clientRect(), *panel.OwnBack(), {20 + 8, 30 + 60 - 40}));
}

TEST_F(ScrollBoxOnFill, WhenTheChildrenAreRefreshed) {
  struct Case {
    bool instant;
    int delta;
    std::vector<std::pair<Qt::Orientation, bool>> messages;
    int refreshes;
  };
  const Case cases[] = {
      // Without InstantUpdate only the end of a scroll refreshes.
      {false, 1, {{Qt::Vertical, false}, {Qt::Vertical, false}, {Qt::Vertical, true}}, 1},
      // With it, every third message, and the end of the scroll.
      {true,
       3,
       {{Qt::Vertical, false}, {Qt::Vertical, false}, {Qt::Vertical, false}, {Qt::Vertical, true}},
       2},
      // A horizontal scroll that ends between two refreshes still ends with
      // one.
      {true, 3, {{Qt::Horizontal, false}, {Qt::Horizontal, true}}, 1},
  };
  for (const Case& c : cases) {
    TKitScrollBox b(&panel);
    b.SetTransparent(true);
    b.SetInstantUpdate(c.instant);
    b.SetUpdateDelta(c.delta);
    const Listener child(b);
    for (auto [o, end] : c.messages) b.ScrollMessage(o, end);
    EXPECT_EQ(child.told.count, c.refreshes) << c.instant << " " << c.delta;
  }
  // A box that paints no background of its parent has nothing to refresh.
  TKitScrollBox opaque(&panel);
  const Listener opaqueChild(opaque);
  opaque.ScrollMessage(Qt::Vertical, true);
  EXPECT_EQ(opaqueChild.told.count, 0);
}

TEST(KitScrollBox, OpaqueBoxPaintsItsColourBevelAndOnPaint) {
  QWidget form;
  TKitScrollBox box(&form);
  box.setBounds(0, 0, 80, 60);
  box.Bevel().SetMode(TKitBevelMode::bmCustom);
  box.setColor(colors::Maroon);
  box.Bevel().SetBorderWidth(3);
  box.Bevel().SetBorderColor(colors::Navy);
  int painted = 0;
  box.OnPaint = [&](TKitCustomScrollBox&, platform::Canvas&) { ++painted; };
  form.show();
  box.ensurePainted();
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(box.surface().pixel(40, 30), colors::Maroon);
  EXPECT_EQ(box.surface().pixel(1, 30), colors::Navy);
  // The scrolling area lies inside the frame.
  EXPECT_EQ(box.ScrollArea().left, box.Bevel().BevelExtend());
  EXPECT_GT(box.Bevel().BevelExtend(), 0);
}

TEST(KitScrollBox, StartsWithTheDefaultsOfItsKind) {
  QWidget form;
  TKitScrollBox box(&form);
  EXPECT_EQ(box.width(), 185);
  EXPECT_EQ(box.height(), 41);
  EXPECT_TRUE(box.InstantUpdate());
  EXPECT_EQ(box.UpdateDelta(), 1);
  EXPECT_TRUE(box.OptScrollCodes());
  EXPECT_FALSE(box.MouseWheelSupport());
  EXPECT_TRUE(box.Ctl3D());
  // The window look, through the scroll box's own bevel.
  EXPECT_EQ(box.Bevel().ClassName(), "TKitScrollBoxBevel");
  EXPECT_EQ(box.Bevel().Mode(), TKitBevelMode::bmWindows);
  EXPECT_TRUE(box.Bevel().SupportWindowsMode());
  EXPECT_FALSE(box.Bevel().RecreateWnd());
  // The sunken window edge frames the scrolling area.
  EXPECT_EQ(box.ScrollArea(), (Rect{2, 2, 183, 39}));
  // With a transparent box on a picture, a scroll refreshes the children at
  // once.
  TKitPanelFill panel(&form);
  panel.FillObject().SetFillStyle(TKitFillStyle::sfBitmap);
  panel.FillObject().SetBitmap(Picture(300, 260));
  panel.setBounds(0, 0, 300, 260);
  TKitScrollBox onPicture(&panel);
  onPicture.SetTransparent(true);
  const Listener child(onPicture);
  onPicture.ScrollMessage(Qt::Vertical, false);
  EXPECT_EQ(child.told.count, 1);
}

TEST(KitScrollBox, TheWheelScrollsOnlyWithMouseWheelSupport) {
  struct Case {
    bool support;
    int childWidth, childHeight;  // the content, beside a 150 x 120 box
    bool scrollsVertically, scrollsHorizontally;
  };
  const Case cases[] = {
      {false, 40, 400, false, false},  // the wheel goes to the box's parent
      {true, 40, 400, true, false},    // the vertical bar takes it
      {true, 400, 40, false, true},    // only a horizontal bar: that one
      {true, 40, 40, false, false},    // nothing to scroll
  };
  for (const Case& c : cases) {
    QWidget form;
    form.resize(300, 260);
    TKitScrollBox box(&form);
    box.setBounds(0, 0, 150, 120);
    box.SetMouseWheelSupport(c.support);
    TKitPanelFill content(&box);
    content.setBounds(4, 4, c.childWidth, c.childHeight);
    form.show();
    box.Realign();
    // Turned over the box (the content does not take the wheel: the window
    // system hands it on to the box).
    const QPointF at(10, 10);
    QWheelEvent wheel(at, box.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&box, &wheel);
    EXPECT_EQ(wheel.isAccepted(), c.scrollsVertically || c.scrollsHorizontally);
    EXPECT_EQ(box.VertPosition() > 0, c.scrollsVertically) << c.support << " " << c.childHeight;
    EXPECT_EQ(box.HorzPosition() > 0, c.scrollsHorizontally) << c.support << " " << c.childWidth;
  }
}

}  // namespace
