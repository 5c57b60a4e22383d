// Labels, the bitmap image and the group box: auto-size, caption placement
// (checked through the canvas recorder, since glyph pixels differ between
// systems), twinkling on the application timers, jumps, accelerators, the
// image's bitmap link and drawing flags, and the group box's caption
// positions with the frame line hidden behind the caption.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitClass.h"
#include "kit/KitCont.h"
#include "kit/KitControls.h"
#include "kit/KitLabels.h"
#include "kit/KitText.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Cursors.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using platform::Bitmap;
using platform::Colour;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;

namespace {

// Built anew on every call, so a test can hand one copy to a control and measure with an equal one
// through Extent.
platform::Font SansSerif11() {
  return platform::Font("MS Sans Serif", 8, colors::WindowText);
}

// Expected sizes are measured at run time with the same font rather than written as numbers, so
// the checks hold whatever metrics a system gives the font. A 1 by 1 bitmap is enough, because
// measuring text needs a canvas with the font selected and not room to draw.
platform::Size Extent(const platform::Font& f, const std::string& s, int charExtra = 0) {
  Bitmap probe(1, 1);
  probe.canvas().font() = f;
  probe.canvas().setTextCharacterExtra(charExtra);
  return probe.canvas().textExtent(s);
}

// Paints the control afresh into its surface with the recorder attached.
template <class C>
std::vector<platform::CanvasCall> Record(C& control, const char* op = "textOut") {
  platform::CallRecorder rec;
  control.surface().canvas().setRecorder(&rec);
  // Marks the control dirty, so a paint runs even if an earlier check has already painted it. An
  // empty result then means that nothing was drawn, not that no paint took place.
  control.invalidate();
  control.ensurePainted();
  // The recorder lives in this stack frame while the control's surface outlives it, so the pointer
  // must be cleared before returning or a later paint would write into a dead object.
  control.surface().canvas().setRecorder(nullptr);
  return rec.of(op);
}

// Delivers both events synchronously, so their effects can be checked on return. The point (2, 2)
// must lie inside the widget. The release passes NoButton as the held buttons because Qt leaves
// the button just released out of that state.
void Click(QWidget& w, Qt::MouseButton b = Qt::LeftButton) {
  const QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), b, b, Qt::NoModifier);
  QApplication::sendEvent(&w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &release);
}

Bitmap Filled(int w, int h, Colour c) {
  Bitmap b(w, h);
  b.canvas().brush().setColor(c);
  b.canvas().fillRect(b.rect());
  return b;
}

}  // namespace

// ---- Simple label

TEST(KitSimpleLabel, AutoSizeFollowsTheCaptionKeepingTopLeft) {
  TKitBackPanel panel;
  panel.setBounds(0, 0, 300, 60);
  TKitSimpleLabel label(&panel);
  EXPECT_TRUE(label.Transparent());
  EXPECT_TRUE(label.AutoSize());
  label.textFont() = SansSerif11();
  // The 5 by 5 size does not last: with auto-size on, the next setText replaces it with the
  // measured size, and only the corner (12, 7) stays.
  label.SetBounds(12, 7, 5, 5);
  label.setText("Tot.Time");
  const platform::Size big = Extent(SansSerif11(), "Tot.Time");
  // The measure adds one pixel of room on every side.
  EXPECT_EQ(label.geometry(), QRect(12, 7, big.width + 2, big.height + 2));
  label.setText("Pos.");
  // The width follows the shorter caption, while the height is still that of the first one, since
  // both are a single line in the same font.
  EXPECT_EQ(label.geometry(), QRect(12, 7, Extent(SansSerif11(), "Pos.").width + 2, big.height + 2));
  label.setText("");
  EXPECT_EQ(label.width(), Extent(SansSerif11(), " ").width + 2) << "an empty caption measures as one space";
  EXPECT_TRUE(label.GetEmpty());

  label.SetAutoSize(false);
  label.setText("Out");
  // "Out" is wider than one space, so finding the width of the blank caption still in place proves
  // that the new text was not measured into the bounds.
  EXPECT_EQ(label.width(), Extent(SansSerif11(), " ").width + 2);
}

