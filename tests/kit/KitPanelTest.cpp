// The windowed control base and the panels: the back-bitmap protocol (a
// transparent child shows exactly its parent's background), when the back
// bitmap is rebuilt, the bevel and focus messages, the fill panel's caption
// font, and the two panel set-ups the program's windows use.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>
#include <filesystem>
#include <vector>

#include "kit/KitControls.h"
#include "kit/KitRegion.h"
#include "kit/KitText.h"
#include "platform/gui/Bitmap.h"
#include "tests/kit/KitPictures.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using platform::Bitmap;
using platform::Point;
namespace colors = platform::colors;

using kittest::Picture;
using kittest::SameArea;

namespace {

void SetBitmapFill(TKitCustomPanelFill& p, const Bitmap& picture) {
  p.FillObject().SetFillStyle(TKitFillStyle::sfBitmap);
  p.FillObject().SetTileMode(TKitTileMode::tmNone);
  p.FillObject().SetBitmap(picture);
}

TEST(KitCustomControl, Defaults) {
  TKitCustomControl c;
  EXPECT_EQ(c.width(), 100);
  EXPECT_EQ(c.height(), 40);
  EXPECT_TRUE(c.NeedInvalidate());
  EXPECT_FALSE(c.Transparent());
  EXPECT_FALSE(c.Flat());
  EXPECT_EQ(c.ImageList(), nullptr);
  EXPECT_EQ(c.Transparency(), TKitTransparency::tmKit);
  EXPECT_NE(c.focusPolicy() & Qt::TabFocus, Qt::TabFocus);  // not a tab stop
  EXPECT_FALSE(c.BackBitmapCheck());
  EXPECT_EQ(c.BackMapPoint({3, 4}), (Point{3, 4}));
  TKitCustomPanel p;
  EXPECT_EQ(p.color(), colors::BtnFace);
}

TEST(KitPanels, TransparentChildShowsTheFillBehindIt) {
  QWidget form;
  form.resize(220, 170);
  TKitPanelFill panel(&form);
  panel.setBounds(0, 0, 120, 80);
  form.show();  // moves reach shown widgets at once
  SetBitmapFill(panel, Picture(120, 80));
  ASSERT_NE(panel.OwnBack(), nullptr);
  TKitPanelFill child(&panel);
  child.setBounds(17, 11, 40, 30);
  child.show();
  child.SetTransparent(true);
  ASSERT_TRUE(child.BackBitmapCheck());
  EXPECT_EQ(child.BackMapPoint({2, 3}), (Point{19, 14}));
  child.ensurePainted();
  EXPECT_TRUE(SameArea(child.surface(), child.clientRect(), *panel.OwnBack(), {17, 11}));

  // After a move the child repaints from its new place.
  child.move(30, 20);
  EXPECT_FALSE(child.paintPending());
  EXPECT_TRUE(SameArea(child.surface(), child.clientRect(), *panel.OwnBack(), {30, 20}));

  // After the panel is resized its bitmap is rebuilt and the child follows.
  SetBitmapFill(panel, Picture(200, 150));
  panel.setBounds(0, 0, 200, 150);
  ASSERT_EQ(panel.OwnBack()->width(), 200);
  child.ensurePainted();
  EXPECT_TRUE(SameArea(child.surface(), child.clientRect(), *panel.OwnBack(), {30, 20}));

  // A transparent panel between them passes the mapping on.
  TKitBackPanel middle(&panel);
  middle.setBounds(50, 40, 100, 90);
  middle.SetTransparent(true);
  TKitPanelFill inner(&middle);
  inner.setBounds(5, 6, 20, 20);
  inner.SetTransparent(true);
  EXPECT_EQ(inner.BackMapPoint({1, 1}), (Point{56, 47}));
  inner.ensurePainted();
  EXPECT_TRUE(SameArea(inner.surface(), inner.clientRect(), *panel.OwnBack(), {55, 46}));
}

TEST(KitPanels, PlainParentGivesNoBackBitmap) {
  QWidget form;
  QWidget plain(&form);
  TKitPanelFill child(&plain);
  child.setBounds(0, 0, 30, 20);
  child.setColor(colors::Maroon);
  child.SetTransparent(true);
  EXPECT_FALSE(child.BackBitmapCheck());
  EXPECT_FALSE(child.CheckOptimized());
  child.ensurePainted();
  EXPECT_EQ(child.surface().pixel(10, 10), colors::Maroon);
}

TEST(KitPanels, FormShapeAnswersForTheForm) {
  QWidget form;
  form.resize(60, 60);
  auto* shape = new TKitFormShape(&form);
  shape->FillObject().SetFillStyle(TKitFillStyle::sfBrush);
  shape->FillObject().Brush().setColor(colors::Navy);
  Bitmap face(60, 60);
  shape->PaintBorder(face.canvas());
  TKitBackPanel panel(&form);
  panel.setBounds(10, 10, 20, 20);
  panel.SetTransparent(true);
  EXPECT_TRUE(panel.BackBitmapCheck());
  panel.ensurePainted();
  EXPECT_EQ(panel.surface().pixel(5, 5), colors::Navy);
}

TEST(KitPanels, GradientRebuildsOnEveryResizeBitmapOnlyOnNewSize) {
  TKitPanelFill grad;
  grad.setBounds(0, 0, 50, 50);
  grad.FillObject().SetFillStyle(TKitFillStyle::sfGradient);
  // A rebuilt back bitmap is drawn afresh, which changes its image's key.
  ASSERT_NE(grad.OwnBack(), nullptr);
  const qint64 g0 = grad.OwnBack()->image().cacheKey();
  grad.CreateBack(false);  // same size: a gradient is rebuilt anyway
  EXPECT_NE(grad.OwnBack()->image().cacheKey(), g0);

  TKitPanelFill bmp;
  bmp.setBounds(0, 0, 50, 50);
  SetBitmapFill(bmp, Picture(50, 50));
  ASSERT_NE(bmp.OwnBack(), nullptr);
  const qint64 b0 = bmp.OwnBack()->image().cacheKey();
  bmp.CreateBack(false);
  EXPECT_EQ(bmp.OwnBack()->image().cacheKey(), b0);
  bmp.setBounds(0, 0, 60, 50);
  EXPECT_NE(bmp.OwnBack()->image().cacheKey(), b0);
  EXPECT_EQ(bmp.OwnBack()->width(), 60);

  // An empty fill or Transparent frees the bitmap.
  bmp.SetTransparent(true);
  EXPECT_EQ(bmp.OwnBack(), nullptr);
}

TEST(KitPanels, RotatedCaptionNeedsAScalableFont) {
  TKitPanelFill p;
  p.textFont().setName("MS Sans Serif");
  if (KitIsTrueTypeFont(p.textFont())) GTEST_SKIP() << "this system scales the fallback font";
  p.FontFX().SetAngle(90);
  EXPECT_EQ(p.textFont().name(), "Arial");
}

// Records the kit messages a widget receives.
class MessageLog : public QObject {
 public:
  std::vector<int> messages;
  bool eventFilter(QObject*, QEvent* e) override {
    if (IsKitMessage(e)) messages.push_back(static_cast<KitMessageEvent*>(e)->Msg());
    return false;
  }
};

TEST(KitPanels, AssigningTheBevelSendsBevelChanged) {
  TKitBackPanel p;
  MessageLog log;
  p.installEventFilter(&log);
  TKitBevel b;
  b.SetBevelStyleOuter(TKitBevelStyle::bvRaised);
  p.SetBevel(b);
  EXPECT_EQ(log.messages, (std::vector<int>{CM_KITBEVELCHANGED}));
  EXPECT_EQ(p.WindowBorder(), 0);  // no new window style needed
  b.SetMode(TKitBevelMode::bmWindows);
  p.SetBevel(b);
  EXPECT_EQ(p.WindowBorder(), 2);  // the sunken client edge
  p.SetCtl3D(false);
  EXPECT_EQ(p.WindowBorder(), 1);
}

TEST(KitPanels, AfterEnterFiresWhenThePostedMessageIsProcessed) {
  TKitBackPanel p;
  std::vector<std::string> order;
  p.OnEnter = [&](platform::Control&) { order.push_back("enter"); };
  p.OnAfterEnter = [&](TKitCustomControl& c) { order.push_back(c.Entered() ? "after-enter" : "?"); };
  p.OnAfterExit = [&](TKitCustomControl&) { order.push_back("after-exit"); };
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(&p, &in);
  EXPECT_TRUE(p.Entered());
  EXPECT_EQ(order, (std::vector<std::string>{"enter"}));
  QApplication::processEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"enter", "after-enter"}));
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(&p, &out);
  EXPECT_FALSE(p.Entered());
  QApplication::processEvents();
  EXPECT_EQ(order.back(), "after-exit");
}

