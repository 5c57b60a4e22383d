// Scales: settings, measuring, and the ticks and labels of the round and
// straight scales (checked through the canvas's call recorder).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/IcScale.h"
#include "platform/gui/Bitmap.h"

using namespace controls;
using platform::Bitmap;
using platform::CallRecorder;
using platform::CanvasCall;

namespace {

// The canvas is given the address of rec, so the object has to stay where it was built. Tests that
// measure before they draw clear rec in between, so that the checks see the drawing calls alone.
struct Recorded {
  Bitmap bmp{300, 300};
  CallRecorder rec;
  Recorded() { bmp.canvas().setRecorder(&rec); }
  Canvas& canvas() { return bmp.canvas(); }
  // The texts come back in drawing order, so comparing the whole list checks the order and the
  // number of the labels as well as their wording.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const CanvasCall& c : rec.of("textOut")) out.push_back(c.text);
    return out;
  }
};

}  // namespace

TEST(ScaleSettings, SettersKeepTheirRanges) {
  TScaleSettings s;
  int fired = 0;
  s.OnChange = [&](TScaleSettings&) { ++fired; };
  // Out-of-range counts are dropped, not clamped: after 21 the step count is still the default 5,
  // where clamping would have left 20.
  for (int bad : {0, 21, -1}) s.setSteps(bad);
  for (int bad : {0, 11}) s.setSubSteps(bad);
  // Setting the format or colour to what it already is must stay silent, which the zero count
  // below checks together with the rejected values.
  s.setValueFormat("##0");
  s.setColor(s.Color());
  EXPECT_EQ(s.Steps(), 5);
  EXPECT_EQ(s.SubSteps(), 2);
  EXPECT_EQ(fired, 0);
  // 20 and 10 are the highest values accepted.
  s.setSteps(20);
  s.setSubSteps(10);
  s.setDrawLine(true);  // unchanged, still fires
  s.Font().setSize(8);
  s.setFont(platform::Font("Arial", 9));
  // One event for each of the five calls since the last check. Changing the size through the
  // Font() reference counts too, so the settings hear of edits made inside their font.
  EXPECT_EQ(fired, 5);
  EXPECT_EQ(s.Font().size(), 9);
}

TEST(ScaleSettings, MeasuringFollowsTheLabelSize) {
  Recorded r;
  TScaleSettings s;
  s.setSteps(4);
  s.CalcSize(r.canvas(), 0, 127);
  // The step is 127 / 4 = 31.75, so the raw values 31.75, 63.5 and 95.25 become 32, 64 and 95.
  // Each label, the last included, ends with a semicolon.
  EXPECT_EQ(s.Text, "0;32;64;95;127;");
  // The canvas must carry the scale's own font before the expected sizes are measured, or they
  // would belong to another font.
  r.canvas().font() = s.Font();
  const int w = r.canvas().textWidth("127"), h = r.canvas().textHeight("0");
  EXPECT_EQ(s.TextW, w);
  EXPECT_EQ(s.TextH, h);
  // The pen, gap and tick lengths all derive from the label height. A height of 14 gives pen 1,
  // gap 4, main tick 10 and sub tick 5; a height of 28 gives pen 2, main tick 20 and sub tick
  // Round(20 / 1.4) = 14.
  EXPECT_EQ(s.PenW1, platform::RoundHalfEven(h / 14.0));
  EXPECT_EQ(s.Spacing, h / 3);
  EXPECT_EQ(s.sl1, platform::RoundHalfEven(h / 1.4));
  EXPECT_EQ(s.sl2, s.PenW1 == 1 ? s.sl1 / 2 : platform::RoundHalfEven(s.sl1 / 1.4));
  EXPECT_EQ(s.TotalWidth, w + s.sl1 + s.Spacing);

  s.CalcHSize(r.canvas(), 127, 0);
  EXPECT_EQ(s.Text, "127;95;64;32;0;");
  EXPECT_EQ(s.Spacing, h / 5);
  // The least width of a horizontal scale is one label per step plus 40 percent of room: labels 20
  // wide on 4 steps need 112.
  EXPECT_EQ(s.TotalWidth, platform::RoundHalfEven(w * 4 * 1.4));

  s.CalcRSize(r.canvas(), 0, 127);
  // Round scales take half of the larger label side plus one, so a label of 20 by 14 gets a
  // spacing of 11 whatever side of the dial it stands on.
  EXPECT_EQ(s.Spacing, std::max(w, h) / 2 + 1);
}

namespace {

// A dial scale with no labels (as a knob without scale text), so that the
// geometry depends on the width only.
void Unlabel(TScaleSettings& s, int subSteps) {
  s.setSubSteps(subSteps);
  s.Text.clear();
  s.TextW = s.TextH = s.Spacing = 0;
  // The tick test tells main ticks from sub ticks by a recorded pen width of 2.
  s.PenW1 = 2;
}

}  // namespace