TEST(KitSimpleLabel, CaptionPlacementByAlignment) {
  TKitBackPanel panel;
  panel.setBounds(0, 0, 200, 60);
  TKitSimpleLabel label(&panel);
  label.SetAutoSize(false);
  label.textFont() = SansSerif11();
  label.SetBounds(0, 0, 100, 30);
  label.setText("Pos.");
  const platform::Size t = Extent(SansSerif11(), "Pos.");
  struct Case {
    TKitAlignment alignment;
    Point at;
  };
  // The expected points are the text's top-left corner in the 100 by 30 label, with integer
  // division. A text of 20 by 13 would give (80, 0) for top right, (40, 8) for centre and (40, 17)
  // for bottom centre.
  const Case cases[] = {
      {TKitAlignment::agTopLeft, {0, 0}},
      {TKitAlignment::agTopRight, {100 - t.width, 0}},
      {TKitAlignment::agCenter, {(100 - t.width) / 2, (30 - t.height) / 2}},
      {TKitAlignment::agBottomCenter, {(100 - t.width) / 2, 30 - t.height}},
  };
  for (const Case& c : cases) {
    label.SetAlignment(c.alignment);
    const auto texts = Record(label);
    // Asserted rather than expected, because the following lines index texts[0]. One call also
    // means that a plain caption is drawn in a single layer.
    ASSERT_EQ(texts.size(), 1u) << static_cast<int>(c.alignment);
    EXPECT_EQ(texts[0].text, "Pos.");
    EXPECT_EQ(texts[0].points[0], c.at) << static_cast<int>(c.alignment);
    EXPECT_EQ(texts[0].fontName, "MS Sans Serif");
  }
}

TEST(KitSimpleLabel, AccelCharAndFocusControl) {
  QWidget form;
  form.resize(200, 100);
  TKitBackPanel panel(&form);
  panel.setBounds(0, 0, 200, 100);
  TKitSimpleLabel label(&panel);
  // Both edits belong to the panel through Qt's parent link and are deleted with it, so the test
  // does not delete them.
  auto* edit = new QLineEdit(&panel);
  auto* other = new QLineEdit(&panel);
  form.show();
  label.setText("&Pos.");
  auto texts = Record(label);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Pos.") << "the accelerator mark is not shown";
  label.SetShowAccelChar(false);
  texts = Record(label);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "&Pos.");

  // The focus starts on the other edit, so that finding it on the linked one afterwards can only
  // come from DialogChar.
  other->setFocus();
  label.SetFocusControl(edit);
  EXPECT_FALSE(label.DialogChar(U'p')) << "accelerators are off";
  label.SetShowAccelChar(true);
  EXPECT_FALSE(label.DialogChar(U'x'));
  // The capital matches as the small letter would: letter case does not count. The return value
  // tells the caller whether the label took the key.
  EXPECT_TRUE(label.DialogChar(U'P'));
  // Asks the form for its focus child instead of asking the edit whether it has focus, because Qt
  // keeps this answer even when the window is not the active one.
  EXPECT_EQ(form.focusWidget(), edit);
  label.setEnabled(false);
  EXPECT_FALSE(label.DialogChar(U'p'));
  // A doubled ampersand is a literal one and is skipped, so the mark found is the one before Quit,
  // returned in lower case. With no mark left, as in the next line, the result is 0.
  EXPECT_EQ(KitCaptionAccel("Save && &Quit"), U'q');
  EXPECT_EQ(KitCaptionAccel("R&&B"), 0u);
}

