/*
 * Sets dial positions from code and by pressing or dragging at computed points, then checks the
 * layout rectangles, the pointer's position and the painted pixels. Many tests begin with
 * SetUpMixerKnob, which paints once so that the rectangles read later match the chosen options.
 * Pointer coordinates are relative to the knob, so rKnob's corner is added before they are used on
 * the surface or with the mouse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controls/IcDial.h"
#include "tests/controls/InputSim.h"
#include "tests/controls/Pixels.h"

using namespace controls;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;

namespace {

// The knob of the mixer windows: range 0..127, value box, caption and scale.
void SetUpMixerKnob(TIcDial& d) {
  // The positions and the displayed values both end at 127, so a digit and its text agree.
  d.SignalSettings.SetDigitalTo(127);
  d.SignalSettings.SetValueTo(127.0f);
  d.SignalSettings.SetValueFormat("##0");
  d.SetOptions({opValue, opName2, opScale, opScaleText});
  d.SetDigit(0);
  d.ensurePainted();
}

}  // namespace

TEST(Dial, Defaults) {
  TIcDial d;
  EXPECT_EQ(d.width(), 113);
  EXPECT_EQ(d.height(), 161);
  EXPECT_EQ(d.Digit(), 100);  // Value 10 of 0..100 over 0..1000
  EXPECT_FLOAT_EQ(d.Value(), 10.0f);
  EXPECT_TRUE(d.isCircle());
  EXPECT_TRUE(d.Options().has(opScaleText));
  EXPECT_EQ(d.BevelDial.isRound(), true);
  EXPECT_EQ(d.BevelOuter.TotalWidth(), 8);  // spacing 5 + width 2 + outer line
}

TEST(Dial, LayoutAndPointer) {
  TIcDial d;
  SetUpMixerKnob(d);
  ASSERT_TRUE(d.BmpValid());
  EXPECT_EQ(d.SlideRect(), d.rKnob());
  EXPECT_EQ(d.pointWidth(), std::clamp(d.rKnob().width() / 13, 2, 6));
  EXPECT_FALSE(d.rValue().isEmpty());
  EXPECT_LE(d.rValue().bottom, d.rKnob().top);
  // The pointer starts at the lower left, 225 degrees clockwise from the top.
  EXPECT_EQ(d.pStartPos(), IcRotate({d.pCenter().x, d.pointWidth()}, d.pCenter(), true, 225));
  EXPECT_EQ(d.pPos(), d.pStartPos());
  d.SetDigit(64);
  // The sweep of 270 degrees is spread over 127 steps, so digit 64 turns about 136 degrees from
  // the start and ends just past straight up.
  EXPECT_EQ(d.pPos(), IcRotate(d.pStartPos(), d.pCenter(), true, 270.0 / 127 * 64));
  const Point dot{d.rKnob().left + d.pPos().x, d.rKnob().top + d.pPos().y};
  EXPECT_EQ(d.surface().pixel(dot.x, dot.y), colors::Green);  // no focus
  d.setEnabled(false);
  EXPECT_EQ(d.surface().pixel(dot.x, dot.y), colors::Gray);
  int fired = 0;
  d.OnValueChange = [&](TIcAnalogCControl&) { ++fired; };
  d.SetDigit(65);  // a window still sets a disabled knob
  EXPECT_EQ(fired, 1);
}

TEST(Dial, FocusedPointerUsesFocusColour) {
  // Qt gives a widget focus only within an active window, hence the host and the show() before
  // setFocus. The host is declared first so that the dial on the stack is destroyed before its
  // parent, which would otherwise try to delete it.
  inputsim::Host host;
  TIcDial d(&host);
  d.show();
  SetUpMixerKnob(d);
  d.setFocus();
  const Point dot{d.rKnob().left + d.pPos().x, d.rKnob().top + d.pPos().y};
  EXPECT_EQ(d.surface().pixel(dot.x, dot.y), colors::Lime);
}

TEST(Dial, DragSetsPositionByAngle) {
  TIcDial d;
  SetUpMixerKnob(d);
  const Point c{d.rKnob().left + d.pCenter().x, d.rKnob().top + d.pCenter().y};
  const int r = d.rKnob().width() / 4;
  struct Case {
    Point at;
    int expected;
  };
  // Angles grow clockwise from straight down, and the scale runs from 45 to 315: digit =
  // Round((angle - 45) * 127 / 270). Angle 270 gives 105.8, so 106. Inside the gap at the bottom
  // the nearer end of the range wins.
  const Case cases[] = {
      {{c.x - r, c.y}, 21},       // angle 90: Round(45 * 127 / 270)
      {{c.x + r, c.y}, 106},      // angle 270
      {{c.x, c.y - r}, 64},       // straight up: 135 * 127 / 270 = 63.5, to even
      {{c.x - 2, c.y + r}, 0},    // the gap, left half
      {{c.x + 2, c.y + r}, 127},  // the gap, right half
  };
  for (const Case& k : cases) {
    // 50 is none of the expected digits, so a press that did nothing cannot pass.
    d.SetDigit(50);
    inputsim::Press(&d, {k.at.x, k.at.y});
    inputsim::Release(&d, {k.at.x, k.at.y});
    EXPECT_EQ(d.Digit(), k.expected) << k.at.x << "," << k.at.y;
  }
  // A drag keeps following the mouse outside the knob.
  inputsim::Press(&d, {c.x - r, c.y});
  // r is a quarter of the knob's width, so 3 * r lies well beyond its edge; the angle is still 270
  // and gives 106 again.
  inputsim::Move(&d, {c.x + 3 * r, c.y}, Qt::LeftButton);
  EXPECT_EQ(d.Digit(), 106);
  inputsim::Release(&d, {c.x + 3 * r, c.y});
}

TEST(Dial, PositionChangeRedrawsOnlyKnobAndValueBox) {
  TIcDial d;
  SetUpMixerKnob(d);
  const platform::Bitmap before = d.surface();
  d.SetDigit(100);
  const std::vector<Point> changed = pixels::Changed(before, d.surface());
  ASSERT_FALSE(changed.empty());
  // Staying inside the two rectangles is not enough: this catches a redraw that turns the knob but
  // leaves the old number.
  bool inValueBox = false;
  for (Point p : changed) {
    EXPECT_TRUE(d.rKnob().contains(p) || d.rValue().contains(p)) << p.x << "," << p.y;
    inValueBox = inValueBox || d.rValue().contains(p);
  }
  EXPECT_TRUE(inValueBox);
  EXPECT_FALSE(d.paintPending());
}

TEST(Dial, TinyKnobHasNoPointerButUpdatesItsValue) {
  TIcDial d;
  // A control 10 wide leaves a knob under 11 pixels, too small for BmpValid to hold, so only the
  // value box may change.
  d.setSize(10, 60);
  d.SetOptions({opValue});
  d.ensurePainted();
  EXPECT_LT(d.rKnob().width(), 11);
  EXPECT_FALSE(d.BmpValid());
  const platform::Bitmap before = d.surface();
  d.SetDigit(500);
  for (Point p : pixels::Changed(before, d.surface())) EXPECT_TRUE(d.rValue().contains(p));
  // Digit 500 of 0..1000 is halfway through the values 0..100.
  EXPECT_EQ(d.ValueStr(), "50.0");
}

TEST(Dial, CaptionChangeRepaintsTheWholeFace) {
  TIcDial d;
  SetUpMixerKnob(d);
  d.SignalSettings.SetName2("Reverb");
  // Unlike a new position, a new caption waits for the next paint, so the recorder has to be
  // attached before ensurePainted. It is detached again because rec is destroyed before the dial.
  EXPECT_TRUE(d.paintPending());
  platform::CallRecorder rec;
  d.canvas().setRecorder(&rec);
  d.ensurePainted();
  d.canvas().setRecorder(nullptr);
  bool drawn = false;
  for (const auto& call : rec.of("textOut")) drawn = drawn || call.text == "Reverb";
  EXPECT_TRUE(drawn);
}

TEST(Dial, EmptyRangeKeepsThePointerAtTheStart) {
  TIcDial d;
  d.SignalSettings.SetDigitalFrom(5);
  // With both ends equal there is no span to divide by. Digits from code and from the mouse are
  // all held at 5, and the pointer does not turn.
  d.SignalSettings.SetDigitalTo(5);
  d.ensurePainted();
  d.SetDigit(9);
  EXPECT_EQ(d.Digit(), 5);
  EXPECT_EQ(d.pPos(), d.pStartPos());
  const Point c{d.rKnob().left + d.pCenter().x, d.rKnob().top + d.pCenter().y};
  inputsim::Click(&d, {c.x + 10, c.y});
  EXPECT_EQ(d.Digit(), 5);
}

TEST(Dial, ChangesWhileHiddenShowWhenShownAgain) {
  TIcDial d;
  SetUpMixerKnob(d);
  d.hide();
  d.SetDigit(127);
  d.show();
  d.ensurePainted();
  // 127 is the end of the range, so the pointer has made the full turn of 270 degrees although it
  // was set while hidden.
  EXPECT_EQ(d.pPos(), IcRotate(d.pStartPos(), d.pCenter(), true, 270));
  EXPECT_EQ(d.ValueStr(), "127");
  const Point dot{d.rKnob().left + d.pPos().x, d.rKnob().top + d.pPos().y};
  EXPECT_EQ(d.surface().pixel(dot.x, dot.y), colors::Green);
}
