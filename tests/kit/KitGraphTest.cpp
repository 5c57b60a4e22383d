// The kit's appearance objects: defaults, assignment, change notification
// rules, summaries, bevel extents and painting, fills and bitmap effects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/KitBmp.h"
#include "kit/KitCont.h"
#include "kit/KitGraph.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using platform::Bitmap;
namespace colors = platform::colors;
using platform::ResolveRgb;

namespace {

// Gives every pixel one known colour, so that a pixel which differs after a call must have been
// painted by the object under test.
Bitmap Filled(int w, int h, Colour c) {
  Bitmap b(w, h);
  b.canvas().brush().setColor(c);
  b.canvas().fillRect(b.rect());
  return b;
}

// Counts the notifications of one object.
struct Counter {
  // Takes over OnChange, replacing a handler that was set before. The lambda holds the counter's
  // address, so the counter has to stay in place and be alive whenever the object notifies; a copy
  // would not receive the counts.
  explicit Counter(TKitObject& o) {
    o.OnChange = [this](TKitObject&) { ++count; };
  }
  // Tests set this back to 0 after their setup calls, so that the next check sees just the steps
  // that follow.
  int count = 0;
};

// A 3 x 2 picture with a different colour in every pixel.
Bitmap Picture() {
  Bitmap b(3, 2);
  // Indexed as row, then column. Six different values mean that a pixel which is skipped, handled
  // twice or moved to the wrong place cannot match by chance.
  const Colour px[2][3] = {{0x000010, 0x000020, 0x000030}, {0x100000, 0x200000, 0x300000}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.setPixel(x, y, px[y][x]);
  return b;
}

// Right and bottom are exclusive, and an empty rectangle gives true. The top byte of each pixel is
// masked off, and c goes through ResolveRgb so that a symbolic colour can be compared with the RGB
// value on the bitmap.
bool AllPixels(const Bitmap& b, const Rect& r, Colour c) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if ((b.pixel(x, y) & 0xFFFFFF) != ResolveRgb(c)) return false;
  return true;
}

}  // namespace

// ---- Defaults

TEST(KitGraphDefaults, AsDeclared) {
  // The objects are const, so the test can reach them through const getters alone and cannot alter
  // the state it is checking.
  const TKitGlyphTextLayout layout;
  EXPECT_EQ(layout.AlignText2Glyph(), TKitTextArrange::taRight);
  EXPECT_EQ(layout.OffsetX(), 0);
  EXPECT_EQ(layout.OffsetY(), 0);
  EXPECT_EQ(layout.Spacing(), 2);
  EXPECT_EQ(layout.Alignment(), TKitAlignment::agTopLeft);

  const TKitButtonLayout button;
  EXPECT_EQ(button.Alignment(), TKitAlignment::agCenter);
  EXPECT_FALSE(button.Arrow());
  EXPECT_EQ(button.ArrowColor(), colors::Black);
  EXPECT_EQ(button.ArrowIndent(), 3);
  EXPECT_EQ(button.ArrowPosition(), TKitArrowPosition::apRightText);
  EXPECT_EQ(button.ArrowSize(), 3);

  const TKitFxCaption cap;
  EXPECT_EQ(cap.DisabledStyle(), TKitDisabledStyle::dsAuto);
  EXPECT_EQ(cap.LightDepth(), 1);
  EXPECT_EQ(cap.ShadowDepth(), 1);
  EXPECT_EQ(cap.LightColor(), colors::BtnHighlight);
  EXPECT_EQ(cap.ShadowColor(), colors::BtnShadow);
  EXPECT_EQ(cap.Style(), TKitThreeDStyle::tdNone);
  EXPECT_EQ(cap.Orientation(), TKitThreeDOrientation::toTopLeft);
  EXPECT_EQ(cap.Tracing(), 0);
  EXPECT_EQ(cap.Angle(), 0);
  EXPECT_EQ(cap.PosX(), 0);
  EXPECT_EQ(cap.PosY(), 0);

  const TKitGradient grad;
  EXPECT_EQ(grad.ColorCount(), 16);
  // Blue sits in the high byte of a colour and red in the low one, so this is the same blue that
  // the front of ColorList() has to show below.
  EXPECT_EQ(grad.Color(), 0x00FF0000u);
  EXPECT_EQ(grad.EndColor(), colors::Black);
  EXPECT_FALSE(grad.PaletteRealize());
  EXPECT_EQ(grad.GetPalette(), nullptr);
  EXPECT_EQ(grad.Style(), TKitGradientStyle::gstVertical);
  // Colors() holds the stops given by the user, ColorList() the computed steps. In two-colour mode
  // the stops may stay empty, because the steps run from Color to EndColor.
  EXPECT_TRUE(grad.Colors().empty());
  EXPECT_TRUE(grad.TwoColors());
  ASSERT_EQ(grad.ColorList().size(), 16u);  // built at creation
  EXPECT_EQ(grad.ColorList().front(), colors::Blue);
  EXPECT_EQ(grad.ColorList().back(), colors::Black);

  const TKitShapeFill shape;
  // A bare shape fill starts with a brush, while the fill object below starts with sfNone and is
  // therefore empty until a style is chosen.
  EXPECT_EQ(shape.FillStyle(), TKitFillStyle::sfBrush);
  EXPECT_EQ(shape.TileMode(), TKitTileMode::tmTile);
  const TKitFillObject fill;
  EXPECT_EQ(fill.FillStyle(), TKitFillStyle::sfNone);
  EXPECT_EQ(fill.Alignment(), TKitAlignment::agTopLeft);
  EXPECT_EQ(fill.OffsetX(), 0);
  EXPECT_EQ(fill.OffsetY(), 0);
  // foFillInner is on from the start. The FillCanvas tests rely on this when they expect the given
  // colour under a bitmap without setting any options.
  EXPECT_EQ(fill.Options(), (TKitFillOptions{TKitFillOption::foFillInner, TKitFillOption::foGrUseBitmap}));
  EXPECT_TRUE(fill.Empty());

  const TKitShadow shadow;
  EXPECT_EQ(shadow.Color(), colors::BtnShadow);
  EXPECT_EQ(shadow.Depth(), 6);
  EXPECT_EQ(shadow.Style(), TKitShadowStyle::hssSolid);

  const TKitBevel bevel;
  EXPECT_EQ(bevel.BevelStyleInner(), TKitBevelStyle::bvNone);
  EXPECT_EQ(bevel.BevelStyleOuter(), TKitBevelStyle::bvNone);
  // The widths start at 1, yet BevelExtend() is 0 below: a width counts once its style is
  // something other than bvNone.
  EXPECT_EQ(bevel.BevelWidthInner(), 1);
  EXPECT_EQ(bevel.BevelWidthOuter(), 1);
  EXPECT_EQ(bevel.BorderColor(), colors::BtnFace);
  EXPECT_EQ(bevel.BorderInnerWidth(), 0);
  EXPECT_EQ(bevel.BorderWidth(), 0);
  EXPECT_EQ(bevel.BorderSides(), (TKitFrameSides{TKitFrameSide::fsBottom, TKitFrameSide::fsLeft,
                                                 TKitFrameSide::fsRight, TKitFrameSide::fsTop}));
  EXPECT_EQ(bevel.EdgeStyle(), TKitEdgeStyle::etEtched);
  EXPECT_EQ(bevel.LightColor(), colors::BtnHighlight);
  EXPECT_EQ(bevel.ShadowColor(), colors::BtnShadow);
  EXPECT_EQ(bevel.Mode(), TKitBevelMode::bmCustom);
  EXPECT_EQ(bevel.StandardStyle(), TKitBorderStyle::lsSingleLowered);
  EXPECT_FALSE(bevel.SupportWindowsMode());
  EXPECT_EQ(bevel.BevelExtend(), 0);

  const TKitAlphaObject alpha;
  EXPECT_EQ(alpha.ImageList(), nullptr);
  EXPECT_FLOAT_EQ(alpha.Strength(), 0.6f);
  EXPECT_EQ(alpha.ImageIndex(), 0);
  EXPECT_EQ(alpha.ListIndex(), 0);
  EXPECT_FALSE(alpha.Transparent());
  EXPECT_FALSE(alpha.Enabled());

  const TKitBitmapEffectObject fx;
  // The boolean effects can also be reached by index, 0 to 5. The streamed i names the index that
  // failed.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(fx.GetBoolean(i)) << i;
  EXPECT_EQ(fx.Brightness(), 0);
  // Without buffering there is neither a valid buffer nor a bitmap for it. SetBuffered(true)
  // creates the bitmap, as the buffer test shows.
  EXPECT_FALSE(fx.BufferValid());
  EXPECT_EQ(fx.BufferBitmap(), nullptr);
  EXPECT_FALSE(fx.Enabled());

  EXPECT_EQ(KitPixelFormatColors[0], -1);
  EXPECT_EQ(KitPixelFormatColors[3], 256);
}