TEST(KitSimpleLabel, TwinklePhasesOnTheApplicationTimer) {
  TKitBackPanel panel;
  panel.setBounds(0, 0, 200, 60);
  // Held by pointer so that the test can destroy the label midway and look at what is left of its
  // timer.
  auto label = std::make_unique<TKitSimpleLabel>(&panel);
  label->setText("Out");
  label->SetTwinkle(true);
  const int id = label->TwinkleTimerId();
  ASSERT_NE(id, -1);
  TKitTimerItem* timer = KitApplication().GetTimer(static_cast<std::uint16_t>(id));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Interval(), 700);
  EXPECT_TRUE(timer->Enabled());
  EXPECT_TRUE(label->TwinkleFlag());
  EXPECT_EQ(Record(*label).size(), 1u);

  // Set during the visible phase, so the running timer keeps its 700 until the tick below starts
  // the invisible phase and takes up the 100.
  label->SetTwinkleInVisible(100);
  label->TwinkleTick();  // invisible phase: the caption is hidden (clNone)
  EXPECT_FALSE(label->TwinkleFlag());
  EXPECT_EQ(timer->Interval(), 100) << "the invisible phase's length";
  EXPECT_TRUE(Record(*label).empty());

  // The flag is still false here. Giving the invisible phase a colour turns hiding into a colour
  // change: the caption is drawn again, in red, until the next tick restores the font's own
  // colour.
  label->SetTwinkleColor(colors::Red);
  auto texts = Record(*label);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].fontColor, colors::Red);

  label->TwinkleTick();
  EXPECT_TRUE(label->TwinkleFlag());
  EXPECT_EQ(timer->Interval(), 700);
  texts = Record(*label);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].fontColor, label->textFont().color());

  // The pool drives the phases: 700 ms at 50 ms per tick.
  for (int i = 0; i < 14; ++i) KitApplication().Timer().handleTick();
  // 14 ticks of 50 ms add up to the 700 ms of the visible phase that the last TwinkleTick began,
  // so the flag has turned once without a direct call.
  EXPECT_FALSE(label->TwinkleFlag());

  label->SetTwinkle(false);
  EXPECT_EQ(label->TwinkleTimerId(), -1);
  EXPECT_EQ(KitApplication().GetTimer(static_cast<std::uint16_t>(id)), nullptr);

  label->SetTwinkle(true);
  // The id is copied out because the label can no longer be asked for it after the reset.
  const int again = label->TwinkleTimerId();
  ASSERT_NE(again, -1);
  label.reset();
  EXPECT_EQ(KitApplication().GetTimer(static_cast<std::uint16_t>(again)), nullptr)
      << "destroying removes the timer";
}

TEST(KitSimpleLabel, RefusedIntervalLeavesNoTwinkle) {
  TKitSimpleLabel label;
  label.SetTwinkleVisible(725);  // not a multiple of the pool's 50 ms
  label.SetTwinkle(true);
  // 725 / 50 is 14.5 ticks, which the pool cannot count. The label must then report itself as not
  // twinkling, with id -1, rather than claim a twinkle that no timer drives.
  EXPECT_FALSE(label.Twinkle());
  EXPECT_EQ(label.TwinkleTimerId(), -1);
}

