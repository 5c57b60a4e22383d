// Placement, measuring, 3D captions (checked through the canvas recorder),
// text-and-glyph layout, button faces, font strings and window placement.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/KitBmp.h"
#include "kit/KitText.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using platform::Bitmap;
namespace colors = platform::colors;
using TDS = TKitThreeDStyle;

namespace {
// A known white background lets the pixel tests tell painted pixels from untouched ones.
Bitmap White(int w, int h) {
  Bitmap b(w, h);
  b.canvas().brush().setColor(colors::White);
  b.canvas().fillRect(b.rect());
  return b;
}
// The size of text depends on the fonts of the machine, so the tests compare with measured widths
// and heights instead of fixed numbers.
platform::Font Arial() {
  return platform::Font("Arial", 10, colors::Black);
}
}  // namespace

TEST(KitAlignRect, NinePositions) {
  const Rect inner(0, 0, 10, 10), outer(0, 0, 100, 50);
  EXPECT_EQ(KitAlignRect(TKitAlignment::agBottomRight, inner, outer), Rect(90, 40, 100, 50));
  EXPECT_EQ(KitAlignRect(TKitAlignment::agCenter, inner, outer), Rect(45, 20, 55, 30));
  EXPECT_EQ(KitAlignRect(TKitAlignment::agTopLeft, inner, outer), Rect(0, 0, 10, 10));
  // An outer rectangle away from the origin shows that its position is added: x is 105 - 10 = 95
  // and y is 5 + (50 - 10) / 2 = 25.
  EXPECT_EQ(KitAlignRect(TKitAlignment::agCenterRight, inner, Rect(5, 5, 105, 55)), Rect(95, 25, 105, 35));
  // 12 is outside the nine positions and falls back to the top left of the outer rectangle.
  EXPECT_EQ(KitAlignRect(static_cast<TKitAlignment>(12), inner, Rect(5, 5, 105, 55)), Rect(5, 5, 15, 15));
}

TEST(KitDrawTextCalc, EmptyCaptionAndDepths) {
  const platform::Font f = Arial();
  // The small bitmap is never drawn on; its canvas serves to measure text in the same font.
  Bitmap probe(1, 1);
  probe.canvas().font() = f;
  const int line = probe.canvas().textHeight(" ");
  // The rectangle is both input and output: it goes in as the available space and comes back with
  // the measured size, so each call needs a fresh one.
  Rect empty(0, 0, 200, 100);
  KitDrawTextCalc("", nullptr, empty, f, false, true, 0, 0);
  EXPECT_EQ(empty.height(), line + 2);  // one line, plus (Border + 1) x 2
  // A lone ampersand has no visible character and must measure like an empty caption, one line
  // high.
  Rect amp(0, 0, 200, 100);
  KitDrawTextCalc("&", nullptr, amp, f, false, true, 0, 0);
  EXPECT_EQ(amp, empty);

  Rect plain(0, 0, 200, 100), shadow(0, 0, 200, 100), sunkenShadow(0, 0, 200, 100);
  KitDrawTextCalc("Caption", nullptr, plain, f, false, false, 0, 0);
  TKit3DCaption cap;
  cap.SetStyle(TDS::tdShadow);
  cap.SetShadowDepth(2);
  KitDrawTextCalc("Caption", &cap, shadow, f, false, false, 0, 0);
  // The depth counts once per direction, not on both sides. tdShadow adds its shadow depth of 2,
  // and tdSunkenShadow below adds shadow and light depth, 2 + 4 = 6.
  EXPECT_EQ(shadow.width(), plain.width() + 2);
  EXPECT_EQ(shadow.height(), plain.height() + 2);
  cap.SetStyle(TDS::tdSunkenShadow);
  cap.SetLightDepth(4);
  KitDrawTextCalc("Caption", &cap, sunkenShadow, f, false, false, 0, 0);
  EXPECT_EQ(sunkenShadow.height(), plain.height() + 6);
  Rect border(0, 0, 200, 100);
  KitDrawTextCalc("Caption", nullptr, border, f, false, false, 2, 0);
  // The border of 2 counts on the left and on the right, hence 4.
  EXPECT_EQ(border.width(), plain.width() + 4);
  EXPECT_EQ(KitGet3DTextHeight(&cap, f), probe.canvas().textHeight("W") + 6);
}

