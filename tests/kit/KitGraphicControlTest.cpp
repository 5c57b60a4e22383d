// The windowless control bases and the form fill: bounds and mouse events,
// what a transparent or opaque windowless control shows behind its face (the
// parent's back bitmap, the parent's face, its own colour), how it redraws,
// where it sits among windowed siblings, and the form fill painting the
// client area of a multiple-document main window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QWidget>
#include <filesystem>
#include <vector>

#include "kit/KitControls.h"
#include "kit/KitGraphicControls.h"
#include "platform/gui/Bitmap.h"
#include "tests/kit/KitPictures.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using platform::Bitmap;
using platform::Colour;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;

using kittest::Picture;
using kittest::Quadrants;
using kittest::SameArea;

namespace {

bool AllOf(const Bitmap& a, const Rect& area, Colour c) {
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (a.pixel(x, y) != platform::ResolveRgb(c)) return false;
  return true;
}

void SetBitmapFill(TKitCustomPanelFill& p, const Bitmap& picture) {
  p.FillObject().SetFillStyle(TKitFillStyle::sfBitmap);
  p.FillObject().SetTileMode(TKitTileMode::tmNone);
  p.FillObject().SetBitmap(picture);
}

// A raised frame two pixels wide (a transparent bevel leaves its border
// colour out, so the frame is the bevel lines themselves).
void SetFramedBevel(TKitGraphicControl& c) {
  TKitBevel b;
  b.SetBevelStyleOuter(TKitBevelStyle::bvRaised);
  b.SetBevelWidthOuter(2);
  c.SetBevel(b);
}

// A fill panel that counts its paints.
class CountingPanel : public TKitPanelFill {
 public:
  using TKitPanelFill::TKitPanelFill;
  int paints = 0;

