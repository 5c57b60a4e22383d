/*
 * Checks the look of a bitmap button by sampling pixels of its surface and by reading the text and
 * glyph calls recorded on its canvas. Tests that look at the drawing start from MuteSwitch, an
 * already painted button on a navy panel, and compare an edge pixel with OuterRing to tell raised
 * from pressed. Mouse and state changes are expected to show at once, while the transparency tests
 * call ensurePainted before they read a pixel.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <string>

#include "controls/IcColBitBtn.h"
#include "tests/controls/InputSim.h"

using namespace controls;
using platform::Colour;
namespace colors = platform::colors;

namespace {

// A mixer strip's mute switch on a panel: "M" in black, red when on, a plain
// silver face.
struct MuteSwitch {
  // Must stay ahead of btn: members are built in this order, and the button is created as a child
  // of the panel, which owns it.
  platform::Control panel;
  TIcColBitBtn& btn;
  platform::CallRecorder rec;
  MuteSwitch() : btn(*new TIcColBitBtn(&panel)) {
    panel.setSize(200, 100);
    panel.setColor(colors::Navy);
    btn.setBounds(10, 10, 65, 33);
    btn.SetMode(mSwitch);
    btn.SetTextOn("M");
    btn.SetTextOff("M");
    btn.SetTextColOn(colors::Red);
    btn.GradBtnFace.setVisible(false);
    btn.ensurePainted();
    // Attached after the first paint, so the record holds only what the tests cause.
    btn.canvas().setRecorder(&rec);
  }
  // Members are destroyed in reverse order, so rec goes before the panel and its button. Detaching
  // it here keeps the canvas from holding a dead recorder.
  ~MuteSwitch() { btn.canvas().setRecorder(nullptr); }
  // The last text drawn in the text colour (the 3D copies come first).
  platform::CanvasCall LastText() {
    const auto texts = rec.of("textOut");
    return texts.empty() ? platform::CanvasCall{} : texts.back();
  }
  Colour px(int x, int y) { return btn.surface().pixel(x, y); }
};

// The outer ring's top-left colour, raised or pressed.
Colour OuterRing(const TIcBtnBevel& b, bool raised) {
  // This is step 1 of Width steps, a quarter of the way at the default width 4. Pressed uses the
  // shadow pair and runs it from To towards From.
  return raised ? IcCalcColor(b.HighlightColFrom(), b.HighlightColTo(), b.Width(), 1)
                : IcCalcColor(b.ShadowColTo(), b.ShadowColFrom(), b.Width(), 1);
}

}  // namespace

TEST(ColBitBtn, Defaults) {
  TIcColBitBtn b;
  EXPECT_EQ(b.width(), 65);
  EXPECT_EQ(b.height(), 33);
  EXPECT_EQ(b.Mode(), mButton);
  EXPECT_EQ(b.StatusInt(), 0u);
  EXPECT_EQ(b.ButtonBevel.Width(), 4);
  EXPECT_TRUE(b.GradBtnFace.Visible());
  EXPECT_TRUE(b.textFont().bold());
  EXPECT_TRUE(b.CheckedOptions().has(coBevel));
}

TEST(ColBitBtn, SwitchClickTurnsTheTextRed) {
  MuteSwitch m;
  // Row 5 lies inside the 4-pixel bevel and shows the face; (0, 10), used below, lies on the outer
  // ring.
  EXPECT_EQ(m.px(32, 5), colors::Silver);
  inputsim::Click(&m.btn, {30, 15});
  EXPECT_TRUE(m.btn.Checked());
  EXPECT_EQ(m.LastText().text, "M");
  EXPECT_EQ(m.LastText().fontColor, colors::Red);
  EXPECT_EQ(m.px(32, 5), colors::Silver);                       // ColorOn equals ColorOff
  EXPECT_EQ(m.px(0, 10), OuterRing(m.btn.ButtonBevel, false));  // checked looks pressed
  // Without this, LastText could return the first click's red text if the second click drew
  // nothing.
  m.rec.clear();
  inputsim::Click(&m.btn, {30, 15});
  EXPECT_FALSE(m.btn.Checked());
  EXPECT_EQ(m.LastText().fontColor, colors::Black);
  EXPECT_EQ(m.px(0, 10), OuterRing(m.btn.ButtonBevel, true));
}

TEST(ColBitBtn, PushButtonLooksPressedWhileHeld) {
  MuteSwitch m;
  m.btn.SetMode(mButton);
  m.rec.clear();
  // The record was just cleared, so the position read next comes from the redraw this change
  // causes. It is the raised position, and a press shifts it one pixel right and down.
  m.btn.SetText3D(false);
  const platform::Point up = m.LastText().points.at(0);
  EXPECT_EQ(m.px(0, 10), OuterRing(m.btn.ButtonBevel, true));
  inputsim::Press(&m.btn, {30, 15});
  EXPECT_EQ(m.px(0, 10), OuterRing(m.btn.ButtonBevel, false));
  const platform::Point down = m.LastText().points.at(0);
  EXPECT_EQ(down.x, up.x + 1);
  EXPECT_EQ(down.y, up.y + 1);
  inputsim::Release(&m.btn, {30, 15});
  EXPECT_FALSE(m.btn.Checked());
  EXPECT_EQ(m.px(0, 10), OuterRing(m.btn.ButtonBevel, true));
  EXPECT_EQ(m.LastText().points.at(0), up);
}

TEST(ColBitBtn, DisabledButtonShowsItsDisabledLook) {
  MuteSwitch m;
  platform::Bitmap strip(20, 10);  // two images: dark blue, then yellow
  strip.canvas().brush().setColor(colors::Navy);
  strip.canvas().fillRect(platform::Rect(0, 0, 10, 10));
  strip.canvas().brush().setColor(colors::Yellow);
  strip.canvas().fillRect(platform::Rect(10, 0, 20, 10));
  // This is the bottom-left pixel, and its colour must be in place before SetGlyph takes the
  // strip.
  strip.setPixel(0, 9, colors::Fuchsia);  // the transparent colour
  m.btn.SetGlyph(strip);
  m.btn.SetNumGlyph(2);
  EXPECT_EQ(m.btn.Glyph().transparentColor(), colors::Fuchsia);
  m.btn.setEnabled(false);
  EXPECT_EQ(m.px(32, 5), Colour{0xA0A0A0});
  EXPECT_EQ(m.LastText().fontColor, colors::Gray);
  const auto glyphs = m.rec.of("drawTransparent");
  ASSERT_FALSE(glyphs.empty());
  // Two images in a strip 20 wide are 10 wide each, so image 1 starts at x = 10.
  EXPECT_EQ(glyphs.back().points.at(0), (platform::Point{10, 0}));  // image 1
  inputsim::Click(&m.btn, {30, 15});
  EXPECT_FALSE(m.btn.Checked());
}

TEST(ColBitBtn, EmptyOffTextShowsTheOnText) {
  MuteSwitch m;
  m.btn.SetTextOn("On");
  m.btn.SetTextOff("");
  // An empty off text falls back to the on text; once both are set, each state shows its own.
  EXPECT_EQ(m.LastText().text, "On");
  m.btn.SetTextOff("Off");
  EXPECT_EQ(m.LastText().text, "Off");
  m.btn.SetChecked(true);
  EXPECT_EQ(m.LastText().text, "On");
}

TEST(ColBitBtn, FlatButtonShowsItsBevelOnlyUnderTheMouse) {
  MuteSwitch m;
  m.btn.SetFlat(true);
  // With the bevel hidden, the face reaches the very edge, where the ring would be.
  EXPECT_EQ(m.px(0, 10), colors::Silver);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&m.btn, &enter);
  EXPECT_TRUE(m.btn.MouseInControl());
  EXPECT_EQ(m.px(0, 10), OuterRing(m.btn.ButtonBevel, true));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&m.btn, &leave);
  EXPECT_EQ(m.px(0, 10), colors::Silver);
}

TEST(ColBitBtn, TransparentFaceShowsTheParent) {
  MuteSwitch m;
  m.btn.SetTransparent(true);
  m.btn.ensurePainted();
  EXPECT_EQ(m.px(32, 5), colors::Navy);
  m.panel.setColor(colors::Teal);  // the parent's new face reaches the button
  m.btn.ensurePainted();
  EXPECT_EQ(m.px(32, 5), colors::Teal);
  m.btn.SetTransparent(false);
  m.btn.GradBtnFace.setVisible(true);  // the usual gradient face, over the parent
  m.btn.ensurePainted();
  const Colour top = m.px(32, 4);  // the light end, inside the bevel
  // Equal red and blue rule out the teal parent showing through, and a value above 0xC0 is lighter
  // than silver.
  EXPECT_EQ(platform::RedOf(top), platform::BlueOf(top));
  EXPECT_GT(platform::RedOf(top), 0xC0);
}

TEST(ColBitBtn, EmptyGlyphResetsTheImageCount) {
  TIcColBitBtn b;
  b.SetNumGlyph(3);
  // A count of 0 is refused and 3 stays; the empty bitmap below is what brings it back to 1.
  b.SetNumGlyph(0);
  EXPECT_EQ(b.NumGlyph(), 3);
  b.SetGlyph(platform::Bitmap());
  EXPECT_EQ(b.NumGlyph(), 1);
}