TEST(KitSimpleLabel, JumpModes) {
  TKitBackPanel panel;
  panel.setBounds(0, 0, 300, 60);
  TKitSimpleLabel label(&panel);
  std::vector<std::string> opened;
  bool succeed = true;
  // Stands in for opening the target, so no mail program or browser starts. It captures by
  // reference, so setting succeed to false further down makes the later jump fail.
  label.OpenTarget = [&](const std::string& t) {
    opened.push_back(t);
    return succeed;
  };
  int clicks = 0;
  label.OnClick = [&](platform::Control&) { ++clicks; };
  label.setText("someone@example.org");

  Click(label);
  EXPECT_EQ(clicks, 1) << "jmNone: the ordinary click";
  EXPECT_EQ(label.Counter(), 0);
  EXPECT_TRUE(opened.empty());

  label.SetJumpMode(TKitJumpModes::jmInternet);
  EXPECT_EQ(label.textFont().color(), colors::Blue);
  EXPECT_TRUE(label.textFont().underline());
  EXPECT_EQ(label.cursorId(), crKitHandPoint);
  // No jump text has been set, so the caption serves as the target. As a mail address it gets the
  // mailto: prefix, which is checked below.
  Click(label);
  EXPECT_EQ(clicks, 1) << "a jump replaces the click event";
  EXPECT_EQ(label.Counter(), 1);
  EXPECT_EQ(label.textFont().color(), colors::Purple) << "visited";
  // A jump text takes precedence over the caption, and the spaces around it are trimmed before it
  // is opened.
  label.SetJump("  https://example.org/help  ");
  Click(label);
  EXPECT_EQ(opened, (std::vector<std::string>{"mailto:someone@example.org", "https://example.org/help"}));
  EXPECT_EQ(label.Counter(), 2);
  label.ResetCounter();
  EXPECT_EQ(label.Counter(), 0);
  EXPECT_EQ(label.textFont().color(), colors::Blue);

  label.SetJumpMode(TKitJumpModes::jmApplication);
  // A blank jump text counts as none, so the caption is used again. In this mode it is passed on
  // as it stands, without the mailto: prefix.
  label.SetJump(" ");
  label.Click();
  EXPECT_EQ(opened.back(), "someone@example.org");

  succeed = false;
  label.SetJumpMode(TKitJumpModes::jmInternet);
  label.Click();
  EXPECT_EQ(label.JumpMode(), TKitJumpModes::jmNone) << "a failed jump turns the mode off";
  EXPECT_FALSE(label.isEnabled());
  EXPECT_EQ(label.textFont().color(), colors::Black);
  EXPECT_FALSE(label.textFont().underline());
  EXPECT_EQ(label.cursorId(), platform::kCursorDefault);

  // The failed jump disabled the label, and Qt does not deliver mouse clicks to a disabled widget,
  // so it must be enabled again before the next Click.
  label.setEnabled(true);
  label.SetJumpMode(TKitJumpModes::jmCustom);
  Click(label);
  // The two are the first click in jmNone and this one. None of the jumps in between raised the
  // event.
  EXPECT_EQ(clicks, 2) << "jmCustom fires the click event";
  EXPECT_EQ(label.Counter(), 1);
}

// ---- Glyph label

TEST(KitGlyphLabel, PartEditorCaptionSizeAndLayers) {
  TKitBackPanel panel;
  panel.setBounds(0, 0, 300, 80);
  TKitGlyphLabel label(&panel);
  platform::Font f("Arial", 12, colors::Black);
  f.setBold(true);
  label.textFont() = f;
  TKit3DCaption cap;
  cap.SetStyle(TKitThreeDStyle::tdSunkenShadow);
  cap.SetLightDepth(4);
  cap.SetShadowDepth(2);
  cap.SetTracing(5);
  cap.SetDisabledStyle(TKitDisabledStyle::ds3d);
  label.SetFont3D(cap);
  label.GlyphTextLayout().SetAlignment(TKitAlignment::agTopLeft);
  label.SetBounds(10, 4, 5, 5);
  label.setText("Part 1");

  // The rectangle goes in at the label's starting size and comes back as the measured size of the
  // 3D text. Passing the same caption settings and font as the label's makes the depths and letter
  // spacing part of the expectation. The result is used again for the glyph case.
  Rect m(0, 0, 5, 5);
  KitDrawTextCalc("Part 1", &cap, m, f, false, true, 0, 0);
  // Side by side with no glyph: the spacing (2) is still added.
  EXPECT_EQ(label.geometry(), QRect(10, 4, m.width() + 2, m.height()));

  const auto texts = Record(label);
  ASSERT_EQ(texts.size(), 3u) << "shadow, light and face";
  for (const auto& t : texts) {
    EXPECT_EQ(t.text, "Part 1");
    // The 5 set by SetTracing reaches the canvas as extra space between characters, in the shadow
    // and light layers as well as the face. A layer without it would drift out of line with the
    // others.
    EXPECT_EQ(t.charExtra, 5);
  }
  // The face comes last, so it lies over the shadow and the light, and it is drawn in the font's
  // own colour.
  EXPECT_EQ(texts[2].fontColor, colors::Black);

  // A glyph on top: the height grows by spacing plus glyph height.
  TKitImageList list;
  list.Add(TKitImageListItem::CreateSize(nullptr, 16, 14));
  // The inner Add runs first and its result is the index that ReplaceMasked fills. Black is the
  // mask colour and the picture is all red, so no pixel of it is masked out.
  list.Item(0)->ReplaceMasked(list.Item(0)->Add(nullptr, nullptr), Filled(16, 14, colors::Red),
                              colors::Black);
  label.SetImageList(&list);
  label.GlyphTextLayout().SetAlignText2Glyph(TKitTextArrange::taBottom);
  label.GlyphTextLayout().SetOffsetX(3);
  // The layout setters resize the label at once, with no new setText. The wider of text and glyph
  // sets the width: a text of 50 by 20 would give 50 + 3 = 53 by 20 + 2 + 14 = 36.
  EXPECT_EQ(label.geometry(), QRect(10, 4, std::max(m.width(), 16) + 3, m.height() + 2 + 14));
}