// ---- Summaries

TEST(KitGraphSummary, TextsAsSpelled) {
  // The position in the list is the numeric value of the TKitThreeDStyle enumerator. Reordering
  // the enumerators, or adding one in between, shifts every text after it.
  const std::vector<std::string> caption = {
      "{Disabled}", "{sunken}", "{raised}",  "{sunken shadow}", "{raised shadow}", "{PColor sunken}",
      "{}",         "{shadow}", "{outline}", "{extrude}",       "{extrude enh}"};
  // The bound equals the length of the list above, so a new style needs a new text and a higher
  // bound.
  for (int s = 0; s < 11; ++s) {
    TKit3DCaption c;
    c.SetStyle(static_cast<TKitThreeDStyle>(s));
    EXPECT_EQ(c.GetSetStr(), caption[static_cast<std::size_t>(s)]);
  }
  TKitFxCaption fx;
  fx.SetStyle(TKitThreeDStyle::tdSunken);
  EXPECT_EQ(fx.GetSetStr(), "{sunken}");
  fx.SetAngle(45);
  // The rotation appears once the angle is not 0, set off from the style by a comma.
  EXPECT_EQ(fx.GetSetStr(), "{sunken, rot: 45}");
  fx.SetStyle(TKitThreeDStyle::tdNone);
  // With no style text there is no comma either, but the space before "rot" stays.
  EXPECT_EQ(fx.GetSetStr(), "{ rot: 45}");

  TKitGradient g;
  EXPECT_EQ(g.GetSetStr(), "vertical, Col: 16, 2 col mode");
  g.SetStyle(TKitGradientStyle::gstTopRightDiagonal);
  g.SetTwoColors(false);
  g.SetColorCount(32);
  // All three parts follow the current settings: the style name, the colour count and the
  // two-colour flag.
  EXPECT_EQ(g.GetSetStr(), "top right diag, Col: 32, mult. col mode");

  const std::vector<std::string> fills = {"{Disabled}", "{}",           "{Brush}",
                                          "{Bitmap}",   "{BitmapList}", "{Gradient}"};
  TKitShapeFill f;
  // One object runs through all the styles, so the text has to come from the current style with
  // nothing left over from the previous one.
  for (int s = 0; s < 6; ++s) {
    f.SetFillStyle(static_cast<TKitFillStyle>(s));
    EXPECT_EQ(f.GetSetStr(), fills[static_cast<std::size_t>(s)]);
  }

  TKitShadow sh;
  EXPECT_EQ(sh.GetSetStr(), "{solid, 6}");
  sh.SetStyle(TKitShadowStyle::hssTracing);
  sh.SetDepth(3);
  EXPECT_EQ(sh.GetSetStr(), "{tracing, 3}");
  sh.SetStyle(TKitShadowStyle::hssNone);
  // With style hssNone the depth is left out, although it is still 3.
  EXPECT_EQ(sh.GetSetStr(), "{Disabled}");

  const std::vector<std::string> bevels = {"{Custom style}", "{Standard style}", "{Etged style}",
                                           "{Windows style}"};
  TKitBevel b;
  // The mode's numeric value picks the text, so this list follows the order of TKitBevelMode.
  for (int m = 0; m < 4; ++m) {
    b.SetMode(static_cast<TKitBevelMode>(m));
    EXPECT_EQ(b.GetSetStr(), bevels[static_cast<std::size_t>(m)]);
  }

  TKitAlphaObject a;
  EXPECT_EQ(a.GetSetStr(), "{Disabled}");
  a.FillObject().SetFillStyle(TKitFillStyle::sfBrush);
  // Choosing a fill style is enough to enable the blend, since the strength is still the default
  // 0.6. It is printed with three decimals.
  EXPECT_EQ(a.GetSetStr(), "{Enabled (brush), strength: 0.600}");
  a.FillObject().SetFillStyle(TKitFillStyle::sfBitmapList);
  a.SetStrength(0.25f);
  // No image list is set here: the summary goes by the fill style and does not ask whether there
  // is a picture.
  EXPECT_EQ(a.GetSetStr(), "{Enabled (bmp), strength: 0.250}");
  a.FillObject().SetFillStyle(TKitFillStyle::sfGradient);
  EXPECT_EQ(a.GetSetStr(), "{Enabled (grad), strength: 0.250}");

  TKitBitmapEffectObject e;
  EXPECT_EQ(e.GetSetStr(), "{Disabled}");
  e.SetFlipHorizontal(true);
  e.SetInvert(true);
  e.SetBrightness(-20);
  // Brightness shows as a bare B, without its value or sign.
  EXPECT_EQ(e.GetSetStr(), "{FH,INV,B}");
  e.AlphaBlend().FillObject().SetFillStyle(TKitFillStyle::sfBrush);
  e.SetFlipVertical(true);
  e.SetGrayScale(true);
  // The order of the marks is fixed and does not follow the calls: alpha and FV were set after INV
  // and B but stand before them.
  EXPECT_EQ(e.GetSetStr(), "{alpha,FV,FH,GS,INV,B}");

  EXPECT_EQ(TKitGlyphTextLayout().GetSetStr(), "");
  EXPECT_EQ(TKitButtonLayout().GetSetStr(), "");
}

// ---- Assign

