// The widget kit's graphic controls and form fill, drawn for a human look (scripts/screens).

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
#include "tests/tools/screens/sheets/Sheets.h"

using namespace kit;
using platform::Bitmap;
using platform::Colour;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;

using kittest::Picture;
using kittest::Quadrants;

namespace {

void SetBitmapFill(TKitCustomPanelFill& p, const Bitmap& picture) {
  p.FillObject().SetFillStyle(TKitFillStyle::sfBitmap);
  p.FillObject().SetTileMode(TKitTileMode::tmNone);
  p.FillObject().SetBitmap(picture);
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

// A raised frame two pixels wide (a transparent bevel leaves its border
// colour out, so the frame is the bevel lines themselves).
void SetFramedBevel(TKitGraphicControl& c) {
  TKitBevel b;
  b.SetBevelStyleOuter(TKitBevelStyle::bvRaised);
  b.SetBevelWidthOuter(2);
  c.SetBevel(b);
}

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

}  // namespace

TEST(KitSheets, GraphicControlsAndFormFill) {
  const std::filesystem::path dir = sheets::OutDir();
  PanelScene s;
  SetFramedBevel(s.child);  // transparent, framed
  TKitGraphicControl opaque(&s.panel);
  opaque.setColor(colors::Red);
  opaque.SetBounds(70, 40, 40, 30);
  opaque.SetTransparent(false);
  TKitBevel raised;
  raised.SetBevelStyleOuter(TKitBevelStyle::bvRaised);
  raised.SetBevelWidthOuter(2);
  opaque.SetBevel(raised);
  opaque.show();
  s.child.ensurePainted();
  opaque.ensurePainted();

  MdiScene m;
  m.main.resize(240, 160);
  QApplication::processEvents();
  const QImage mdi = m.Shot();

  Bitmap sheet(140 + mdi.width() + 10, std::max(100, mdi.height() + 20));
  sheet.canvas().brush().setColor(colors::Silver);
  sheet.canvas().fillRect(sheet.rect());
  sheet.canvas().draw(10, 10, s.panel.surface());
  sheet.canvas().draw(10 + s.child.x(), 10 + s.child.y(), s.child.surface());
  sheet.canvas().draw(10 + opaque.x(), 10 + opaque.y(), opaque.surface());
  sheet.canvas().draw(140, 10, Bitmap(mdi));
  EXPECT_TRUE(sheet.savePng(dir / "kit_graphic_controls.png"));
}