TEST(KitDrawTextExt, PartEditorCaptionLayers) {
  Bitmap b = White(200, 60);
  platform::CallRecorder rec;
  b.canvas().setRecorder(&rec);
  b.canvas().font() = Arial();
  b.canvas().font().setBold(true);
  TKit3DCaption cap;
  cap.SetStyle(TDS::tdSunkenShadow);
  cap.SetLightDepth(4);
  cap.SetShadowDepth(2);
  cap.SetTracing(5);
  KitDrawTextExt(b.canvas(), "Part", &cap, Rect(10, 10, 190, 50), 0, {TKitDrawTextStyle::dtEnabled}, nullptr);
  const auto texts = rec.of("textOut");
  // Three layers, with the face last so that it covers the others: the shadow at the origin 10,
  // the light at 10 + 2 + 4 = 16 and the face at 10 + 2 = 12. The whole caption thus extends down
  // and right from the given corner, matching the 6 extra pixels of the measurement.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].points[0], (platform::Point{10, 10}));
  EXPECT_EQ(texts[0].fontColor, colors::BtnShadow);
  EXPECT_EQ(texts[1].points[0], (platform::Point{16, 16}));
  EXPECT_EQ(texts[1].fontColor, colors::BtnHighlight);
  EXPECT_EQ(texts[2].points[0], (platform::Point{12, 12}));
  EXPECT_EQ(texts[2].fontColor, colors::Black);
  for (const auto& t : texts) EXPECT_EQ(t.charExtra, 5);
  // The spacing of 5 applies to all three layers but must not remain on the canvas, where it would
  // spread text drawn later. The font colour, changed for each layer, is restored too.
  EXPECT_EQ(b.canvas().textCharacterExtra(), 0);
  EXPECT_EQ(b.canvas().font().color(), colors::Black);
}