TEST(KitGraphAssign, CopiesEverythingAndNotifiesOnce) {
  // The source gets values that differ from the defaults, so a property that Assign forgets would
  // show its default in the target and fail.
  TKitBevel from;
  from.SetMode(TKitBevelMode::bmStandard);
  from.SetStandardStyle(TKitBorderStyle::lsFrameInset);
  from.SetBevelStyleOuter(TKitBevelStyle::bvRaised);
  from.SetBevelWidthInner(4);
  // The index selects the colour: 0 is the border, 1 the light and 2 the shadow, as the checks on
  // the target confirm.
  from.SetColor(0, colors::Red);
  from.SetColor(1, colors::Lime);
  from.SetColor(2, colors::Navy);
  from.SetBorderInnerWidth(3);
  from.SetBorderSides({TKitFrameSide::fsTop});
  from.SetEdgeStyle(TKitEdgeStyle::etBump);
  TKitBevel to;
  Counter n(to);
  to.Assign(from);
  // Many properties change, but the owner hears of it once. Assign has to hold back the single
  // notifications until the copy is complete.
  EXPECT_EQ(n.count, 1);
  EXPECT_EQ(to.Mode(), TKitBevelMode::bmStandard);
  EXPECT_EQ(to.StandardStyle(), TKitBorderStyle::lsFrameInset);
  EXPECT_EQ(to.BevelStyleOuter(), TKitBevelStyle::bvRaised);
  EXPECT_EQ(to.BevelWidthInner(), 4);
  EXPECT_EQ(to.BorderColor(), colors::Red);
  EXPECT_EQ(to.LightColor(), colors::Lime);
  EXPECT_EQ(to.ShadowColor(), colors::Navy);
  EXPECT_EQ(to.BorderSides(), TKitFrameSides{TKitFrameSide::fsTop});
  EXPECT_EQ(to.EdgeStyle(), TKitEdgeStyle::etBump);
  // In standard mode lsFrameInset takes 2 pixels and the inner space adds 3. The raised outer
  // style and the inner width of 4 were copied too, but do not count in this mode.
  EXPECT_EQ(to.BevelExtend(), 2 + 3);  // the extent follows

  // A rotating caption takes a plain caption's settings and keeps its own.
  TKit3DCaption plain;
  plain.SetStyle(TKitThreeDStyle::tdSunkenShadow);
  // Index 1 is the shadow depth. The colour index 0 in the next call is the light colour here,
  // whereas for a bevel it is the border.
  plain.SetDepth(1, 4);
  plain.SetColor(0, colors::Aqua);
  plain.SetTracing(2);
  TKitFxCaption fx;
  fx.SetAngle(90);
  Counter nf(fx);
  // The plain caption has no angle to give, so the shared settings are replaced and the angle of
  // 90 must survive.
  fx.Assign(plain);
  EXPECT_EQ(nf.count, 1);
  EXPECT_EQ(fx.Style(), TKitThreeDStyle::tdSunkenShadow);
  EXPECT_EQ(fx.ShadowDepth(), 4);
  EXPECT_EQ(fx.LightColor(), colors::Aqua);
  EXPECT_EQ(fx.Tracing(), 2);
  EXPECT_EQ(fx.Angle(), 90);
  TKitFxCaption fx2;
  // Between two rotating captions the angle is copied as well.
  fx2.Assign(fx);
  EXPECT_EQ(fx2.Angle(), 90);

  // The fill object: the gradient, bitmap and brush come along, one notification.
  TKitFillObject f;
  f.SetFillStyle(TKitFillStyle::sfGradient);
  f.Gradient().SetTwoColors(false);
  f.Gradient().SetColors({colors::Red, colors::Lime, colors::Blue});
  f.SetBitmap(Filled(4, 4, colors::Red));
  f.Brush().setColor(colors::Teal);
  f.SetOptions({TKitFillOption::foQuickDraw});
  TKitFillObject g;
  Counter ng(g);
  g.Assign(f);
  // The brush and the gradient report their own changes through the fill, so copying them must not
  // add to the one notification.
  EXPECT_EQ(ng.count, 1);
  EXPECT_EQ(g.FillStyle(), TKitFillStyle::sfGradient);
  // Nine steps instead of the default 16 show that the mode and the three stops arrived and that
  // the list was built from them.
  EXPECT_EQ(g.Gradient().ColorList().size(), 9u);
  // The bitmap is copied even though the gradient style does not use it, so a later change of
  // style finds it.
  EXPECT_EQ(g.GetBitmap().width(), 4);
  EXPECT_EQ(g.Brush().color(), colors::Teal);
  EXPECT_EQ(g.Options(), TKitFillOptions{TKitFillOption::foQuickDraw});

  TKitButtonLayout button;
  button.SetArrow(true);
  // Integer index 0 is the arrow indent, and offset index 1 in the next call is OffsetY.
  button.SetInteger(0, 7);
  button.SetOffset(1, 5);
  TKitButtonLayout button2;
  Counter nb(button2);
  button2.Assign(button);
  EXPECT_EQ(nb.count, 1);
  EXPECT_TRUE(button2.Arrow());
  EXPECT_EQ(button2.ArrowIndent(), 7);
  EXPECT_EQ(button2.OffsetY(), 5);

  TKitBitmapEffectObject e;
  e.SetBuffered(true);
  e.SetBrightness(30);
  e.AlphaBlend().SetStrength(0.2f);
  TKitBitmapEffectObject e2;
  Counter ne(e2);
  e2.Assign(e);
  EXPECT_EQ(ne.count, 1);
  EXPECT_TRUE(e2.Buffered());
  // Copying the Buffered flag must also give the target a buffer bitmap; setting the flag alone
  // would not be enough.
  ASSERT_NE(e2.BufferBitmap(), nullptr);
  EXPECT_EQ(e2.Brightness(), 30);
  EXPECT_FLOAT_EQ(e2.AlphaBlend().Strength(), 0.2f);
}

TEST(KitGraphAssign, AnotherClassIsRefused) {
  TKitBevel bevel;
  const TKitShadow shadow;
  Counter n(bevel);
  // A try block instead of EXPECT_THROW, because the text is checked too: it names the source
  // class first, then the target. FAIL() leaves the test if Assign returns normally.
  try {
    bevel.Assign(shadow);
    FAIL() << "no error";
  } catch (const EKitError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TKitShadow to a TKitBevel.");
  }
  // The refusal comes without a notification, so the owner does not repaint for an assignment that
  // did not happen.
  EXPECT_EQ(n.count, 0);
  TKitFxCaption fx;
  EXPECT_THROW(fx.Assign(TKitGradient()), EKitError);
  TKitGradient grad;
  // Refused in this direction too. A caption accepts a plain caption, but a gradient and a caption
  // have no settings to exchange.
  EXPECT_THROW(grad.Assign(fx), EKitError);
}

// ---- Notification rules

TEST(KitGraphNotify, CaptionAngleAndPositions) {
  TKitFxCaption cap;
  Counter n(cap);
  // 360 is reduced to 0, which is the angle the caption already had. It still counts as a change,
  // so the owner is notified although the stored value is the same.
  cap.SetAngle(360);
  EXPECT_EQ(cap.Angle(), 0);
  EXPECT_EQ(n.count, 1);
  // Sets both coordinates quietly. A caller that wants a repaint after this has to ask for it
  // itself.
  cap.SetPosXY(12, -7);
  EXPECT_EQ(cap.PosX(), 12);
  EXPECT_EQ(cap.PosY(), -7);
  EXPECT_EQ(n.count, 1);  // no notification
  // The setter for one coordinate does notify; index 0 is X.
  cap.SetPos(0, 3);
  EXPECT_EQ(n.count, 2);
  EXPECT_EQ(cap.PosX(), 3);
}

TEST(KitGraphNotify, BevelShadowStylesGoTogether) {
  TKitBevel b;
  // The shadow is drawn from both styles together, so setting it on one side sets it on the other.
  b.SetBevelStyleOuter(TKitBevelStyle::bvShadow);
  EXPECT_EQ(b.BevelStyleInner(), TKitBevelStyle::bvShadow);
  b.SetBevelStyleInner(TKitBevelStyle::bvRaised);
  EXPECT_EQ(b.BevelStyleInner(), TKitBevelStyle::bvRaised);
  // Leaving the shadow on one side may not leave half of it on the other, so the outer style falls
  // back to bvNone rather than to an earlier value.
  EXPECT_EQ(b.BevelStyleOuter(), TKitBevelStyle::bvNone);
  b.SetBevelStyleInner(TKitBevelStyle::bvShadow);
  EXPECT_EQ(b.BevelStyleOuter(), TKitBevelStyle::bvShadow);
  b.SetBevelStyleOuter(TKitBevelStyle::bvLowered);
  EXPECT_EQ(b.BevelStyleInner(), TKitBevelStyle::bvNone);
  // Styles other than the shadow do not touch each other.
  b.SetBevelStyleInner(TKitBevelStyle::bvRaised);
  EXPECT_EQ(b.BevelStyleOuter(), TKitBevelStyle::bvLowered);
}