// ---- Image

TEST(KitNImage, StyleFlags) {
  TKitNImage image;
  // The table holds the values for an image with a bevel. Without one the lowest bit flips in both
  // directions: sbCenter goes from 9 to 8, sbStretch from 16 to 17.
  const std::pair<TKitBitmapStyle, std::uint16_t> table[] = {
      {TKitBitmapStyle::sbNone, 1},          {TKitBitmapStyle::sbAutosize, 1},
      {TKitBitmapStyle::sbCenter, 9},        {TKitBitmapStyle::sbStretch, 16},
      {TKitBitmapStyle::sbTile, 33},         {TKitBitmapStyle::sbKeepAspRatio, 0x610},
      {TKitBitmapStyle::sbKeepWidth, 0x211}, {TKitBitmapStyle::sbKeepHeight, 0x411},
  };
  TKitBevel framed;
  framed.SetBevelStyleInner(TKitBevelStyle::bvLowered);
  for (const auto& [style, flags] : table) {
    image.SetStyle(style);
    // A default bevel is put back in each round, because the round before left the framed one on
    // the image.
    image.SetBevel(TKitBevel());
    EXPECT_EQ(image.AddStyleFlags(0), flags ^ 1) << "no bevel: the clip flag is inverted";
    // Flags passed in are kept and the style's bits are added to them: for sbCenter, 8 and 0x40
    // give 0x48.
    EXPECT_EQ(image.AddStyleFlags(0x40), (flags ^ 1) | 0x40);
    image.SetBevel(framed);
    EXPECT_EQ(image.AddStyleFlags(0), flags);
  }
}

TEST(KitNImage, PictureInsideTheBevelAndTheLinkedImage) {
  TKitBackPanel panel;
  panel.setBounds(0, 0, 200, 100);
  TKitNImage image(&panel), other(&panel);
  TKitBevel b;
  b.SetBevelStyleInner(TKitBevelStyle::bvLowered);
  b.SetBorderWidth(1);
  b.SetBorderColor(colors::GrayText);
  image.SetBevel(b);
  // One pixel for the inner bevel line plus one for the border. The picture therefore starts at
  // (2, 2), and its 8 by 6 pixels end at (9, 7), which makes (10, 8) the first point outside it.
  EXPECT_EQ(image.BevelExt(), 2);
  image.SetBounds(0, 0, 24, 20);
  image.SetBitmap(Filled(8, 6, colors::Red));
  image.ensurePainted();
  EXPECT_EQ(image.surface().pixel(2, 2), colors::Red);
  EXPECT_EQ(image.surface().pixel(9, 7), colors::Red);
  EXPECT_NE(image.surface().pixel(10, 8), colors::Red);

  // Auto-size: the picture plus the bevel on both sides.
  image.SetStyle(TKitBitmapStyle::sbAutosize);
  // 8 + 2 * 2 = 12 wide and 6 + 2 * 2 = 10 high.
  EXPECT_EQ(image.geometry(), QRect(0, 0, 12, 10));
  image.SetBounds(5, 5, 40, 40);
  EXPECT_EQ(image.geometry(), QRect(5, 5, 12, 10)) << "auto-size keeps Left and Top";
  image.ensurePainted();
  EXPECT_EQ(image.surface().pixel(2, 2), colors::Red);

  auto third = std::make_unique<TKitNImage>(&panel);
  third->SetBitmap(Filled(5, 5, colors::Blue));
  other.SetControl(third.get());
  EXPECT_EQ(other.GetBitmap().pixel(0, 0), colors::Blue);
  other.SetControl(&other);
  // The refused call leaves the earlier link in place instead of clearing it.
  EXPECT_EQ(other.Control(), third.get()) << "an image cannot name itself";
  other.ensurePainted();
  EXPECT_EQ(other.surface().pixel(0, 0), colors::Blue);
  // Destroying the linked image must clear the link, or the other image would go on reading a
  // deleted object. Having no bitmap of its own, it then counts as empty.
  third.reset();
  EXPECT_EQ(other.Control(), nullptr);
  EXPECT_TRUE(other.GetEmpty());

  TKitNImage empty;
  empty.SetStyle(TKitBitmapStyle::sbAutosize);
  empty.CorrectBounds();
  // With no picture there is no size to follow, and the image must not shrink to nothing.
  EXPECT_EQ(empty.width(), 20);
}