TEST(KitDrawTextExt, LayerTablesAndDisabledStyles) {
  struct Case {
    TDS style;
    TKitDisabledStyle disabled;
    bool enabled;
    std::vector<platform::Point> at;  // for LD 1, SD 2, origin (0, 0)
    Colour face;
  };
  // The offsets stand in drawing order, and the last one is the face, whose colour is checked
  // through texts.back(). For tdRaisedShadow the shadow lies at 1 + 2 = 3 and the face at 1.
  // tdExtrude draws one copy per pixel of shadow depth, from 0 up to the face at 2.
  const std::vector<Case> cases = {
      {TDS::tdNone, TKitDisabledStyle::dsAuto, true, {{0, 0}}, colors::Black},
      {TDS::tdSunken, TKitDisabledStyle::dsAuto, true, {{1, 1}, {0, 0}}, colors::Black},
      {TDS::tdRaised, TKitDisabledStyle::dsAuto, true, {{0, 0}, {1, 1}}, colors::Black},
      {TDS::tdRaisedShadow, TKitDisabledStyle::dsAuto, true, {{3, 3}, {0, 0}, {1, 1}}, colors::Black},
      {TDS::tdShadow, TKitDisabledStyle::dsAuto, true, {{2, 2}, {0, 0}}, colors::Black},
      {TDS::tdExtrude, TKitDisabledStyle::dsAuto, true, {{0, 0}, {1, 1}, {2, 2}}, colors::Black},
      // Disabled: ds3d draws sunken in grey text whatever the style ...
      {TDS::tdShadow, TKitDisabledStyle::ds3d, false, {{1, 1}, {0, 0}}, colors::GrayText},
      // ... dsNone keeps the normal colour and style ...
      {TDS::tdShadow, TKitDisabledStyle::dsNone, false, {{2, 2}, {0, 0}}, colors::Black},
      // ... dsStandard keeps the style in grey text.
      {TDS::tdShadow, TKitDisabledStyle::dsStandard, false, {{2, 2}, {0, 0}}, colors::GrayText},
  };
  for (const Case& c : cases) {
    Bitmap b = White(100, 40);
    platform::CallRecorder rec;
    b.canvas().setRecorder(&rec);
    b.canvas().font() = Arial();
    TKit3DCaption cap;
    cap.SetStyle(c.style);
    cap.SetDisabledStyle(c.disabled);
    cap.SetLightDepth(1);
    cap.SetShadowDepth(2);
    KitDrawTextExt(b.canvas(), "Ab", &cap, Rect(0, 0, 100, 40), 0,
                   c.enabled ? TKitDrawTextStyles{TKitDrawTextStyle::dtEnabled} : TKitDrawTextStyles{},
                   nullptr);
    const auto texts = rec.of("textOut");
    ASSERT_EQ(texts.size(), c.at.size()) << static_cast<int>(c.style);
    for (std::size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(texts[i].points[0], c.at[i]) << static_cast<int>(c.style);
    EXPECT_EQ(texts.back().fontColor, c.face) << static_cast<int>(c.style);
  }
  // Nothing for an empty text or rectangle.
  Bitmap b = White(10, 10);
  platform::CallRecorder rec;
  b.canvas().setRecorder(&rec);
  TKit3DCaption cap;
  // The rectangle of width 0 is as good as an empty text: the function must return before it
  // touches the canvas, so not even a fill or a copy is recorded.
  KitDrawTextExt(b.canvas(), "", &cap, Rect(0, 0, 10, 10), 0, {}, nullptr);
  KitDrawTextExt(b.canvas(), "x", &cap, Rect(0, 0, 0, 10), 0, {}, nullptr);
  EXPECT_TRUE(rec.calls.empty());
}

TEST(KitDrawTextAndGlyph, SideBySideBlock) {
  Bitmap b = White(200, 100);
  b.canvas().font() = Arial();
  Rect m(0, 0, 200, 100);
  // The text is measured on its own first, so the expected layout can be written in terms of tw
  // and th on any machine.
  KitDrawTextCalcExt(b.canvas(), "Go", nullptr, m, false, false, 0, 0);
  const int tw = m.width(), th = m.height();
  Bitmap glyph(16, 16);
  TKitGlyphTextLayout layout;
  layout.SetAlignText2Glyph(TKitTextArrange::taLeft);
  layout.SetSpacing(4);
  const TKitTextGlyphRects r =
      KitDrawTextAndGlyph(b.canvas(), "Go", nullptr, Rect(0, 0, 200, 100), &glyph, nullptr, layout, false,
                          false, false, {TKitDrawTextStyle::dtCalculate}, 0);
  // The block is as high as the taller of text and glyph, and each is centred in that height by
  // itself. The glyph starts at tw + 4, the text's width plus the spacing; the text's shift of one
  // pixel does not push it further.
  const int bh = std::max(th, 16);
  // Top-left alignment: the block at (0, 0), the text one pixel right and down.
  EXPECT_EQ(r.TextRect, Rect::fromSize(1, 1 + (bh - th) / 2, tw, th));
  EXPECT_EQ(r.GlyphRect, Rect::fromSize(tw + 4, (bh - 16) / 2, 16, 16));
  EXPECT_EQ(r.FocusRect, r.Whole.inflated(2, 2));
}

TEST(KitDrawTextAndGlyph, StackedCentredAndFocusRules) {
  Bitmap b = White(100, 100);
  b.canvas().font() = Arial();
  Bitmap glyph = White(20, 10);
  TKitGlyphTextLayout layout(TKitAlignment::agCenter);
  layout.SetAlignText2Glyph(TKitTextArrange::taBottom);
  layout.SetSpacing(0);
  const auto none = KitDrawTextAndGlyph(b.canvas(), "", nullptr, Rect(0, 0, 100, 100), &glyph, nullptr,
                                        layout, false, false, false, {}, 0);
  // With no text the glyph alone is centred: (100 - 20) / 2 = 40 and (100 - 10) / 2 = 45. Without
  // options the focus rectangle is the whole area less 1 on each side.
  EXPECT_EQ(none.GlyphRect, Rect(40, 45, 60, 55));
  EXPECT_EQ(none.FocusRect, Rect(1, 1, 99, 99));
  const auto g =
      KitDrawTextAndGlyph(b.canvas(), "", nullptr, Rect(0, 0, 100, 100), &glyph, nullptr, layout, false,
                          false, false, {TKitDrawTextStyle::dtRectText, TKitDrawTextStyle::dtRectGlyph}, 0);
  // Asked to enclose text and glyph, the focus rectangle shrinks to the glyph, as an empty text
  // contributes nothing.
  EXPECT_EQ(g.FocusRect, g.GlyphRect);
  // Arrow strip on a button layout: 3 + 2 x 3 - 1 = 8 pixels beside the glyph.
  TKitButtonLayout button;
  button.SetArrow(true);
  button.SetArrowPosition(TKitArrowPosition::apLeftGlyph);
  const auto a = KitDrawTextAndGlyph(b.canvas(), "", nullptr, Rect(0, 0, 100, 100), &glyph, nullptr, button,
                                     false, false, false, {TKitDrawTextStyle::dtEnabled}, 0);
  // The strip of 8 belongs to the centred block: 8 + 20 = 28 wide, starting at (100 - 28) / 2 =
  // 36, with the glyph at 36 + 8 = 44.
  EXPECT_EQ(a.GlyphRect, Rect(44, 45, 64, 55));  // block 28 wide at 36, glyph moved right by 8
  EXPECT_EQ(b.pixel(36, 48), colors::Black);     // the arrow: top row at the strip, centred on the glyph
  EXPECT_EQ(b.pixel(35, 48), colors::White);
}

TEST(KitDrawBtnFace, IntegratedUpAndPressed) {
  // The button face is a system colour, so it is resolved to the RGB value that the bitmap's
  // pixels hold.
  const Colour face = platform::ResolveRgb(colors::BtnFace);
  Bitmap up = White(20, 20);
  Rect r(0, 0, 20, 20);
  KitDrawBtnFace(up.canvas(), false, r, TKitUserButtonStyle::ubsIntegrated, TKitButtonState::bsUp, 0,
                 colors::BtnFace);
  // The rectangle is shrunk to the area left for the content, here by 3 on every side. Pressed, it
  // keeps its size of 14 but moves by 1 right and down, which makes the caption follow the button.
  EXPECT_EQ(r, Rect(3, 3, 17, 17));
  EXPECT_EQ(up.pixel(19, 10), colors::Black);  // right outline
  EXPECT_EQ(up.pixel(10, 19), colors::Black);  // bottom outline
  EXPECT_EQ(up.pixel(0, 10), face);            // left and top repainted
  EXPECT_EQ(up.pixel(10, 0), face);
  EXPECT_EQ(up.pixel(1, 10), colors::White);  // inner top-left frame
  EXPECT_EQ(up.pixel(10, 1), colors::White);
  EXPECT_EQ(up.pixel(18, 10), colors::Gray);  // inner right and bottom
  EXPECT_EQ(up.pixel(10, 18), colors::Gray);
  Bitmap down = White(20, 20);
  Rect d(0, 0, 20, 20);
  KitDrawBtnFace(down.canvas(), false, d, TKitUserButtonStyle::ubsIntegrated, TKitButtonState::bsDown, 0,
                 colors::BtnFace);
  EXPECT_EQ(d, Rect(4, 4, 18, 18));
  EXPECT_EQ(down.pixel(0, 10), colors::Gray);
  EXPECT_EQ(down.pixel(19, 10), colors::Gray);
  EXPECT_EQ(down.pixel(1, 10), face);
  EXPECT_EQ(down.pixel(18, 10), face);
}

TEST(KitDrawBtnFace, ContentAreasAndFlatStyles) {
  struct Case {
    TKitUserButtonStyle style;
    TKitButtonState state;
    unsigned options;
    Rect content;
  };
  using S = TKitUserButtonStyle;
  using B = TKitButtonState;
  // Pressed and option-set states move the content by 1 without resizing it: (4, 4, 16, 16)
  // becomes (5, 5, 17, 17) for ubsWin31.
  const std::vector<Case> cases = {
      {S::ubsWin31, B::bsUp, 0, Rect(4, 4, 16, 16)},
      {S::ubsWin31, B::bsDown, 0, Rect(5, 5, 17, 17)},
      {S::ubsWin40, B::bsUp, 0x0004, Rect(3, 3, 17, 17)},
      {S::ubsWin40, B::bsUp, 0x0020, Rect(4, 4, 16, 16)},  // default frame first
      {S::ubsFlat, B::bsMouseOver, 0, Rect(3, 3, 17, 17)},
      {S::ubsAutoDetect, B::bsOptionSet, 0, Rect(4, 4, 18, 18)},
  };
  for (const Case& c : cases) {
    Bitmap b = White(20, 20);
    // Must be set anew for each case, because the call overwrites it with the content area.
    Rect r(0, 0, 20, 20);
    EXPECT_TRUE(KitDrawBtnFace(b.canvas(), false, r, c.style, c.state, c.options, colors::BtnFace));
    EXPECT_EQ(r, c.content) << static_cast<int>(c.style) << "/" << static_cast<int>(c.state);
  }
  for (S s : {S::ubsVesperFlat, S::ubsFlat, S::ubsFlatUnColored, S::ubsNavigator, S::ubsExplorer,
              S::ubsExplorerColored})
    EXPECT_TRUE(KitDrawBtnIsFlat(s));
  for (S s : {S::ubsAutoDetect, S::ubsWin31, S::ubsWin40, S::ubsVesper, S::ubsIntegrated})
    EXPECT_FALSE(KitDrawBtnIsFlat(s));
  // The option-set background is the checker of the colour.
  Bitmap b = White(20, 20);
  Rect r(0, 0, 20, 20);
  KitDrawBtnFace(b.canvas(), false, r, S::ubsFlat, B::bsOptionSet, 0, colors::Red);
  // In a checker two neighbouring pixels differ, which a solid fill would not show. The point lies
  // well inside the frame.
  EXPECT_NE(b.pixel(10, 10), b.pixel(11, 10));
  // Explorer styles leave the background alone.
  Bitmap e = White(20, 20);
  Rect er(0, 0, 20, 20);
  KitDrawBtnFace(e.canvas(), false, er, S::ubsExplorer, B::bsUp, 0, colors::Red);
  EXPECT_EQ(e.pixel(10, 10), colors::White);
}

TEST(KitFontStrings, RoundTripAndFieldCount) {
  platform::Font f("Arial", 10, colors::WindowText);
  f.setBold(true);
  // Seven fields: name, size, colour, then four flags as 0 or 1, beginning with bold, italic and
  // underline. A colour with a name is written by name; reading also takes the $ form in
  // hexadecimal.
  EXPECT_EQ(KitFontToString(f), "Arial,10,clWindowText,1,0,0,0");
  platform::Font g("Tahoma", 8, colors::Red);
  KitStringToFont("Courier,12,$00123456,0,1,1,0", g);
  EXPECT_EQ(g.name(), "Courier");
  EXPECT_EQ(g.size(), 12);
  EXPECT_EQ(g.color(), 0x123456u);
  EXPECT_FALSE(g.bold());
  EXPECT_TRUE(g.italic());
  EXPECT_TRUE(g.underline());
  KitStringToFont("Arial,big,clRed,1,0,0,0", g);
  // An unreadable size gives 10, not the 12 the font had before, and the remaining fields are
  // still applied.
  EXPECT_EQ(g.size(), 10);
  EXPECT_EQ(g.color(), colors::Red);
  const std::string before = KitFontToString(g);
  // With fewer than seven fields the string is ignored as a whole, so the font is not left half
  // changed. A flag that is no number raises an error instead.
  KitStringToFont("Arial,10,clRed,1,0,0", g);  // six fields
  EXPECT_EQ(KitFontToString(g), before);
  EXPECT_THROW(KitStringToFont("Arial,10,clRed,x,0,0,0", g), EConvertError);
}

TEST(KitParseToStrList, Pieces) {
  std::vector<std::string> list{"old"};
  // The old content is dropped first. A leading or doubled separator yields an empty piece, but a
  // trailing one does not, so "a,b," has two pieces. An empty text returns early and leaves the
  // list as it was.
  KitParseToStrList(",a,,b", ',', &list);
  EXPECT_EQ(list, (std::vector<std::string>{"", "a", "", "b"}));
  KitParseToStrList("a,b,", ',', &list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
  KitParseToStrList("", ',', &list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

TEST(KitPositionWindow, StaysInsideTargetAndScreen) {
  const Rect target(0, 0, 800, 600);
  // The point is the window's top left corner: 800 - 200 = 600 and 600 - 100 = 500.
  EXPECT_EQ(KitPositionWindowPoint(200, 100, target, TKitDlgPosition::bpBottomRight, 800, 600),
            (platform::Point{600, 500}));
  EXPECT_EQ(KitPositionWindowPoint(200, 100, target, TKitDlgPosition::bpCenter, 800, 600),
            (platform::Point{300, 250}));
  // A target that reaches past the screen: the window's right and bottom
  // edges stay on the target's.
  EXPECT_EQ(KitPositionWindowPoint(200, 100, Rect(700, 550, 1000, 700), TKitDlgPosition::bpCenter, 800, 600),
            (platform::Point{800, 600}));
  // Larger than the target: never at negative coordinates.
  EXPECT_EQ(KitPositionWindowPoint(900, 700, target, TKitDlgPosition::bpBottomRight, 800, 600),
            (platform::Point{0, 0}));
  const auto rects = KitExplodeFormRects(Rect(100, 100, 300, 200), 0, 0, 2);
  // The count is asserted before back() is used, which needs a non-empty vector. The last
  // rectangle must be the form's own, so that the animation ends exactly where the window appears.
  ASSERT_EQ(rects.size(), 40u);
  EXPECT_EQ(rects.back(), Rect(100, 100, 300, 200));
}