TEST(KitGraphNotify, BevelStandardStyleOnlyInStandardMode) {
  TKitBevel b;
  Counter n(b);
  // The bevel is in custom mode, where the standard style has no effect on the picture. The value
  // is stored without a notification and takes effect with the SetMode below.
  b.SetStandardStyle(TKitBorderStyle::lsFrameInset);
  EXPECT_EQ(n.count, 0);
  EXPECT_EQ(b.StandardStyle(), TKitBorderStyle::lsFrameInset);
  b.SetMode(TKitBevelMode::bmStandard);
  EXPECT_EQ(n.count, 1);
  // The style stored earlier now counts: lsFrameInset gives 2. The switch to lsSingle below
  // changes the picture, so it notifies and the extent drops to 1.
  EXPECT_EQ(b.BevelExtend(), 2);
  b.SetStandardStyle(TKitBorderStyle::lsSingle);
  EXPECT_EQ(n.count, 2);
  EXPECT_EQ(b.BevelExtend(), 1);
}

TEST(KitGraphNotify, WindowsModeRecreatesTheWindowOnce) {
  TKitBevel b;
  b.SetSupportWindowsMode(true);
  b.SetMode(TKitBevelMode::bmWindows);
  // With support on, the window system draws the border, so the bevel itself takes no room.
  EXPECT_EQ(b.BevelExtend(), 0);
  // Reading the flag clears it, hence false on the second call. A caller has to act on the true it
  // gets, because it will not be told again.
  EXPECT_TRUE(b.RecreateWnd());
  EXPECT_FALSE(b.RecreateWnd());
  b.SetMode(TKitBevelMode::bmWindows);  // no change of mode
  EXPECT_FALSE(b.RecreateWnd());
  b.SetMode(TKitBevelMode::bmEdge);
  // Leaving Windows mode needs a new window just as entering it does. The step from bmEdge to
  // bmStandard below does not, since the bevel draws itself in both.
  EXPECT_TRUE(b.RecreateWnd());
  EXPECT_FALSE(b.RecreateWnd());
  b.SetMode(TKitBevelMode::bmStandard);
  EXPECT_FALSE(b.RecreateWnd());
  // Without support the window system draws nothing: the bevel draws 2.
  TKitBevel own;
  own.SetMode(TKitBevelMode::bmWindows);
  EXPECT_FALSE(own.RecreateWnd());
  EXPECT_EQ(own.BevelExtend(), 2);
}

TEST(KitGraphNotify, FillOffsetsMatterOnlyForPlacedBitmaps) {
  TKitFillObject f;
  Counter n(f);
  f.SetFillStyle(TKitFillStyle::sfBitmap);
  f.SetTileMode(TKitTileMode::tmStretch);
  // The two setup calls notify as well, so the count starts again from here.
  n.count = 0;
  // A stretched bitmap fills the whole rectangle whatever its offset or alignment. Both values are
  // stored for later but cause no notification.
  f.SetOffsetX(5);
  f.SetAlignment(TKitAlignment::agCenter);
  EXPECT_EQ(n.count, 0);
  EXPECT_EQ(f.OffsetX(), 5);
  EXPECT_EQ(f.Alignment(), TKitAlignment::agCenter);
  f.SetTileMode(TKitTileMode::tmNone);
  n.count = 0;
  f.SetInteger(1, 4);
  f.SetAlignment(TKitAlignment::agBottomRight);
  // With tmNone the picture is placed by these values, so each of the two calls counts.
  EXPECT_EQ(n.count, 2);
  f.SetFillStyle(TKitFillStyle::sfBrush);
  n.count = 0;
  // The tile mode is still tmNone, but a brush fill has no picture to place. Both conditions must
  // hold before an offset matters.
  f.SetOffsetX(1);
  EXPECT_EQ(n.count, 0);
  f.SetOptions({});
  EXPECT_EQ(n.count, 1);
  // The owned brush and gradient report through the fill.
  f.Brush().setColor(colors::Red);
  EXPECT_EQ(n.count, 2);
  // The gradient reports its change even though the current style is sfBrush; the fill does not
  // filter by style here.
  f.Gradient().SetEndColor(colors::White);
  EXPECT_EQ(n.count, 3);
  // Replacing the whole brush gives one notification, the same as changing one of its properties.
  f.SetBrush(platform::Brush(colors::Lime));
  EXPECT_EQ(n.count, 4);
  EXPECT_EQ(f.Brush().color(), colors::Lime);
}

TEST(KitGraphNotify, UpdateLockHoldsNotifications) {
  TKitShadow s;
  Counter n(s);
  // Both changes are made under the lock. EndUpdate(true) then sends one notification for the
  // pair, so the owner sees them together.
  s.BeginUpdate();
  s.SetDepth(2);
  s.SetColor(colors::Red);
  EXPECT_EQ(n.count, 0);
  s.EndUpdate(true);
  EXPECT_EQ(n.count, 1);
}

// ---- Gradient colours

TEST(KitGraphGradient, ColourCounts) {
  TKitGradient g;
  EXPECT_EQ(g.ColorList().size(), 16u);
  // Multi-colour mode works from Colors(), which is still empty; Color and EndColor do not stand
  // in for it.
  g.SetTwoColors(false);
  EXPECT_TRUE(g.ColorList().empty());  // no stops
  g.SetColors({colors::Red});
  EXPECT_TRUE(g.ColorList().empty());  // one stop
  g.SetColors({colors::Red, colors::Lime, colors::Blue});
  // Red to lime takes 5 colours with both ends. Lime to blue adds 4, because the shared lime is
  // not repeated, so the stops land on 0, 4 and 8. The total stays below the requested 16.
  ASSERT_EQ(g.ColorList().size(), 9u);  // 5 + 4
  EXPECT_EQ(g.ColorList()[0], colors::Red);
  EXPECT_EQ(g.ColorList()[4], colors::Lime);
  EXPECT_EQ(g.ColorList()[8], colors::Blue);
  // Three stops cannot be shown in 2 colours. The list becomes empty instead of dropping a stop.
  g.SetColorCount(2);  // fewer colours than stops: nothing
  EXPECT_TRUE(g.ColorList().empty());
  // Every change rebuilds; the palette exists only while realized.
  g.SetTwoColors(true);
  g.SetColor(colors::White);
  // The count of 2 set above still holds, so the list is just the start and end colours.
  ASSERT_EQ(g.ColorList().size(), 2u);
  EXPECT_EQ(g.ColorList()[0], colors::White);
  EXPECT_EQ(g.GetPalette(), nullptr);
  g.SetPaletteRealize(true);
  ASSERT_NE(g.GetPalette(), nullptr);
  // The palette has one entry for each computed colour, not for each stop.
  EXPECT_EQ(g.GetPalette()->entries.size(), 2u);
  g.SetColorCount(1);
  // With a single colour the start colour remains and the end colour is dropped.
  EXPECT_EQ(g.ColorList(), TKitColorList{colors::White});
}

TEST(KitGraphGradient, ColorListFormProperty) {
  TKitGradient g;
  EXPECT_FALSE(g.ColorListStored());
  Counter n(g);
  // Loads the stops from plain integers and notifies once for the whole list. Having stops is what
  // makes the list worth storing, so ColorListStored() turns true.
  g.ReadColorList({0x0000FF, 0x00FF00});
  EXPECT_EQ(n.count, 1);
  EXPECT_TRUE(g.ColorListStored());
  // Writing gives the same integers in the same order, so a saved list can be read back unchanged.
  EXPECT_EQ(g.WriteColorList(), (std::vector<std::int32_t>{0x0000FF, 0x00FF00}));
}

// ---- Shape fill queries

