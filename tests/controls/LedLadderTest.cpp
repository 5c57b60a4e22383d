/*
 * Sets up LED ladders, paints them and compares LED rectangles and sampled pixels with hand-worked
 * values. The lit count comes from position, maximum and number of LEDs; the rectangles come from
 * the control's size, spacing and orientation. Layout and colour setters are followed by
 * ensurePainted before pixels are read, whereas a position change on a painted ladder draws at
 * once, which one test checks with a call recorder.
 */
#include <gtest/gtest.h>

#include <vector>

#include "controls/LedLadder.h"

using namespace controls;
using platform::Colour;
using platform::Rect;
namespace colors = platform::colors;

namespace {

// Samples the middle of the LED, clear of its sunken frame. It does not paint, so the ladder must
// be up to date beforehand.
Colour CentreOf(TLedLadderR& m, int i) {
  const Rect r = m.LedRect(i);
  return m.surface().pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

TEST(LedLadder, LitCount) {
  struct Case {
    int leds, max, position, lit;
  };
  // The count is LEDs times position divided by the maximum, rounded down: 6 * 2 / 10 gives 1 and
  // 6 * 1 / 10 gives 0. A maximum of zero or less lights nothing, and positions outside the range
  // count as its ends.
  const Case cases[] = {
      {6, 10, 0, 0}, {6, 10, 5, 3}, {6, 10, 10, 6}, {6, 10, 1, 0},   {6, 10, 2, 1},
      {6, 0, 5, 0},  {6, -3, 5, 0}, {6, 10, -4, 0}, {6, 10, 500, 6}, {10, 127, 127, 10},
  };
  for (const Case& k : cases) {
    TLedLadderR m;
    m.SetLedCount(k.leds);
    m.SetMax(k.max);
    m.SetPosition(k.position);
    EXPECT_EQ(m.LitCount(), k.lit) << k.leds << " " << k.max << " " << k.position;
  }
}

TEST(LedLadder, VerticalZonesAndRectangles) {
  TLedLadderR m;
  m.SetLedCount(6);
  m.SetSpacing(0);
  m.SetBorderStyle(TLadderBorder::None);
  m.SetPosition(10);
  m.ensurePainted();
  EXPECT_EQ(m.LedRect(0), Rect(1, 165, 29, 198));  // from the bottom, 200 div 6 = 33 high
  EXPECT_EQ(m.LedRect(5), Rect(1, 0, 29, 33));
  // The sunken frame, then the fill.
  EXPECT_EQ(m.surface().pixel(1, 165), platform::ResolveRgb(colors::BtnShadow));
  EXPECT_EQ(m.surface().pixel(28, 197), platform::ResolveRgb(colors::BtnHighlight));
  EXPECT_EQ(m.surface().pixel(2, 166), colors::Lime);
  // The zones depend on an LED's place and the LED count. The lower half is green, 3 of 6 here and
  // 5 of 10 below.
  const std::vector<Colour> lit = {colors::Lime,   colors::Lime, colors::Lime,
                                   colors::Yellow, colors::Red,  colors::Red};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CentreOf(m, i), lit[i]) << i;

  m.SetLedCount(10);
  m.SetPosition(0);
  m.ensurePainted();
  const std::vector<Colour> dark = {colors::Green,  colors::Green, colors::Green, colors::Green,
                                    colors::Green,  colors::Olive, colors::Olive, colors::Olive,
                                    colors::Maroon, colors::Maroon};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(CentreOf(m, i), dark[i]) << i;
}

TEST(LedLadder, GapsShowTheControlsColour) {
  // The meters of the windows: no border, no spacing, a height that does
  // not divide by the LED count.
  TLedLadderR m;
  m.setSize(15, 92);
  m.SetLedCount(6);
  m.SetSpacing(0);
  m.SetBorderStyle(TLadderBorder::None);
  m.setColor(colors::Teal);
  m.ensurePainted();
  EXPECT_EQ(m.surface().pixel(0, 40), colors::Teal);   // left of the LEDs
  EXPECT_EQ(m.surface().pixel(14, 40), colors::Teal);  // right of them
  EXPECT_EQ(m.surface().pixel(7, 91), colors::Teal);   // below the lowest one (6 x 15 = 90)
  m.SetSpacing(2);
  m.ensurePainted();
  // Spacing is taken from the LED and not added to its cell: 15 - 2 = 13 rows, 0 to 12, so row 13
  // is the gap.
  EXPECT_EQ(m.surface().pixel(7, 13), colors::Teal);  // between two LEDs
}

TEST(LedLadder, HorizontalHasNoZones) {
  TLedLadderR m;
  m.setSize(200, 20);
  m.SetOrientation(TLadderOrientation::Horizontal);
  m.SetPosition(7);
  m.ensurePainted();
  EXPECT_EQ(m.LedRect(1), Rect(20, 1, 38, 19));       // 200 div 10 - 2 wide
  EXPECT_EQ(m.surface().pixel(0, 0), colors::Black);  // the border
  // LEDs count from the left, and even the last ones stay plain green.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(CentreOf(m, i), i < 7 ? colors::Lime : colors::Green) << i;
}

TEST(LedLadder, PositionRepaintsTheLedsAtOnceAndOnlyOnChange) {
  TLedLadderR m;
  // Paints first so that the first full paint is not recorded.
  m.ensurePainted();
  platform::CallRecorder rec;
  m.canvas().setRecorder(&rec);
  m.SetPosition(0);
  EXPECT_TRUE(rec.calls.empty());
  m.SetPosition(4);
  EXPECT_FALSE(m.paintPending());
  // All ten LEDs are filled again, not just the four that changed.
  EXPECT_EQ(rec.of("fillRect").size(), 10u);
  EXPECT_TRUE(rec.of("frameRect").empty());  // not the whole face
  // rec is destroyed before m, so the canvas must let go of it.
  m.canvas().setRecorder(nullptr);
  EXPECT_EQ(CentreOf(m, 3), colors::Lime);
  EXPECT_EQ(CentreOf(m, 4), colors::Green);
}

TEST(LedLadder, AtLeastOneLed) {
  TLedLadderR m;
  m.SetLedCount(0);
  EXPECT_EQ(m.LedCount(), 1);
  m.SetLedCount(-5);
  EXPECT_EQ(m.LedCount(), 1);
  m.setSize(0, 0);
  m.SetPosition(3);
  m.ensurePainted();  // nothing to draw, no fault
}