TEST(KitNImage, TransparencyModes) {
  TKitBackPanel panel;
  panel.setBounds(0, 0, 50, 50);
  // White occurs nowhere in the picture, so a white pixel on the image can only be the panel
  // showing through.
  panel.setColor(colors::White);
  TKitNImage image(&panel);
  image.SetBounds(0, 0, 4, 1);
  Bitmap pic(4, 1);
  pic.setPixel(0, 0, colors::Red);
  pic.setPixel(1, 0, colors::Lime);
  pic.setPixel(2, 0, colors::Blue);
  pic.setPixel(3, 0, colors::Lime);
  image.SetBitmap(pic);
  image.ensurePainted();
  EXPECT_EQ(image.surface().pixel(1, 0), colors::Lime) << "tpNone copies every pixel";
  image.TransparentStyle().SetColor(colors::Lime);
  image.TransparentStyle().SetStyle(TKitTransparentMode::tpRBTranspColor);
  image.ensurePainted();
  EXPECT_EQ(image.surface().pixel(0, 0), colors::Red);
  EXPECT_EQ(image.surface().pixel(1, 0), colors::White);
  EXPECT_EQ(image.surface().pixel(3, 0), colors::White);
}

// ---- Group box

TEST(KitGroupBox, Defaults) {
  TKitGroupBox box;
  EXPECT_EQ(box.width(), 185);
  EXPECT_EQ(box.height(), 105);
  EXPECT_EQ(box.Bevel().Mode(), TKitBevelMode::bmStandard);
  EXPECT_EQ(box.Bevel().StandardStyle(), TKitBorderStyle::lsFrameInset);
  EXPECT_EQ(box.Alignment(), TKitGroupCaptionAlign::gcaTopLeft);
  EXPECT_EQ(box.CaptionOffset(), 8);
  EXPECT_TRUE(box.CaptionParentFont());
  EXPECT_TRUE(box.ShowAccelChar());
  EXPECT_EQ(box.CaptionHeight(), Extent(box.CaptionFont(), "W").height);
}