TEST(KitGraphFill, EmptyPaletteAndSizeDependence) {
  TKitShapeFill f;
  // One row sets style and tile mode and gives the expected answers. The tile mode matters for the
  // two bitmap styles, which depend on the size unless tiled; a gradient depends on it even with
  // tmTile. No picture is set yet, so both bitmap styles are empty.
  struct Case {
    TKitFillStyle style;
    TKitTileMode tile;
    bool empty;
    bool sizeDependent;
  };
  const Case cases[] = {
      {TKitFillStyle::sfNone, TKitTileMode::tmTile, true, true},
      {TKitFillStyle::sfBrushBitmap, TKitTileMode::tmStretch, false, false},
      {TKitFillStyle::sfBrush, TKitTileMode::tmStretch, false, false},
      {TKitFillStyle::sfBitmap, TKitTileMode::tmTile, true, false},
      {TKitFillStyle::sfBitmap, TKitTileMode::tmStretch, true, true},
      {TKitFillStyle::sfBitmapList, TKitTileMode::tmTile, true, false},
      {TKitFillStyle::sfBitmapList, TKitTileMode::tmCenter, true, true},
      {TKitFillStyle::sfGradient, TKitTileMode::tmTile, false, true},
  };
  for (const Case& c : cases) {
    f.SetFillStyle(c.style);
    f.SetTileMode(c.tile);
    // The enums are cast to int so that a failing row can be told from the message.
    EXPECT_EQ(f.Empty(), c.empty) << static_cast<int>(c.style);
    EXPECT_EQ(f.SizeDependent(), c.sizeDependent)
        << static_cast<int>(c.style) << "/" << static_cast<int>(c.tile);
  }
  f.SetFillStyle(TKitFillStyle::sfBitmap);
  f.SetBitmap(Filled(2, 2, colors::Red));
  EXPECT_FALSE(f.Empty());
  // Addresses are compared: CurrentBitmap() must return the fill's own bitmap and not a copy.
  EXPECT_EQ(&f.CurrentBitmap(), &f.GetBitmap());
  f.SetFillStyle(TKitFillStyle::sfBitmapList);
  // The picture set above is still there, but this style looks at the list bitmap, which has none.
  EXPECT_TRUE(f.Empty());
  EXPECT_EQ(&f.CurrentBitmap(), &f.ListBitmap());
  f.SetFillStyle(TKitFillStyle::sfGradient);
  // The gradient has its colours already. The palette stays null until it is realized, and the
  // fill then hands out the gradient's own palette.
  EXPECT_EQ(f.Palette(), nullptr);
  f.Gradient().SetPaletteRealize(true);
  EXPECT_EQ(f.Palette(), f.Gradient().GetPalette());
  EXPECT_NE(f.Palette(), nullptr);
}

// ---- FillCanvas

TEST(KitGraphFillCanvas, NothingToPaint) {
  TKitFillObject f;
  Bitmap b = Filled(10, 10, colors::White);
  // False tells the caller that no fill was painted. The given colour is not used either, although
  // foFillInner is on.
  EXPECT_FALSE(f.FillCanvas(b.canvas(), Rect(0, 0, 10, 10), colors::Red));
  EXPECT_TRUE(AllPixels(b, b.rect(), colors::White));
  // A bitmap fill without a picture: the inner fill, then false.
  f.SetFillStyle(TKitFillStyle::sfBitmap);
  // Here false does not mean an untouched canvas: the inner fill has already painted the rectangle
  // red.
  EXPECT_FALSE(f.FillCanvas(b.canvas(), Rect(2, 2, 8, 8), colors::Red));
  EXPECT_TRUE(AllPixels(b, Rect(2, 2, 8, 8), colors::Red));
  EXPECT_TRUE(AllPixels(b, Rect(0, 0, 10, 2), colors::White));
  // A multi-colour gradient with one stop paints nothing.
  f.SetFillStyle(TKitFillStyle::sfGradient);
  f.Gradient().SetTwoColors(false);
  f.Gradient().SetColors({colors::Blue});
  // The colour list is empty with one stop. Lime is not laid down as an inner fill either, so the
  // red from the step before remains.
  EXPECT_FALSE(f.FillCanvas(b.canvas(), b.rect(), colors::Lime));
  EXPECT_TRUE(AllPixels(b, Rect(2, 2, 8, 8), colors::Red));
}

TEST(KitGraphFillCanvas, PlacedBitmapWithInnerFill) {
  // The splash panel: the picture at its own size, placed by alignment and
  // offsets over the panel's colour.
  TKitFillObject f;
  f.SetFillStyle(TKitFillStyle::sfBitmap);
  f.SetTileMode(TKitTileMode::tmNone);
  f.SetBitmap(Filled(3, 2, colors::Red));
  f.SetAlignment(TKitAlignment::agBottomRight);
  f.SetOffsetX(-1);
  Bitmap b = Filled(12, 12, colors::White);
  // The picture's left edge is 11 - 3 - 1 = 7 and its top 11 - 2 = 9, which gives the rectangle
  // (7, 9, 10, 11). The offset of -1 leaves column 10 free, and the inner fill shows there in
  // lime.
  EXPECT_TRUE(f.FillCanvas(b.canvas(), Rect(1, 1, 11, 11), colors::Lime));
  EXPECT_TRUE(AllPixels(b, Rect(7, 9, 10, 11), colors::Red));
  EXPECT_TRUE(AllPixels(b, Rect(10, 1, 11, 11), colors::Lime));
  EXPECT_TRUE(AllPixels(b, Rect(1, 1, 10, 9), colors::Lime));
  EXPECT_TRUE(AllPixels(b, Rect(0, 0, 12, 1), colors::White));
  // Centred.
  f.SetTileMode(TKitTileMode::tmCenter);
  // Left is (12 - 3) / 2 = 4, rounded down, and top (12 - 2) / 2 = 5. The offset of -1 is still
  // set but is ignored when centring, so column 3 stays blue.
  EXPECT_TRUE(f.FillCanvas(b.canvas(), Rect(0, 0, 12, 12), colors::Blue));
  EXPECT_TRUE(AllPixels(b, Rect(4, 5, 7, 7), colors::Red));
  EXPECT_EQ(b.pixel(3, 5), ResolveRgb(colors::Blue));
}

TEST(KitGraphFillCanvas, StretchedBackgroundHasNoInnerFill) {
  // The main window's background.
  TKitFillObject f;
  f.SetFillStyle(TKitFillStyle::sfBitmap);
  f.SetTileMode(TKitTileMode::tmStretch);
  // Setting the options replaces the default set, so foFillInner is gone and the colour passed to
  // FillCanvas is not painted underneath.
  f.SetOptions({TKitFillOption::foGrUseBitmap});
  Bitmap pic(2, 1);
  pic.setPixel(0, 0, colors::Red);
  pic.setPixel(1, 0, colors::Blue);
  f.SetBitmap(pic);
  Bitmap b = Filled(20, 10, colors::White);
  // Each source pixel becomes a block of 10 x 10. The edge at x = 10 must be sharp, so the stretch
  // may not blend neighbouring pixels.
  EXPECT_TRUE(f.FillCanvas(b.canvas(), b.rect(), colors::Lime));
  EXPECT_TRUE(AllPixels(b, Rect(0, 0, 10, 10), colors::Red));
  EXPECT_TRUE(AllPixels(b, Rect(10, 0, 20, 10), colors::Blue));
}

TEST(KitGraphFillCanvas, TilesStayInsideTheRectangle) {
  TKitFillObject f;
  f.SetFillStyle(TKitFillStyle::sfBitmap);
  f.SetBitmap(Filled(3, 3, colors::Red));
  Bitmap b = Filled(12, 12, colors::White);
  // The rectangle is 7 pixels wide and the tile 3, so the third tile would run from 7 to 10. It
  // has to be cut at 8 to leave the white outside alone.
  EXPECT_TRUE(f.FillCanvas(b.canvas(), Rect(1, 1, 8, 8), colors::Lime));
  EXPECT_TRUE(AllPixels(b, Rect(1, 1, 8, 8), colors::Red));
  EXPECT_TRUE(AllPixels(b, Rect(8, 0, 12, 12), colors::White));
  EXPECT_TRUE(AllPixels(b, Rect(0, 8, 12, 12), colors::White));
  EXPECT_FALSE(b.canvas().hasClip());  // the canvas's clip comes back
}