TEST(DialScala, TicksEvery54DegreesFrom225WithSubTicksBetween) {
  Recorded r;
  TScaleSettings s;
  Unlabel(s, 2);
  // DialScala changes the rectangle it is given. The radius comes from the width of 100, and the
  // extra 20 of height play no part.
  Rect rect(0, 0, 100, 120);
  s.DialScala(r.canvas(), rect, 225, 270);
  EXPECT_EQ(s.cp, (Point{50, 50}));
  EXPECT_EQ(rect, Rect(1, 1, 100, 100));
  EXPECT_EQ(s.sl1, 7);  // 50 div 7
  EXPECT_EQ(s.sl2, 5);  // Round(7 / 1.4)
  const auto lines = r.rec.of("lineTo");
  // Five steps need six main ticks, 270 / 5 = 54 degrees apart. Two sub steps put one sub tick in
  // each gap and none on top of a main tick.
  ASSERT_EQ(lines.size(), 11u);  // 6 main ticks and 5 sub ticks
  // Angles about the centre as IcGetAngle gives them (0 down, clockwise):
  // clockwise from straight up, a is 180 + a.
  std::vector<float> mains, subs;
  for (const CanvasCall& c : lines) {
    const float a = IcGetAngle(s.cp, c.points[0]);
    const int len = std::abs(c.points[0].x - c.points[1].x) + std::abs(c.points[0].y - c.points[1].y);
    (c.penWidth == 2 ? mains : subs).push_back(a);
    EXPECT_GT(len, 0);
  }
  ASSERT_EQ(mains.size(), 6u);
  ASSERT_EQ(subs.size(), 5u);
  for (int i = 0; i < 6; ++i) {
    // The first tick is expected at 405 - 360 = 45 and the last, at i = 5, at 675 - 360 = 315.
    const double expected = std::fmod(225 + 54 * i + 180, 360.0);
    // Tick ends are whole pixels, and one pixel at radius 50 is about 1.15 degrees, hence the
    // tolerance.
    EXPECT_NEAR(mains[static_cast<std::size_t>(i)], expected, 1.5) << i;
  }
  for (int i = 0; i < 5; ++i) {
    const double expected = std::fmod(225 + 54 * i + 27 + 180, 360.0);
    EXPECT_NEAR(subs[static_cast<std::size_t>(i)], expected, 1.5) << i;
  }
  // The first main tick runs from the outer end (radius 50) inward by sl1.
  const Point outer = IcRotate({50, 0}, s.cp, true, 225);
  // The point {50, 0} is the top of the circle, so turning it by 225 degrees about the centre
  // gives the start of the scale.
  EXPECT_EQ(lines[0].points[0], outer);
  EXPECT_EQ(lines[0].points[1], IcRotate({50, 7}, s.cp, true, 225));
  EXPECT_TRUE(r.texts().empty());  // no labels without text
}

TEST(DialScala, OneSubStepAndTinyKnobs) {
  Recorded r;
  TScaleSettings one;
  Unlabel(one, 1);
  Rect rect(0, 0, 100, 100);
  one.DialScala(r.canvas(), rect, 225, 270);
  EXPECT_EQ(r.rec.of("lineTo").size(), 6u);  // main ticks only

  for (int w : {14, 28}) {  // rho div 7 is 1 or 2
    TScaleSettings tiny;
    Unlabel(tiny, 2);
    Rect t(0, 0, w, w);
    tiny.DialScala(r.canvas(), t, 225, 270);
    // Very small dials get the fixed pair 3 and 1. The usual division would make the sub tick
    // Round(3 / 1.4) = 2.
    EXPECT_EQ(tiny.sl1, 3) << w;
    EXPECT_EQ(tiny.sl2, 1) << w;
  }
}

TEST(DialScala, LabelsStandOnTheirTicksInOrder) {
  Recorded r;
  TScaleSettings s;
  s.setFont(platform::Font("Arial", 8));
  s.CalcRSize(r.canvas(), 0, 127);
  // Drops whatever measuring recorded.
  r.rec.clear();
  Rect rect(0, 0, 113, 140);
  s.DialScala(r.canvas(), rect, 225, 270);
  // The step is 127 / 5 = 25.4, so 50.8 shows as 51 and 101.6 as 102.
  EXPECT_EQ(r.texts(), (std::vector<std::string>{"0", "25", "51", "76", "102", "127"}));
  // The first label sits lower left of the centre, the last lower right.
  const auto labels = r.rec.of("textOut");
  // y grows downwards. The scale starts at 225 degrees clockwise from the top, lower left, and
  // ends at 225 + 270 - 360 = 135, lower right.
  EXPECT_LT(labels.front().points[0].x, s.cp.x);
  EXPECT_GT(labels.front().points[0].y, s.cp.y);
  EXPECT_GT(labels.back().points[0].x, s.cp.x);
  EXPECT_GT(labels.back().points[0].y, s.cp.y);
}