TEST(KitGroupBox, CaptionAndFrameRectanglesOfTheTwelvePositions) {
  TKitGroupBox box;
  box.setBounds(0, 0, 185, 105);
  // A rotated caption swaps a font without outlines for Arial, which could change the caption
  // height halfway through the table. Starting with Arial keeps CH valid for all the cases.
  box.CaptionFont().setName("Arial");
  // The frame is moved in by h on the caption's side, so that its line runs through about the
  // middle of the text: a caption height of 16 gives 7.
  const int CH = box.CaptionHeight(), h = CH / 2 - 1;
  struct Case {
    TKitGroupCaptionAlign a;
    Rect caption, frame;
  };
  // Rectangles are left, top, right, bottom. The caption offset of 8 is taken off at the end the
  // caption is aligned to, as in 185 - 8 = 177 and 105 - 8 = 97. Captions on the right side start
  // 2 pixels further down than those on the left: 10 against 8, and 2 against 0.
  const Case cases[] = {
      {TKitGroupCaptionAlign::gcaTopLeft, Rect(8, 0, 185, CH), Rect(0, h, 185, 105)},
      {TKitGroupCaptionAlign::gcaTopCenter, Rect(0, 0, 185, CH), Rect(0, h, 185, 105)},
      {TKitGroupCaptionAlign::gcaTopRight, Rect(0, 0, 177, CH), Rect(0, h, 185, 105)},
      {TKitGroupCaptionAlign::gcaLeftBottom, Rect(0, 0, CH, 97), Rect(h, 0, 185, 105)},
      {TKitGroupCaptionAlign::gcaLeftCenter, Rect(0, 0, CH, 105), Rect(h, 0, 185, 105)},
      {TKitGroupCaptionAlign::gcaLeftTop, Rect(0, 8, CH, 105), Rect(h, 0, 185, 105)},
      {TKitGroupCaptionAlign::gcaBottomLeft, Rect(8, 105 - CH, 185, 105), Rect(0, 0, 185, 105 - h)},
      {TKitGroupCaptionAlign::gcaBottomCenter, Rect(0, 105 - CH, 185, 105), Rect(0, 0, 185, 105 - h)},
      {TKitGroupCaptionAlign::gcaBottomRight, Rect(0, 105 - CH, 177, 105), Rect(0, 0, 185, 105 - h)},
      {TKitGroupCaptionAlign::gcaRightTop, Rect(185 - CH, 10, 185, 105), Rect(0, 0, 185 - h, 105)},
      {TKitGroupCaptionAlign::gcaRightCenter, Rect(185 - CH, 2, 185, 105), Rect(0, 0, 185 - h, 105)},
      {TKitGroupCaptionAlign::gcaRightBottom, Rect(185 - CH, 2, 185, 97), Rect(0, 0, 185 - h, 105)},
  };
  for (const Case& c : cases) {
    box.SetAlignment(c.a);
    ASSERT_EQ(box.CaptionHeight(), CH);
    Rect caption, frame;
    box.CaptionGeometry(caption, frame);
    EXPECT_EQ(caption, c.caption) << static_cast<int>(c.a);
    EXPECT_EQ(frame, c.frame) << static_cast<int>(c.a);
  }
  const int ext = box.Bevel().BevelExtend();
  box.SetAlignment(TKitGroupCaptionAlign::gcaTopLeft);
  // The room left for children loses the bevel on all four sides and the caption height on the
  // caption's side. With a caption height of 16 and a bevel of 2 this is (2, 18, 183, 103).
  EXPECT_EQ(box.AlignRect(), Rect(ext, CH + ext, 185 - ext, 105 - ext));
  box.SetAlignment(TKitGroupCaptionAlign::gcaRightCenter);
  EXPECT_EQ(box.AlignRect(), Rect(ext, ext, 185 - CH - ext, 105 - ext));
}

TEST(KitGroupBox, FrameLineHiddenBehindTopLeftCaption) {
  TKitGroupBox box;
  box.setBounds(0, 0, 185, 105);
  box.setText("Reverb Level");
  const int h = box.CaptionHeight() / 2 - 1;
  const auto texts = Record(box);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Reverb Level");
  EXPECT_EQ(texts[0].points[0], (Point{8, 0})) << "8 pixels from the left edge";
  const Colour face = platform::ResolveRgb(colors::BtnFace);
  const Bitmap& s = box.surface();
  EXPECT_NE(s.pixel(3, h), face) << "the frame's top line";
  EXPECT_EQ(s.pixel(3, 0), face) << "nothing above the line";
  // The gap begins at 8 - 2 = 6, so columns 6 and 7 show the face colour and column 5 still
  // belongs to the line.
  EXPECT_EQ(s.pixel(6, h), face) << "hidden 2 pixels left of the caption";
  EXPECT_EQ(s.pixel(7, h), face);
  EXPECT_NE(s.pixel(5, h), face);
  const int textRight = 8 + Extent(box.CaptionFont(), "Reverb Level").width;
  EXPECT_NE(s.pixel(textRight + 4, h), face) << "the line goes on after the caption";
  EXPECT_NE(s.pixel(0, 50), face) << "left side of the frame";

  // An empty or blank caption: the frame over the whole client area.
  for (const char* blank : {"", "   "}) {
    // Spaces count as no caption. The frame then moves up from row h to row 0, so the pixel at (3,
    // 0), which was bare above, now lies on the line.
    box.setText(blank);
    EXPECT_TRUE(Record(box).empty());
    EXPECT_NE(box.surface().pixel(3, 0), face) << "'" << blank << "'";
  }
}