TEST(KitGraphFillCanvas, BrushesAndGradients) {
  TKitFillObject f;
  f.SetFillStyle(TKitFillStyle::sfBrush);
  f.Brush().setColor(colors::Navy);
  Bitmap b = Filled(10, 10, colors::White);
  // A solid brush covers everything, so the red passed in does not show. It does end up as the
  // canvas's pen colour, which a caller that draws lines afterwards has to expect.
  EXPECT_TRUE(f.FillCanvas(b.canvas(), Rect(0, 0, 10, 10), colors::Red));
  EXPECT_TRUE(AllPixels(b, b.rect(), colors::Navy));
  EXPECT_EQ(b.canvas().pen().color(), colors::Red);
  // Hatching over the given colour.
  f.Brush().setStyle(platform::BrushStyle::Cross);
  // The hatch lines take the brush's colour and the gaps between them the colour passed in.
  EXPECT_TRUE(f.FillCanvas(b.canvas(), Rect(0, 0, 10, 10), colors::Yellow));
  int navy = 0, yellow = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const Colour p = b.pixel(x, y) & 0xFFFFFF;
      navy += p == colors::Navy;
      yellow += p == colors::Yellow;
    }
  EXPECT_GT(navy, 0);
  EXPECT_GT(yellow, 0);
  // Each comparison adds 0 or 1, so a sum of 100 means that the 10 x 10 pixels hold these two
  // colours and no other.
  EXPECT_EQ(navy + yellow, 100);

  // A pattern brush of the bitmap.
  f.SetFillStyle(TKitFillStyle::sfBrushBitmap);
  Bitmap pattern(2, 2);
  pattern.setPixel(0, 0, colors::Red);
  pattern.setPixel(1, 1, colors::Red);
  pattern.setPixel(1, 0, colors::Lime);
  pattern.setPixel(0, 1, colors::Lime);
  f.SetBitmap(pattern);
  // The pattern repeats every 2 pixels, so pixel (3, 3) shows the pattern's (1, 1), which is red.
  EXPECT_TRUE(f.FillCanvas(b.canvas(), Rect(0, 0, 4, 4), colors::White));
  EXPECT_EQ(b.pixel(0, 0), colors::Red);
  EXPECT_EQ(b.pixel(1, 0), colors::Lime);
  EXPECT_EQ(b.pixel(3, 3), colors::Red);
  // The canvas's brush may not keep the pattern after the call, or later fills on the same canvas
  // would be drawn with it.
  EXPECT_TRUE(b.canvas().brush().pattern().isNull());

  // A vertical two-colour gradient from blue to black.
  f.SetFillStyle(TKitFillStyle::sfGradient);
  Bitmap g = Filled(4, 32, colors::White);
  // 16 colours over 32 rows give bands of 2 rows: rows 0 and 1 are blue, row 2 starts with the
  // second colour and row 31 is the last, black.
  EXPECT_TRUE(f.FillCanvas(g.canvas(), g.rect(), colors::White));
  EXPECT_EQ(g.pixel(0, 0), colors::Blue);
  EXPECT_EQ(g.pixel(3, 31), colors::Black);
  EXPECT_EQ(g.pixel(0, 2), f.Gradient().ColorList()[1]);
}

// ---- Bevel extent and painting

TEST(KitGraphBevel, Extents) {
  // ext is the extent at the left and top, extr the one at the right and bottom. They differ in
  // the shadow case alone.
  struct Case {
    const char* name;
    std::function<void(TKitBevel&)> setup;
    int ext;
    int extr;
  };
  const std::vector<Case> cases = {
      {"part editor image",
       [](TKitBevel& b) {
         // The lowered inner bevel has the default width of 1, and the border adds 1.
         b.SetBevelStyleInner(TKitBevelStyle::bvLowered);
         b.SetBorderWidth(1);
       },
       2, 2},
      {"group box",
       [](TKitBevel& b) {
         b.SetMode(TKitBevelMode::bmStandard);
         b.SetStandardStyle(TKitBorderStyle::lsFrameInset);
       },
       2, 2},
      {"splash panel",
       [](TKitBevel& b) {
         b.SetBevelWidthInner(0);
         b.SetBevelWidthOuter(0);
       },
       0, 0},
      {"frame raised outside", [](TKitBevel& b) { b.SetBevelStyleOuter(TKitBevelStyle::bvFrameRaised); }, 2,
       2},
      {"both frames and space",
       [](TKitBevel& b) {
         // The raised bevel takes its width of 3. A frame style takes 2 although the inner width
         // is 1, and the inner space adds 2, so the sum is 7.
         b.SetBevelStyleOuter(TKitBevelStyle::bvRaised);
         b.SetBevelWidthOuter(3);
         b.SetBevelStyleInner(TKitBevelStyle::bvFrameLowered);
         b.SetBorderInnerWidth(2);
       },
       3 + 2 + 2, 7},
      {"custom shadow",
       [](TKitBevel& b) {
         // Setting the inner style makes the outer one a shadow too. At the left and top count the
         // frame of 2 and the space of 1; at the right and bottom the shadow's 4 comes on top,
         // giving 7.
         b.SetBevelStyleInner(TKitBevelStyle::bvShadow);
         b.SetBevelWidthInner(2);
         b.SetBevelWidthOuter(4);
         b.SetBorderInnerWidth(1);
       },
       3, 7},
      {"edge",
       [](TKitBevel& b) {
         // The edge itself is 2 pixels wide and the inner space adds 1.
         b.SetMode(TKitBevelMode::bmEdge);
         b.SetBorderInnerWidth(1);
       },
       3, 3},
      {"edge without sides",
       [](TKitBevel& b) {
         b.SetMode(TKitBevelMode::bmEdge);
         // With no side chosen the edge takes no room at all. One chosen side is enough to reserve
         // it on all four, as the edge test below shows.
         b.SetBorderSides({});
       },
       0, 0},
      {"windows", [](TKitBevel& b) { b.SetMode(TKitBevelMode::bmWindows); }, 2, 2},
  };
  for (const Case& c : cases) {
    TKitBevel b;
    c.setup(b);
    EXPECT_EQ(b.BevelExtend(), c.ext) << c.name;
    EXPECT_EQ(b.BevelExtendRight(), c.extr) << c.name;
    // For the custom shadow this gives (3, 3, 33, 23).
    EXPECT_EQ(b.ClientRect(Rect(0, 0, 40, 30)), Rect(c.ext, c.ext, 40 - c.extr, 30 - c.extr)) << c.name;
    // Painting leaves exactly the client rectangle.
    Bitmap canvas = Filled(40, 30, colors::White);
    // Owners may lay out their content with ClientRect() and paint with PaintBevel(), so the two
    // must agree for every kind of bevel.
    EXPECT_EQ(b.PaintBevel(canvas.canvas(), Rect(0, 0, 40, 30), false), b.ClientRect(Rect(0, 0, 40, 30)))
        << c.name;
  }
}