 protected:
  void paint(platform::Canvas& c) override {
    ++paints;
    TKitPanelFill::paint(c);
  }
};

// A picture panel on a shown form, with a windowless child on it.
struct PanelScene {
  QWidget form;
  CountingPanel panel{&form};
  TKitGraphicControl child{&panel};
  PanelScene() {
    form.resize(200, 140);
    panel.setBounds(0, 0, 120, 80);
    form.show();
    SetBitmapFill(panel, Picture(120, 80));
    child.setColor(colors::Red);
    child.SetBounds(17, 11, 40, 30);
    child.show();
    panel.ensurePainted();
  }
};

TEST(KitGraphicControl, Defaults) {
  TKitGraphicControl c;
  EXPECT_EQ(c.width(), 30);
  EXPECT_EQ(c.height(), 30);
  EXPECT_TRUE(c.Transparent());
  EXPECT_FALSE(c.Opaque());
  EXPECT_TRUE(c.Replicatable());
  EXPECT_TRUE(c.GetEmpty());
  EXPECT_EQ(c.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(c.kind(), platform::ControlKind::Graphic);
  EXPECT_FALSE(c.CheckOptimized());  // no kit parent
  EXPECT_EQ(c.BevelExt(), 0);
  EXPECT_TRUE(c.IMLEmpty());
  TKitControl plain;
  EXPECT_FALSE(plain.CheckOptimized());
}

TEST(KitGraphicControl, SetBoundsReportsWhatChanged) {
  struct Case {
    Rect to;  // left, top, width, height
    bool pos, size;
  };
  const std::vector<Case> cases = {
      {{10, 20, 30, 40}, false, false},  // the same rectangle: nothing
      {{11, 20, 30, 40}, true, false},   // a move alone
      {{10, 20, 31, 40}, false, true},   // a size change alone
      {{12, 22, 35, 45}, true, true},
  };
  for (const Case& c : cases) {
    TKitControl k;
    k.SetBounds(10, 20, 30, 40);
    std::vector<TKitBoundsChangeStates> seen;
    k.OnBoundsChange = [&](TKitControl&, TKitBoundsChangeStates s) { seen.push_back(s); };
    k.SetBounds(c.to.left, c.to.top, c.to.right, c.to.bottom);
    if (!c.pos && !c.size) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Has(TKitBoundsChangeState::bcPos), c.pos);
    EXPECT_EQ(seen[0].Has(TKitBoundsChangeState::bcSize), c.size);
  }
  // Nothing while loading.
  TKitControl k;
  int fired = 0;
  k.OnBoundsChange = [&](TKitControl&, TKitBoundsChangeStates) { ++fired; };
  k.BeginLoading();
  k.SetBounds(1, 2, 3, 4);
  k.EndLoading();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(k.geometry(), QRect(1, 2, 3, 4));
}

TEST(KitGraphicControl, MouseEnterAndExitOnlyWhileEnabled) {
  for (bool enabled : {true, false}) {
    TKitControl k;
    k.setEnabled(enabled);
    int enter = 0, exit = 0;
    k.OnMouseEnter = [&](platform::Control&) { ++enter; };
    k.OnMouseExit = [&](platform::Control&) { ++exit; };
    QEnterEvent in(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&k, &in);
    QEvent out(QEvent::Leave);
    QApplication::sendEvent(&k, &out);
    EXPECT_EQ(enter, enabled ? 1 : 0);
    EXPECT_EQ(exit, enabled ? 1 : 0);
  }
}

TEST(KitGraphicControl, TransparentChildShowsTheParentsBackBitmap) {
  PanelScene s;
  ASSERT_NE(s.panel.OwnBack(), nullptr);
  ASSERT_TRUE(s.child.CheckOptimized());
  s.child.ensurePainted();
  // Not its own Color: the panel's picture at its place.
  EXPECT_TRUE(SameArea(s.child.surface(), s.child.clientRect(), *s.panel.OwnBack(), {17, 11}));

  // With a bevel: the frame is drawn, the inside still shows the picture
  // (checked a pixel clear of the frame's mitred corners).
  SetFramedBevel(s.child);
  s.child.ensurePainted();
  EXPECT_EQ(s.child.BevelExt(), 2);
  EXPECT_EQ(s.child.surface().pixel(0, 15), platform::ResolveRgb(colors::BtnHighlight));
  EXPECT_TRUE(SameArea(s.child.surface(), Rect(3, 3, 37, 27), *s.panel.OwnBack(), {20, 14}));

  // Moved and resized: the new place's picture.
  s.child.SetBounds(50, 30, 44, 36);
  s.child.ensurePainted();
  EXPECT_TRUE(SameArea(s.child.surface(), Rect(3, 3, 41, 33), *s.panel.OwnBack(), {53, 33}));

  // A new background reaches the child (CM_KITBACKCHANGED from the panel).
  SetBitmapFill(s.panel, Quadrants());
  s.child.ensurePainted();
  EXPECT_TRUE(SameArea(s.child.surface(), Rect(3, 3, 41, 33), *s.panel.OwnBack(), {53, 33}));
}

TEST(KitGraphicControl, TransparentWithoutBackBitmapShowsTheParentsFace) {
  QWidget form;
  form.resize(100, 100);
  TKitBackPanel panel(&form);  // no picture: no back bitmap
  panel.setBounds(0, 0, 80, 80);
  panel.setColor(colors::Teal);
  TKitGraphicControl child(&panel);
  child.setColor(colors::Red);
  child.SetBounds(10, 10, 20, 20);
  form.show();
  EXPECT_FALSE(child.CheckOptimized());
  child.ensurePainted();
  EXPECT_TRUE(AllOf(child.surface(), child.clientRect(), colors::Teal));

  // The parent's new colour shows after the parent repaints.
  panel.setColor(colors::Olive);
  child.ensurePainted();
  EXPECT_TRUE(AllOf(child.surface(), child.clientRect(), colors::Olive));
}

TEST(KitGraphicControl, SwitchingTransparentOffRepaintsAtOnceWithoutTheParent) {
  PanelScene s;
  s.child.ensurePainted();
  const int parentPaints = s.panel.paints;
  s.child.SetTransparent(false);
  EXPECT_TRUE(s.child.Opaque());
  EXPECT_FALSE(s.child.paintPending());  // painted before the setter returned
  EXPECT_TRUE(AllOf(s.child.surface(), s.child.clientRect(), colors::Red));
  EXPECT_EQ(s.panel.paints, parentPaints);

  // Back to transparent: only invalidated; the next paint shows the picture.
  s.child.SetTransparent(true);
  EXPECT_TRUE(s.child.paintPending());
  s.child.ensurePainted();
  EXPECT_TRUE(SameArea(s.child.surface(), s.child.clientRect(), *s.panel.OwnBack(), {17, 11}));
}

TEST(KitGraphicControl, DesignOutlineOnlyInDesignMode) {
  for (bool designing : {false, true}) {
    PanelScene s;
    s.child.SetDesigning(designing);
    s.child.GetChange(nullptr);
    s.child.ensurePainted();
    const bool black = s.child.surface().pixel(0, 0) == platform::ResolveRgb(colors::Black);
    EXPECT_EQ(black, designing);
    EXPECT_TRUE(SameArea(s.child.surface(), Rect(1, 1, 39, 29), *s.panel.OwnBack(), {18, 12}));
  }
}

TEST(KitGraphicControl, StaysBelowWindowedSiblings) {
  QWidget form;
  TKitPanelFill windowed(&form);
  TKitGraphicControl first(&form);
  TKitGraphicControl second(&form);
  const QObjectList kids = form.children();
  const auto at = [&](QObject* o) { return kids.indexOf(o); };
  EXPECT_LT(at(&first), at(&windowed));
  EXPECT_LT(at(&second), at(&windowed));
  EXPECT_LT(at(&first), at(&second));  // windowless ones keep their order
}

// ---- The form fill

struct MdiScene {
  QMainWindow main;
  QMdiArea* area = new QMdiArea;
  TKitFormFill* fill;
  MdiScene() {
    main.setCentralWidget(area);
    main.resize(400, 300);
    fill = new TKitFormFill(&main);
    fill->BeginLoading();
    fill->FillObject().SetFillStyle(TKitFillStyle::sfBitmap);
    fill->FillObject().SetTileMode(TKitTileMode::tmStretch);
    fill->FillObject().SetOptions({TKitFillOption::foGrUseBitmap});
    fill->FillObject().SetBitmap(Quadrants());
    fill->EndLoading();  // Loaded: the client area is hooked
    main.show();
  }
  QImage Shot() { return area->viewport()->grab().toImage(); }
};

// The quadrant colours at the quarter points of the image.
bool ShowsQuadrants(const QImage& img) {
  const int w = img.width(), h = img.height();
  const auto at = [&](int x, int y) { return platform::FromQColor(img.pixelColor(x, y)); };
  return at(w / 4, h / 4) == colors::Red && at(3 * w / 4, h / 4) == colors::Lime &&
         at(w / 4, 3 * h / 4) == colors::Blue && at(3 * w / 4, 3 * h / 4) == colors::Yellow;
}

TEST(KitFormFill, StretchesThePictureOverTheMdiClientArea) {
  MdiScene s;
  EXPECT_EQ(s.fill->WndHandle(), s.area->viewport());
  EXPECT_EQ(s.fill->MDIForm(), 2);
  EXPECT_TRUE(s.fill->EraseBack());  // a stretched picture depends on the size
  EXPECT_TRUE(ShowsQuadrants(s.Shot()));

  // After a resize the picture covers the whole new area.
  s.main.resize(640, 480);
  QApplication::processEvents();
  EXPECT_TRUE(s.fill->Flag());
  const QImage big = s.Shot();
  EXPECT_EQ(big.size(), s.area->viewport()->size());
  EXPECT_TRUE(ShowsQuadrants(big));
  EXPECT_EQ(platform::FromQColor(big.pixelColor(big.width() - 1, big.height() - 1)), colors::Yellow);
}

TEST(KitFormFill, DisabledOrEmptyLeavesTheAreasOwnBackground) {
  MdiScene s;
  s.fill->SetEnabled(false);
  EXPECT_FALSE(ShowsQuadrants(s.Shot()));
  s.fill->SetEnabled(true);
  EXPECT_TRUE(ShowsQuadrants(s.Shot()));
  s.fill->FillObject().SetFillStyle(TKitFillStyle::sfNone);  // empty fill object
  EXPECT_FALSE(ShowsQuadrants(s.Shot()));
  platform::Bitmap probe(10, 10);
  EXPECT_FALSE(s.fill->PaintClientArea(probe.canvas()));
}

TEST(KitFormFill, OwnerDrawFillsWithTheFormColourThenCallsOnPaint) {
  MdiScene s;
  QPalette pal = s.main.palette();
  pal.setColor(QPalette::Window, Qt::darkCyan);
  s.main.setPalette(pal);
  Rect given;
  int calls = 0;
  s.fill->OnPaint = [&](TKitCustomFormFill&, platform::Canvas& c, const Rect& r) {
    ++calls;
    given = r;
    c.brush().setColor(colors::Red);
    c.fillRect(Rect(0, 0, 5, 5));
  };
  s.fill->SetPaintMode(TKitPaintMode::pcOwnerDraw);
  EXPECT_TRUE(s.fill->EraseBack());
  const QImage img = s.Shot();
  EXPECT_GE(calls, 1);
  EXPECT_EQ(given, Rect(0, 0, img.width(), img.height()));
  EXPECT_EQ(platform::FromQColor(img.pixelColor(2, 2)), colors::Red);
  EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::darkCyan));

  // Without DefaultFill only the handler paints.
  s.fill->SetDefaultFill(false);
  platform::Bitmap probe(img.width(), img.height());
  probe.canvas().brush().setColor(colors::Lime);
  probe.canvas().fillRect(probe.rect());
  EXPECT_TRUE(s.fill->PaintClientArea(probe.canvas()));
  EXPECT_EQ(probe.pixel(50, 50), platform::ResolveRgb(colors::Lime));
}