namespace {

// Lines of the recorder grouped by their length along the scale's ticks.
struct Ticks {
  std::vector<CanvasCall> main, sub, base;
};
// The summed x and y distances equal the true length because these lines run along an axis. A line
// of neither tick length counts as base, and the drawing order is kept within each group. The two
// lengths must differ, or sub ticks would be filed as main ones.
Ticks Sort(const CallRecorder& rec, int sl1, int sl2) {
  Ticks t;
  for (const CanvasCall& c : rec.of("lineTo")) {
    const int len = std::abs(c.points[0].x - c.points[1].x) + std::abs(c.points[0].y - c.points[1].y);
    if (len == sl1)
      t.main.push_back(c);
    else if (len == sl2)
      t.sub.push_back(c);
    else
      t.base.push_back(c);
  }
  return t;
}

}  // namespace

TEST(StraightScales, HorizontalTicksAndLabelsOnBothSides) {
  for (bool top : {true, false}) {
    Recorded r;
    TScaleSettings s;
    s.setFont(platform::Font("Arial", 8));
    s.setSteps(4);
    s.setSubSteps(5);
    s.setPosLeftTop(top);
    s.CalcHSize(r.canvas(), 0, 127);
    ASSERT_NE(s.sl1, s.sl2);
    r.rec.clear();
    const Rect rect(10, 20, 210, 80);  // main step 50, sub step 10
    s.HorizScala(r.canvas(), rect);
    const Ticks t = Sort(r.rec, s.sl1, s.sl2);
    // With labels on top the base line moves down to leave room for half a label, the gap and the
    // tick, and the ticks grow upwards. Otherwise it lies on the upper edge and they grow
    // downwards.
    const int y0 = top ? 20 + s.TextH / 2 + s.Spacing + s.sl1 : 20;
    const int dir = top ? -1 : 1;
    ASSERT_EQ(t.main.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      const int x = 10 + 50 * i;
      EXPECT_EQ(t.main[i].points[0], (Point{x, y0})) << top;
      EXPECT_EQ(t.main[i].points[1], (Point{x, y0 + dir * s.sl1}));
    }
    // Four steps of five sub steps give 20 sub ticks. Unlike on the dial, they also stand on the
    // main ticks at k = 0, 5, 10 and 15; the right end has a main tick only.
    ASSERT_EQ(t.sub.size(), 20u);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(t.sub[k].points[0], (Point{10 + 10 * k, y0}));
    ASSERT_EQ(t.base.size(), 1u);  // the base line
    EXPECT_EQ(t.base[0].points[1], (Point{210, y0}));

    EXPECT_EQ(r.texts(), (std::vector<std::string>{"0", "32", "64", "95", "127"}));
    r.canvas().font() = s.Font();
    const auto labels = r.rec.of("textOut");
    for (int i = 0; i < 5; ++i) {
      const platform::Size e = r.canvas().textExtent(labels[i].text);
      // Labels are centred on their tick. On top they are also centred on the rectangle's upper
      // edge, so half of each lies above it.
      const Point expected = top ? Point{10 + 50 * i - e.width / 2, 20 - e.height / 2}
                                 : Point{10 + 50 * i - e.width / 2, 20 + s.sl1 + s.Spacing};
      EXPECT_EQ(labels[i].points[0], expected) << top << " " << i;
    }
  }
}

TEST(StraightScales, VerticalLabelsDescendFromTheTop) {
  for (bool left : {true, false}) {
    Recorded r;
    TScaleSettings s;
    s.setFont(platform::Font("Arial", 8));
    s.setDrawLine(false);
    s.setPosLeftTop(left);
    // The range is given from high to low because the first value is drawn at the top.
    s.CalcSize(r.canvas(), 127, 0);
    r.rec.clear();
    const Rect rect(0, 10, 50, 110);  // main step 20, sub step 10
    s.VertiScala(r.canvas(), rect);
    const Ticks t = Sort(r.rec, s.sl1, s.sl2);
    EXPECT_TRUE(t.base.empty());
    const int x0 = left ? 50 : 0;
    const int dir = left ? -1 : 1;
    ASSERT_EQ(t.main.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(t.main[i].points[0], (Point{x0, 10 + 20 * i})) << left;
      EXPECT_EQ(t.main[i].points[1], (Point{x0 + dir * s.sl1, 10 + 20 * i}));
    }
    // Five steps of two sub steps, again counting those that share a place with a main tick.
    EXPECT_EQ(t.sub.size(), 10u);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"127", "102", "76", "51", "25", "0"}));
    r.canvas().font() = s.Font();
    const auto labels = r.rec.of("textOut");
    const platform::Size e = r.canvas().textExtent(labels[0].text);
    // Left labels are right-aligned: their width is subtracted, so that they end beside the ticks.
    // Right labels simply start after tick and gap.
    const Point expected = left ? Point{50 - s.sl1 - s.Spacing + 1 - e.width, 10 - e.height / 2}
                                : Point{s.sl1 + s.Spacing, 10 - e.height / 2};
    EXPECT_EQ(labels[0].points[0], expected) << left;
  }
}