TEST(KitGraphBevel, LoweredImageFramePixels) {
  TKitBevel b;
  b.SetBevelStyleInner(TKitBevelStyle::bvLowered);
  b.SetBorderWidth(1);
  b.SetColor(0, colors::Red);
  b.SetColor(1, colors::Yellow);
  b.SetColor(2, colors::Navy);
  Bitmap canvas = Filled(10, 10, colors::White);
  // The border is the outermost ring, at 0 and 9, and the bevel the next one, at 1 and 8. What is
  // left runs from 2 to 8.
  EXPECT_EQ(b.PaintBevel(canvas.canvas(), Rect(0, 0, 10, 10), false), Rect(2, 2, 8, 8));
  EXPECT_EQ(canvas.pixel(0, 0), colors::Red);  // border
  EXPECT_EQ(canvas.pixel(9, 9), colors::Red);
  EXPECT_EQ(canvas.pixel(1, 4), colors::Navy);  // lowered: shadow top-left
  EXPECT_EQ(canvas.pixel(4, 1), colors::Navy);
  EXPECT_EQ(canvas.pixel(8, 4), colors::Yellow);  // light bottom-right
  EXPECT_EQ(canvas.pixel(4, 8), colors::Yellow);
  EXPECT_TRUE(AllPixels(canvas, Rect(2, 2, 8, 8), colors::White));
  // Transparent: the border is left out, the rectangle still shrinks.
  Bitmap clear = Filled(10, 10, colors::White);
  // The result must not depend on transparency, or the content would move when the flag changes.
  EXPECT_EQ(b.PaintBevel(clear.canvas(), Rect(0, 0, 10, 10), true), Rect(2, 2, 8, 8));
  EXPECT_EQ(clear.pixel(0, 0), colors::White);
  EXPECT_EQ(clear.pixel(1, 4), colors::Navy);
}

TEST(KitGraphBevel, NoExtentDrawsNothing) {
  TKitBevel b;
  b.SetBevelWidthInner(0);
  b.SetBevelWidthOuter(0);
  b.SetBevelStyleInner(TKitBevelStyle::bvRaised);
  Bitmap canvas = Filled(10, 10, colors::White);
  // The recorder logs the drawing calls themselves. Comparing pixels would miss a call that
  // happens to leave the white unchanged.
  platform::CallRecorder rec;
  canvas.canvas().setRecorder(&rec);
  EXPECT_EQ(b.PaintBevel(canvas.canvas(), Rect(1, 1, 9, 9), false), Rect(1, 1, 9, 9));
  EXPECT_TRUE(rec.calls.empty());
  // rec is destroyed before the canvas, so it is detached while both still exist.
  canvas.canvas().setRecorder(nullptr);
}

TEST(KitGraphBevel, EdgeOnChosenSidesAndInnerSpace) {
  TKitBevel b;
  b.SetMode(TKitBevelMode::bmEdge);
  b.SetBorderSides({TKitFrameSide::fsBottom});
  b.SetBorderInnerWidth(1);
  b.SetColor(0, colors::Red);
  Bitmap canvas = Filled(10, 10, colors::White);
  // The edge's 2 pixels and the space of 1 are taken off all four sides, although only the bottom
  // edge is drawn.
  EXPECT_EQ(b.PaintBevel(canvas.canvas(), Rect(0, 0, 10, 10), false), Rect(3, 3, 7, 7));
  // Etched: the outer ring's bottom in the highlight, the inner ring's in the shadow.
  EXPECT_EQ(canvas.pixel(5, 9), ResolveRgb(colors::BtnHighlight));
  EXPECT_EQ(canvas.pixel(5, 8), ResolveRgb(colors::BtnShadow));
  EXPECT_EQ(canvas.pixel(5, 0), colors::White);  // no top edge
  EXPECT_EQ(canvas.pixel(5, 1), colors::White);
  // Columns 0 and 1 are the room of the left edge, which is not drawn; column 2 is the inner space
  // and takes the border colour.
  EXPECT_EQ(canvas.pixel(2, 5), colors::Red);  // inner space as border
}

TEST(KitGraphBevel, ShadowFrame) {
  TKitBevel b;
  // This sets the inner style as well. The inner width is then the frame and the outer width the
  // depth of the shadow.
  b.SetBevelStyleOuter(TKitBevelStyle::bvShadow);
  b.SetBevelWidthInner(1);
  b.SetBevelWidthOuter(3);
  b.SetColor(0, colors::Lime);   // background corners
  b.SetColor(1, colors::Black);  // frame
  b.SetColor(2, colors::Gray);   // shadow
  Bitmap canvas = Filled(20, 20, colors::White);
  // At the left and top the frame takes 1. At the right and bottom it is 20 - 3 - 1 = 16, so the
  // shadow has columns 17 to 19.
  EXPECT_EQ(b.PaintBevel(canvas.canvas(), Rect(0, 0, 20, 20), false), Rect(1, 1, 16, 16));
  EXPECT_EQ(canvas.pixel(0, 0), colors::Black);
  EXPECT_EQ(canvas.pixel(18, 10), colors::Gray);
  // In the shadow's column but above its start: the shadow is shifted down, and the corner this
  // leaves open gets the background colour.
  EXPECT_EQ(canvas.pixel(18, 1), colors::Lime);
}

// ---- Alpha object and image lists

TEST(KitGraphAlpha, FollowsItsImageList) {
  // Declared outside the block below so that it outlives the list and has to cope with the list's
  // destruction.
  TKitAlphaObject a;
  Counter n(a);
  EXPECT_TRUE(a.IMLEmpty());
  {
    TKitBitmapList list;
    auto item = list.NewItem();
    // NewItem() hands out the item as a more general type, so the cast is needed to reach
    // SetBitmap. The picture is set before Add, which takes over the item.
    static_cast<TKitBitmapListItem&>(*item).SetBitmap(Filled(4, 3, colors::Red));
    list.Add(std::move(item));
    a.SetImageList(&list);
    // Linking the list notifies once, and the fill's list bitmap already holds the picture at list
    // index 0.
    EXPECT_EQ(n.count, 1);
    EXPECT_FALSE(a.IMLEmpty());
    EXPECT_EQ(a.FillObject().ListBitmap().width(), 4);
    EXPECT_TRUE(a.ImageListStored());
    // A list that is not one of the container's has no name to be stored under, so
    // ImageListStored() is the one that is true.
    EXPECT_FALSE(a.InternalStored());
    // A change of the list reaches the object through its link.
    auto second = list.NewItem();
    static_cast<TKitBitmapListItem&>(*second).SetBitmap(Filled(2, 2, colors::Blue));
    list.Add(std::move(second));
    EXPECT_EQ(n.count, 2);
    a.SetListIndex(1);
    EXPECT_EQ(n.count, 3);
    EXPECT_EQ(a.FillObject().ListBitmap().width(), 2);
    a.SetListIndex(5);  // not there: the list bitmap is cleared
    EXPECT_TRUE(a.IMLEmpty());
    EXPECT_TRUE(a.FillObject().ListBitmap().empty());
  }
  // The list is gone: nothing is linked any more.
  EXPECT_EQ(a.ImageList(), nullptr);
  // Destroying the list must clear the pointer to it, or this call would look into a list that no
  // longer exists.
  EXPECT_TRUE(a.IMLEmpty());
  EXPECT_FALSE(a.ImageListStored());
}

TEST(KitGraphAlpha, GlobalListsAreStoredByName) {
  TKitAlphaObject a;
  a.SetImageList(&KitContainer().ImageList());
  EXPECT_FALSE(a.ImageListStored());
  EXPECT_TRUE(a.InternalStored());
  // A container list is written as a name. Reading that name in another object has to lead to the
  // very same list, so the pointers are compared below.
  const std::string ident = a.WriteInternal();
  EXPECT_FALSE(ident.empty());
  TKitAlphaObject b;
  b.ReadInternal(ident);
  EXPECT_EQ(b.ImageList(), &KitContainer().ImageList());
  a.SetImageList(nullptr);
  EXPECT_FALSE(a.InternalStored());
}