TEST(KitGroupBox, CaptionFontParentFontAndHeight) {
  TKitBackPanel form;
  form.setBounds(0, 0, 300, 200);
  // Set before the box is created, because the box takes over its parent's font when it is
  // constructed.
  form.textFont() = platform::Font("Arial", 14);
  TKitGroupBox box(&form);
  EXPECT_EQ(box.CaptionFont().name(), "Arial") << "the parent's font";
  EXPECT_TRUE(box.CaptionParentFont());

  platform::Font f("MS Sans Serif", 9);
  box.SetCaptionFont(f);
  // Giving the caption a font of its own ends the link to the parent's font.
  EXPECT_FALSE(box.CaptionParentFont());
  EXPECT_EQ(box.CaptionHeight(), Extent(f, "W").height) << "the height follows the caption font";

  TKit3DCaption cap;
  cap.SetStyle(TKitThreeDStyle::tdShadow);
  cap.SetShadowDepth(3);
  box.SetCaptionFont3D(cap);
  // The depth of the shadow is added below the text: a height of 15 becomes 18.
  EXPECT_EQ(box.CaptionHeight(), Extent(f, "W").height + 3);

  // Turning the link on again fetches the parent's font at once and discards the one set above.
  box.SetCaptionParentFont(true);
  EXPECT_EQ(box.CaptionFont().name(), "Arial");
  EXPECT_EQ(box.CaptionFont().size(), 14);
  EXPECT_TRUE(box.CaptionParentFont());
}

TEST(KitGroupBox, RotatedCaptionNeedsAnOutlineFont) {
  TKitGroupBox box;
  box.SetCaptionParentFont(false);
  box.SetCaptionFont(platform::Font("MS Sans Serif", 8));
  // Where the system replaces the font with a scalable one, the box has no reason to change it,
  // and the check for Arial below would fail for a cause outside the box.
  if (KitIsTrueTypeFont(box.CaptionFont())) GTEST_SKIP() << "this system scales the fallback font";
  box.SetAlignment(TKitGroupCaptionAlign::gcaTopCenter);
  EXPECT_EQ(box.CaptionFont().name(), "MS Sans Serif");
  // Captions on the left and right sides are drawn rotated, which a font without outlines cannot
  // do, so this change of alignment also changes the font. The top position before it kept the
  // font as it was.
  box.SetAlignment(TKitGroupCaptionAlign::gcaLeftCenter);
  EXPECT_EQ(box.CaptionFont().name(), "Arial");
}

TEST(KitGroupBox, AcceleratorSelectsTheFirstChild) {
  QWidget form;
  form.resize(300, 200);
  TKitGroupBox box(&form);
  auto* first = new QLineEdit(&box);
  auto* second = new QLineEdit(&box);
  auto* outside = new QLineEdit(&form);
  // Moved below the box, which is 105 high by default, so that the two do not overlap.
  outside->move(0, 150);
  form.show();
  box.setText("&Vibrato");
  // The focus starts on the second edit, so that its arrival on the first shows a real move. The
  // first child is the one created first, not the one that had the focus last.
  second->setFocus();
  EXPECT_FALSE(box.DialogChar(U'x'));
  EXPECT_TRUE(box.DialogChar(U'v'));
  EXPECT_EQ(form.focusWidget(), first);
  box.SetShowAccelChar(false);
  outside->setFocus();
  EXPECT_FALSE(box.DialogChar(U'v'));
}