TEST(KitPanels, MouseEnterAndExit) {
  TKitBackPanel p;
  std::vector<std::string> order;
  p.OnMouseEnter = [&](platform::Control&) { order.push_back("enter"); };
  p.OnMouseExit = [&](platform::Control&) {
    order.push_back(static_cast<TKitCustomControl&>(p).MouseAbove() ? "exit-above" : "exit");
  };
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&p, &enter);
  EXPECT_TRUE(p.MouseAbove());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&p, &leave);
  EXPECT_FALSE(p.MouseAbove());
  EXPECT_EQ(order, (std::vector<std::string>{"enter", "exit"}));
}

// The transport bar's client area draws its bevel round its colour; the
// splash's fill shows its picture under a transparent child.
TEST(KitPanelLooks, BackPanelAndPanelFill) {
  QWidget form;
  form.resize(420, 140);

  TKitBackPanel bar(&form);
  bar.setBounds(10, 10, 190, 120);
  bar.setColor(colors::BtnFace);
  TKitBevel b;
  b.SetBevelStyleInner(TKitBevelStyle::bvLowered);
  b.SetBevelStyleOuter(TKitBevelStyle::bvRaised);
  b.SetBevelWidthOuter(2);
  b.SetBorderColor(colors::BtnText);
  b.SetBorderWidth(1);
  b.SetShadowColor(colors::Gray);
  b.SetStandardStyle(TKitBorderStyle::lsDoubleRaised);
  bar.SetBevel(b);
  bar.ensurePainted();
  // The bevel's outer frame is drawn, the inside shows the panel's colour.
  EXPECT_NE(bar.surface().pixel(0, 60), platform::ResolveRgb(colors::BtnFace));
  EXPECT_EQ(bar.surface().pixel(95, 60), platform::ResolveRgb(colors::BtnFace));

  TKitPanelFill splash(&form);
  splash.setBounds(210, 10, 200, 120);
  splash.setColor(colors::White);
  TKitBevel none;
  none.SetBevelWidthInner(0);
  none.SetBevelWidthOuter(0);
  none.SetBorderSides({});
  none.SetEdgeStyle(TKitEdgeStyle::etBump);
  none.SetStandardStyle(TKitBorderStyle::lsNone);
  splash.SetBevel(none);
  splash.SetTransparentBorder(true);
  SetBitmapFill(splash, Picture(150, 90));
  splash.setText("Caption");
  TKitPanelFill label(&splash);  // a transparent child over the picture
  label.setBounds(20, 20, 60, 20);
  label.SetTransparent(true);
  label.setText("on top");
  splash.ensurePainted();
  label.ensurePainted();
  EXPECT_TRUE(SameArea(splash.surface(), Rect(0, 0, 10, 10), *splash.OwnBack(), {0, 0}));
}

}  // namespace
