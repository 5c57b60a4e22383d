/*
 * Drives the horizontal and vertical sliders through their setters and simulated mouse input, then
 * checks position, geometry, events and painted pixels. Most tests first set a range of 0 to 127
 * and paint, and only then read the trench and travel rectangles from which they work out where to
 * press and what to expect. The thumb centre is relative to the travel area, whereas mouse points
 * and surface pixels are relative to the whole control, so the tests add the area's offset when
 * they go from one to the other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/IcSlider.h"
#include "tests/controls/InputSim.h"
#include "tests/controls/Pixels.h"

using namespace controls;
using platform::Point;
using platform::Rect;

namespace {

// Digital and shown value get the same upper end, so one position is one unit. The position is
// moved from its default of 100 to 0, and the paint comes last so that the layout read afterwards
// fits these settings.
void SetMidiRange(TIcSlider& s) {
  s.SignalSettings.SetDigitalTo(127);
  s.SignalSettings.SetValueTo(127.0f);
  s.SetDigit(0);
  s.ensurePainted();
}

}  // namespace

TEST(Slider, Defaults) {
  TIcHSlider h;
  TIcVSlider v;
  EXPECT_EQ(h.width(), 313);
  EXPECT_EQ(h.height(), 105);
  EXPECT_EQ(v.width(), 105);
  EXPECT_EQ(v.height(), 289);
  for (TIcSlider* s : {static_cast<TIcSlider*>(&h), static_cast<TIcSlider*>(&v)}) {
    EXPECT_EQ(s->Digit(), 100);
    EXPECT_TRUE(s->EnableMouseJump);
    EXPECT_EQ(s->ButtonSize(), 30);
    EXPECT_EQ(s->ColorTrench(), platform::colors::Green);
  }
  // The button size of 30 is the extent across the travel and 12 the extent along it, so width and
  // height swap between the two sliders.
  EXPECT_EQ(h.BtnHeight(), 30);
  EXPECT_EQ(h.BtnWidth(), 12);
  EXPECT_EQ(v.BtnHeight(), 12);
  EXPECT_EQ(v.BtnWidth(), 30);
  EXPECT_TRUE(v.Options().has(opValue));
  EXPECT_FALSE(h.Options().has(opValue));
}

TEST(Slider, ButtonSizeIsLimitedToTheWidthThenRaised) {
  TIcVSlider v;
  v.SetButtonSize(10);
  EXPECT_EQ(v.ButtonSize(), 18);
  v.SetButtonSize(24);
  EXPECT_EQ(v.ButtonSize(), 24);
  v.setSize(15, 200);
  v.SetButtonSize(30);
  // The lower bound of 18 has the last word, even though the control is only 15 wide.
  EXPECT_EQ(v.ButtonSize(), 18);
}

TEST(Slider, TrenchLiesInsideTheTravelArea) {
  for (bool vertical : {false, true}) {
    std::unique_ptr<TIcSlider> s;
    if (vertical)
      s = std::make_unique<TIcVSlider>();
    else
      s = std::make_unique<TIcHSlider>();
    SetMidiRange(*s);
    const Rect t = s->rSlide();
    const Rect m = s->rMove();
    EXPECT_EQ(vertical ? t.width() : t.height(), 3) << vertical;  // 5 less the sunken frame
    EXPECT_EQ(s->SlideRect(), m);
    // Right and bottom are exclusive, so the last pixel inside is one less.
    EXPECT_TRUE(m.contains(t.left, t.top) && m.contains(t.right - 1, t.bottom - 1)) << vertical;
    EXPECT_TRUE(s->clientRect().contains(m.left, m.top)) << vertical;
    // At position 0 the thumb stands at the low end, which leaves the middle of the trench
    // uncovered.
    EXPECT_EQ(s->surface().pixel((t.left + t.right) / 2, (t.top + t.bottom) / 2), platform::colors::Green);
  }
}

TEST(Slider, ThumbCentreFollowsThePosition) {
  TIcHSlider h;
  SetMidiRange(h);
  EXPECT_EQ(h.pCenter(), (Point{h.BtnWidth() / 2, h.rMove().height() / 2}));
  h.SetDigit(127);
  // From 0 to 127 the centre moves by exactly the trench width.
  EXPECT_EQ(h.pCenter().x, h.BtnWidth() / 2 + h.rSlide().width());
  TIcVSlider v;
  SetMidiRange(v);
  // Vertical positions count upwards from the bottom; the extra 1 is there because the last pixel
  // row is height - 1.
  const int bottom = v.rMove().height() - v.BtnHeight() / 2 - 1;
  EXPECT_EQ(v.pCenter(), (Point{v.rMove().width() / 2, bottom}));
  v.SetDigit(64);
  // The distance is subtracted before rounding. In a trench of 254 pixels each position takes 2,
  // so 64 puts the centre 128 above the bottom.
  EXPECT_EQ(v.pCenter().y, platform::RoundHalfEven(bottom - v.rSlide().height() / 127.0 * 64));
}

TEST(Slider, VerticalPressJumpsAndDragIsLimitedToTheTrench) {
  TIcVSlider v;
  SetMidiRange(v);
  const Rect t = v.rSlide();
  const int x = (t.left + t.right) / 2;
  int fired = 0;
  v.OnValueChange = [&](TIcAnalogCControl&) { ++fired; };
  struct Case {
    int y;
    int expected;
  };
  const int len = t.height();
  // The expected position is the height above the trench bottom times 127 / len. With a length of
  // 254 the middle press gives 63.5, which rounds to the even 64.
  const Case cases[] = {
      {v.rMove().top, 127},       // above the inner top
      {v.rMove().bottom - 1, 0},  // below the inner bottom
      {t.bottom - len / 2, platform::RoundHalfEven(127.0 / len * (len / 2))},
  };
  for (const Case& k : cases) {
    inputsim::Press(&v, {x, k.y});
    inputsim::Release(&v, {x, k.y});
    EXPECT_EQ(v.Digit(), k.expected) << k.y;
  }
  // Each press lands on a new position and fires once; the releases add nothing.
  EXPECT_EQ(fired, 3);
  inputsim::Press(&v, {x, t.bottom - 2});
  // Only y matters on a vertical slider, so the 500 pixels sideways do not end the drag.
  inputsim::Move(&v, {x + 500, -400}, Qt::LeftButton);  // far outside the control
  EXPECT_EQ(v.Digit(), 127);
  inputsim::Move(&v, {x, 5000}, Qt::LeftButton);
  EXPECT_EQ(v.Digit(), 0);
  inputsim::Release(&v, {x, 5000});
}

TEST(Slider, WithoutMouseJumpOnlyTheThumbStartsADrag) {
  TIcHSlider h;
  h.EnableMouseJump = false;
  SetMidiRange(h);
  const Rect t = h.rSlide();
  const int y = (t.top + t.bottom) / 2;
  int fired = 0;
  h.OnValueChange = [&](TIcAnalogCControl&) { ++fired; };
  inputsim::Click(&h, {t.right - 5, y});  // on the track, away from the thumb
  EXPECT_EQ(h.Digit(), 0);
  EXPECT_EQ(fired, 0);
  // Adds the travel area's offset to get a point in the control's own coordinates.
  const int thumbX = h.rMove().left + h.pCenter().x;
  inputsim::Press(&h, {thumbX, y});
  EXPECT_TRUE(h.MDown());
  inputsim::Move(&h, {t.right, y}, Qt::LeftButton);
  inputsim::Release(&h, {t.right, y});
  EXPECT_EQ(h.Digit(), 127);
}

TEST(Slider, PositionChangeRedrawsOnlyTheTravelAreaAndValueBox) {
  TIcVSlider v;
  SetMidiRange(v);
  const platform::Bitmap before = v.surface();
  v.SetDigit(90);
  const std::vector<Point> changed = pixels::Changed(before, v.surface());
  ASSERT_FALSE(changed.empty());
  // A changed pixel anywhere else would mean that the whole face was redrawn or that the thumb
  // left its area.
  for (Point p : changed) EXPECT_TRUE(v.rMove().contains(p) || v.rValue().contains(p)) << p.x << "," << p.y;
  EXPECT_EQ(v.ValueStr(), "90.0");
}

TEST(Slider, DegenerateRangeAndTrenchGiveTheLowestPosition) {
  TIcHSlider h;
  // Equal ends leave a span of zero, which the conversions between position and pixels must not
  // divide by.
  h.SignalSettings.SetDigitalFrom(3);
  h.SignalSettings.SetDigitalTo(3);
  h.ensurePainted();
  EXPECT_EQ(h.pCenter().x, h.BtnWidth() / 2);
  inputsim::Click(&h, {h.width() / 2, (h.rSlide().top + h.rSlide().bottom) / 2});
  EXPECT_EQ(h.Digit(), 3);
  // A slider too small for a trench.
  TIcHSlider tiny;
  tiny.setSize(20, 20);
  tiny.ensurePainted();
  inputsim::Click(&tiny, {10, 10});
  EXPECT_GE(tiny.Digit(), 0);
}

TEST(Slider, ThumbTakesTheFocusAndDisabledColours) {
  inputsim::Host host;
  for (bool vertical : {false, true}) {
    // The slider is destroyed at the end of each pass, before host, so the parent has no child
    // left to delete.
    std::unique_ptr<TIcSlider> s;
    if (vertical)
      s = std::make_unique<TIcVSlider>(&host);
    else
      s = std::make_unique<TIcHSlider>(&host);
    s->show();
    SetMidiRange(*s);
    s->SetDigit(64);
    // The centre is read anew on each call, so the sample follows the thumb when the position
    // changes.
    auto thumb = [&] {
      const Point c = s->pCenter();
      return s->surface().pixel(s->rMove().left + c.x, s->rMove().top + c.y);
    };
    EXPECT_EQ(thumb(), platform::colors::Green) << vertical;  // ColorNonFocus
    s->setFocus();
    ASSERT_TRUE(s->hasFocus());
    EXPECT_EQ(thumb(), platform::colors::Lime) << vertical;  // ColorFocus
    s->setEnabled(false);
    EXPECT_EQ(thumb(), platform::colors::Gray) << vertical;
    // A position set by a window still fires and moves the grey thumb.
    int fired = 0;
    s->OnValueChange = [&](TIcAnalogCControl&) { ++fired; };
    s->SetDigit(10);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(thumb(), platform::colors::Gray) << vertical;
  }
}