TEST(KitGraphAlpha, BlendFormula) {
  TKitAlphaObject a;
  EXPECT_FALSE(a.Enabled());
  a.FillObject().SetFillStyle(TKitFillStyle::sfBrush);
  a.FillObject().Brush().setColor(platform::MakeColour(0, 100, 200));
  EXPECT_TRUE(a.Enabled());
  a.SetStrength(0.5f);
  Bitmap b = Filled(5, 4, platform::MakeColour(200, 100, 0));
  a.AlphaBlend(b);
  EXPECT_EQ(b.pixelFormat(), platform::PixelFormat::Bit24);
  // Strength is the share the bitmap keeps. At 0.5 the red is 0.5 * 200 + 0.5 * 0 = 100, and the
  // blue 0.5 * 0 + 0.5 * 200 = 100.
  EXPECT_TRUE(AllPixels(b, b.rect(), platform::MakeColour(100, 100, 100)));
  a.SetStrength(1.0f);
  // At 1.0 the bitmap would keep all of its own colour, so the blend counts as disabled and leaves
  // the pixels alone.
  EXPECT_FALSE(a.Enabled());
  Bitmap keep = Filled(3, 3, colors::Red);
  a.AlphaBlend(keep);
  EXPECT_TRUE(AllPixels(keep, keep.rect(), colors::Red));
  // At 0 nothing of the bitmap remains and the fill shows in full.
  a.SetStrength(0.0f);
  a.AlphaBlend(keep);
  EXPECT_TRUE(AllPixels(keep, keep.rect(), platform::MakeColour(0, 100, 200)));
}

// ---- Bitmap effects

TEST(KitGraphEffects, CoverTheWholeBitmap) {
  struct Case {
    int index;
    // Computes the expected colour from the untouched original, because Draw changes its bitmap in
    // place.
    std::function<Colour(const Bitmap& original, int x, int y)> expect;
  };
  const std::vector<Case> cases = {
      {0, [](const Bitmap& o, int x, int y) { return o.pixel(2 - x, y); }},  // mirrored left to right
      {1, [](const Bitmap& o, int x, int y) { return o.pixel(x, 1 - y); }},  // upside down
      {3, [](const Bitmap& o, int x, int y) { return o.pixel(x, y) ^ 0xFFFFFFu; }},
  };
  const Bitmap original = Picture();
  for (const Case& c : cases) {
    // A new object for each case, so that the effects do not add up.
    TKitBitmapEffectObject fx;
    fx.SetBoolean(c.index, true);
    EXPECT_TRUE(fx.Enabled());
    Bitmap b = original;
    fx.Draw(b);
    // Every pixel is compared, so an effect that stops short of the last row or column is found.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(b.pixel(x, y) & 0xFFFFFF, c.expect(original, x, y) & 0xFFFFFF)
            << c.index << " " << x << "," << y;
  }
}

TEST(KitGraphEffects, GreyMonochromeBrightnessAndAlphaInOrder) {
  TKitBitmapEffectObject fx;
  fx.SetGrayScale(true);
  Bitmap b = Filled(3, 3, platform::MakeColour(100, 100, 100));
  b.setPixel(2, 2, platform::MakeColour(255, 0, 0));
  fx.Draw(b);
  // The grey is weighted: the plain mean of 255, 0 and 0 would be 85.
  EXPECT_EQ(b.pixel(2, 2), platform::MakeColour(76, 76, 76));  // last pixel too

  TKitBitmapEffectObject mono;
  mono.SetMonochrome(true);
  mono.SetBrightness(-10);
  Bitmap m = Filled(2, 2, platform::MakeColour(200, 200, 200));
  m.setPixel(1, 1, platform::MakeColour(20, 20, 20));
  mono.Draw(m);
  // Monochrome comes first and turns 200 into 255, then the brightness takes off 10. In the other
  // order the result would be 255.
  EXPECT_EQ(m.pixel(0, 0), platform::MakeColour(245, 245, 245));
  // The dark pixel becomes 0, and 0 - 10 has to stop at 0 instead of wrapping round to 246.
  EXPECT_EQ(m.pixel(1, 1), platform::MakeColour(0, 0, 0));

  TKitBitmapEffectObject both;
  both.SetInvert(true);
  both.AlphaBlend().FillObject().SetFillStyle(TKitFillStyle::sfBrush);
  both.AlphaBlend().FillObject().Brush().setColor(colors::Black);
  both.AlphaBlend().SetStrength(0.5f);
  Bitmap c = Filled(4, 4, colors::Black);
  both.Draw(c);  // inverted to white, then halfway back to black
  // Half of 255 is 127.5, rounded up to 128. Blending before inverting would leave black as it was
  // and end in pure white.
  EXPECT_TRUE(AllPixels(c, c.rect(), platform::MakeColour(128, 128, 128)));
}

TEST(KitGraphEffects, BufferHoldsTheResultUntilAChange) {
  TKitBitmapEffectObject fx;
  fx.SetInvert(true);
  fx.SetBuffered(true);
  ASSERT_NE(fx.BufferBitmap(), nullptr);
  Bitmap b = Filled(4, 4, colors::White);
  fx.Draw(b);
  EXPECT_TRUE(fx.BufferValid());
  EXPECT_TRUE(AllPixels(b, b.rect(), colors::Black));
  // A valid buffer is copied, whatever the bitmap holds.
  Bitmap other = Filled(4, 4, colors::Red);
  // Red inverted would be aqua, so black proves the copy. The buffer is matched by size, not by
  // content: a caller that changes its picture cannot count on Draw to notice.
  fx.Draw(other);
  EXPECT_TRUE(AllPixels(other, other.rect(), colors::Black));
  // A buffer of another size is not used.
  Bitmap bigger = Filled(5, 5, colors::White);
  // The effect is computed afresh, and the buffer takes on the new size along with the result.
  fx.Draw(bigger);
  EXPECT_TRUE(AllPixels(bigger, bigger.rect(), colors::Black));
  EXPECT_EQ(fx.BufferBitmap()->width(), 5);
  // Any change, also one of the alpha object, invalidates the buffer before
  // the owner hears of it.
  bool validWhenNotified = true;
  fx.OnChange = [&](TKitObject&) { validWhenNotified = fx.BufferValid(); };
  // The alpha object is owned by the effects, so its change has to clear the buffer first and be
  // passed on afterwards. A handler that redraws at once would otherwise get the old picture.
  fx.AlphaBlend().SetStrength(0.3f);
  EXPECT_FALSE(fx.BufferValid());
  EXPECT_FALSE(validWhenNotified);
  fx.Draw(bigger);
  EXPECT_TRUE(fx.BufferValid());
  fx.SetBrightness(5);
  EXPECT_FALSE(fx.BufferValid());
  fx.SetBuffered(false);
  EXPECT_EQ(fx.BufferBitmap(), nullptr);
}

TEST(KitGraphEffects, CutOut) {
  TKitBitmapEffectObject fx;
  fx.SetInvert(true);
  Bitmap source = Filled(10, 10, colors::White);
  source.canvas().brush().setColor(colors::Red);
  source.canvas().fillRect(Rect(2, 2, 5, 5));
  Bitmap target = Filled(8, 8, colors::Lime);
  // Cuts the red square out of the source, applies the effects to it and places it in the target.
  // Red 0x0000FF inverted is 0xFFFF00, which is aqua.
  fx.DrawCutRect2(source, Rect(2, 2, 5, 5), target, Rect(1, 1, 4, 4));
  EXPECT_TRUE(AllPixels(target, Rect(1, 1, 4, 4), colors::Aqua));  // red inverted
  EXPECT_EQ(target.pixel(0, 0), colors::Lime);
  // Pixel (4, 4) lies just outside the target rectangle, whose right and bottom are exclusive.
  EXPECT_EQ(target.pixel(4, 4), colors::Lime);
}