TEST(KitFormFill, GradientIsCachedUntilTheSizeOrSettingsChange) {
  MdiScene s;
  TKitGradient g;
  g.SetColor(colors::Navy);
  g.SetEndColor(colors::White);
  s.fill->FillObject().SetGradient(g);
  s.fill->FillObject().SetFillStyle(TKitFillStyle::sfGradient);
  s.Shot();
  // The cache's image keeps its key until it is rendered again.
  const qint64 built = s.fill->GradientCache().image().cacheKey();
  EXPECT_FALSE(s.fill->GradientCache().empty());
  EXPECT_FALSE(s.fill->Flag());
  s.Shot();
  s.Shot();
  EXPECT_EQ(s.fill->GradientCache().image().cacheKey(), built);  // reused, not rebuilt per paint
  EXPECT_EQ(s.fill->GradientCache().width(), s.area->viewport()->width());
  s.main.resize(500, 350);
  QApplication::processEvents();
  s.Shot();
  const qint64 rebuilt = s.fill->GradientCache().image().cacheKey();
  EXPECT_NE(rebuilt, built);
  s.Shot();
  EXPECT_EQ(s.fill->GradientCache().image().cacheKey(), rebuilt);
  EXPECT_EQ(s.fill->GradientCache().width(), s.area->viewport()->width());
  // Leaving the gradient drops the cache.
  s.fill->FillObject().SetFillStyle(TKitFillStyle::sfBrush);
  EXPECT_TRUE(s.fill->GradientCache().empty());
}

}  // namespace
