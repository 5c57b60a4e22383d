/*
 * Tests the three-box bar, beat and tick display without a visible transport bar: it paints the
 * control, then reads back recorded text calls, pixels and rectangles. The mouse tests move the
 * pointer over a box before pressing, since moving sets the box that CaptureRect reports. They
 * then call FOnTimer by hand, so the repeat schedule is checked without waiting; the last test
 * alone relies on the real timer.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "midi/display/PosDisplay.h"
#include "platform/gui/Cursors.h"
#include "tests/controls/InputSim.h"

using namespace midi::display;
using platform::Colour;
using platform::MouseButton;
using platform::Rect;
using platform::ResolveRgb;
namespace colors = platform::colors;

namespace {

// The arguments of one OnBoxClicked call, kept so that repeated calls can be compared with the
// first.
struct Step {
  MouseButton button;
  platform::ShiftState shift;
  int box;
};

// The look the transport bar gives the display.
void TransportLook(TPosDisplay& d) {
  // At the default 100 x 20 this gives boxes starting at x = 0, 34 and 68, with text rectangles
  // one pixel inside their bevels. The fixed coordinates in the tests below depend on it.
  d.SetSpacing(2);
  d.SetBevelOuter(TBevelCut::Lowered);
  d.SetBackgroundColor(colors::White);
  d.SetAlignment(TAlignment::Center);
}

// The texts drawn by `action`, in order.
template <class F>
std::vector<std::string> DrawnTexts(TPosDisplay& d, F action) {
  platform::CallRecorder rec;
  d.canvas().setRecorder(&rec);
  action();
  // The recorder is a local object, so the canvas must let go of it before this function returns.
  d.canvas().setRecorder(nullptr);
  std::vector<std::string> out;
  for (const auto& c : rec.of("textOut")) out.push_back(c.text);
  return out;
}

// Integer division rounds down: the middle text rectangle {35, 1, 64, 18} gives (49, 9).
QPoint CentreOf(const Rect& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

TEST(PosDisplay, Defaults) {
  TPosDisplay d;
  EXPECT_EQ(d.width(), 100);
  EXPECT_EQ(d.height(), 20);
  EXPECT_EQ(d.Bar(), 0);
  EXPECT_EQ(d.Beat(), 0);
  EXPECT_EQ(d.Tick(), 0);
  EXPECT_EQ(d.Spacing(), 0);
  EXPECT_EQ(d.BevelInner(), TBevelCut::None);
  EXPECT_EQ(d.BevelOuter(), TBevelCut::None);
  EXPECT_EQ(d.BorderStyle(), TBorderStyle::None);
  EXPECT_EQ(d.BackgroundColor(), colors::BtnFace);
  EXPECT_EQ(d.Alignment(), TAlignment::LeftJustify);
  // Boxes count from 0, so -1 stands for no box under the mouse.
  EXPECT_EQ(d.CaptureRect(), -1);
  EXPECT_FALSE(d.Repeating());
  EXPECT_TRUE(platform::HasCursor(kPositionCursor));
  EXPECT_EQ(platform::CursorFromId(kPositionCursor).shape(), Qt::PointingHandCursor);
}

TEST(PosDisplay, ShowsBarAndBeatFromOneAndTickAsIs) {
  TPosDisplay d;
  EXPECT_EQ(DrawnTexts(d, [&] { d.ensurePainted(); }), (std::vector<std::string>{"1", "1", "0"}));
  // Once painted, a new position is drawn at once.
  EXPECT_EQ(DrawnTexts(d, [&] { d.SetPosition(11, 2, 479); }), (std::vector<std::string>{"12", "3", "479"}));
  EXPECT_EQ(d.Bar(), 11);
  EXPECT_EQ(d.Beat(), 2);
  EXPECT_EQ(d.Tick(), 479);
  // SetPosition redraws even when nothing changed; the single setters only on a change.
  EXPECT_EQ(DrawnTexts(d, [&] { d.SetPosition(11, 2, 479); }).size(), 3u);
  EXPECT_TRUE(DrawnTexts(d, [&] {
                d.SetBar(11);
                d.SetBeat(2);
                d.SetTick(479);
              }).empty());
  // Changing one field redraws all three texts. Each of these calls starts from the state the
  // previous one left, so the beat still shows 3 here.
  EXPECT_EQ(DrawnTexts(d, [&] { d.SetBar(0); }), (std::vector<std::string>{"1", "3", "479"}));
  EXPECT_EQ(DrawnTexts(d, [&] { d.SetBeat(0); }), (std::vector<std::string>{"1", "1", "479"}));
  EXPECT_EQ(DrawnTexts(d, [&] { d.SetTick(0); }), (std::vector<std::string>{"1", "1", "0"}));
}

TEST(PosDisplay, Layout) {
  // With spacing 2, w = 96 / 3 - 1 = 31 and the boxes start 34 apart. A text rectangle is its box
  // shrunk by the bevel width on each side: box 1 spans 34 to 65, so a width of 1 gives 35 to 64.
  // An inner bevel makes the width 2 even when the outer one is None, as the last case shows.
  struct Case {
    int spacing;
    TBevelCut outer, inner;
    int bevelWidth, boxWidth;
    Rect r0, r1, r2;
  };
  // 100 x 20: w = (100 - 2 x spacing) div 3 - 1, h = 19; box k at k x (w + spacing + 1).
  const Case cases[] = {
      {0, TBevelCut::None, TBevelCut::None, 0, 32, {0, 0, 32, 19}, {33, 0, 65, 19}, {66, 0, 98, 19}},
      {2, TBevelCut::Lowered, TBevelCut::None, 1, 31, {1, 1, 30, 18}, {35, 1, 64, 18}, {69, 1, 98, 18}},
      {2, TBevelCut::Lowered, TBevelCut::Raised, 2, 31, {2, 2, 29, 17}, {36, 2, 63, 17}, {70, 2, 97, 17}},
      {2, TBevelCut::None, TBevelCut::Raised, 2, 31, {2, 2, 29, 17}, {36, 2, 63, 17}, {70, 2, 97, 17}},
  };
  for (const Case& k : cases) {
    TPosDisplay d;
    d.SetSpacing(k.spacing);
    d.SetBevelOuter(k.outer);
    d.SetBevelInner(k.inner);
    d.ensurePainted();
    EXPECT_EQ(d.BevelWidth(), k.bevelWidth) << k.spacing;
    EXPECT_EQ(d.RectWidth(), k.boxWidth);
    EXPECT_EQ(d.RectHeight(), 19);
    EXPECT_EQ(d.TextRect(0), k.r0);
    EXPECT_EQ(d.TextRect(1), k.r1);
    EXPECT_EQ(d.TextRect(2), k.r2);
    // The text is centred in the full height of 20, then moved down by the bevel width plus one. A
    // text height of 14 with a bevel width of 1 would give 3 + 1 + 1 = 5.
    EXPECT_EQ(d.TextY(), (20 - d.canvas().textHeight("0")) / 2 + k.bevelWidth + 1);
  }
}

TEST(PosDisplay, BevelsAndFills) {
  TPosDisplay d;
  TransportLook(d);
  d.setColor(colors::Silver);
  d.ensurePainted();
  // Pixels hold plain RGB values, so the system colours are resolved before they are compared.
  const Colour shadow = ResolveRgb(colors::BtnShadow);
  const Colour light = ResolveRgb(colors::BtnHighlight);
  auto px = [&](int x, int y) { return d.surface().pixel(x, y); };
  // Box 1 covers the columns 34..65 and the rows 0..19: lowered.
  EXPECT_EQ(px(34, 10), shadow);
  EXPECT_EQ(px(50, 0), shadow);
  EXPECT_EQ(px(65, 10), light);
  EXPECT_EQ(px(50, 19), light);
  // The gap between boxes 0 and 1 shows the control's colour; the boxes the background colour.
  EXPECT_EQ(px(32, 10), colors::Silver);
  EXPECT_EQ(px(33, 10), colors::Silver);
  EXPECT_EQ(px(36, 2), colors::White);
  EXPECT_EQ(px(3, 2), colors::White);
  EXPECT_EQ(px(70, 2), colors::White);

  // Box 2 covers columns 68 to 99. Raised puts light on the left and shadow on the right; the
  // lowered inner bevel reverses them at 69 and 98, and the fill begins inside both.
  d.SetBevelOuter(TBevelCut::Raised);
  d.SetBevelInner(TBevelCut::Lowered);
  d.ensurePainted();
  EXPECT_EQ(px(68, 10), light);
  EXPECT_EQ(px(99, 10), shadow);
  EXPECT_EQ(px(69, 10), shadow);  // the inner bevel, one pixel inside
  EXPECT_EQ(px(98, 10), light);
  EXPECT_EQ(px(71, 3), colors::White);
}

TEST(PosDisplay, TextAlignment) {
  for (const TAlignment a : {TAlignment::LeftJustify, TAlignment::RightJustify, TAlignment::Center}) {
    TPosDisplay d;
    TransportLook(d);
    d.SetAlignment(a);
    d.SetPosition(0, 0, 120);
    platform::CallRecorder rec;
    // Attached before the first paint, because that paint draws the texts being measured.
    d.canvas().setRecorder(&rec);
    d.ensurePainted();
    d.canvas().setRecorder(nullptr);
    const auto texts = rec.of("textOut");
    ASSERT_EQ(texts.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      const Rect r = d.TextRect(k);
      const int tw = d.canvas().textWidth(texts[k].text);
      // Left and right alignment keep one pixel free at the edge. In box 2 (69 to 98),
      // left-justified text starts at 70, and right-justified text 20 pixels wide starts at 98 -
      // 20 - 1 = 77.
      const int x = a == TAlignment::LeftJustify    ? r.left + 1
                    : a == TAlignment::RightJustify ? r.right - tw - 1
                                                    : r.left + (r.width() - tw) / 2;
      EXPECT_EQ(texts[k].points.at(0), (platform::Point{x, d.TextY() - 1})) << k;
    }
    EXPECT_EQ(texts[2].text, "120");
  }
}

TEST(PosDisplay, CursorOverTheBoxes) {
  TPosDisplay d;
  TransportLook(d);
  // An id other than the position cursor's, so that the checks below can tell whether it comes
  // back on leaving the boxes.
  d.setCursorId(3);
  d.ensurePainted();
  inputsim::Move(&d, CentreOf(d.TextRect(1)));
  EXPECT_EQ(d.CaptureRect(), 1);
  EXPECT_EQ(d.cursorId(), kPositionCursor);
  // From box to box the first saved cursor stays saved.
  inputsim::Move(&d, CentreOf(d.TextRect(2)));
  EXPECT_EQ(d.CaptureRect(), 2);
  inputsim::Move(&d, CentreOf(d.TextRect(0)));
  EXPECT_EQ(d.CaptureRect(), 0);
  // The gap between two boxes is outside them.
  inputsim::Move(&d, {33, 10});
  EXPECT_EQ(d.CaptureRect(), -1);
  EXPECT_EQ(d.cursorId(), 3);
  inputsim::Move(&d, {34, 10});  // box 1's bevel, outside its text rectangle
  EXPECT_EQ(d.CaptureRect(), -1);
  EXPECT_EQ(d.cursorId(), 3);
  inputsim::Move(&d, CentreOf(d.TextRect(2)));
  EXPECT_EQ(d.cursorId(), kPositionCursor);
}

TEST(PosDisplay, PressStepsAtOnceAndHeldButtonRepeats) {
  TPosDisplay d;
  TransportLook(d);
  d.ensurePainted();
  std::vector<Step> steps;
  d.OnBoxClicked = [&](TPosDisplay& sender, MouseButton b, platform::ShiftState s, int box) {
    EXPECT_EQ(&sender, &d);
    steps.push_back({b, s, box});
  };
  const QPoint beat = CentreOf(d.TextRect(1));
  inputsim::Move(&d, beat);
  inputsim::Press(&d, beat);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].button, MouseButton::Left);
  EXPECT_EQ(steps[0].box, 1);
  EXPECT_TRUE(d.Repeating());
  EXPECT_EQ(d.RepeatInterval(), 300);

  // Held for a second: steps at once, then at 300, 500, 600, 650, 700 ... ms.
  std::vector<int> times = {0};
  int now = 0;
  while (true) {
    // The interval is read before FOnTimer, which shortens it for the next round: 300, 200, 100,
    // then 50 for good. The sums are 300, 500, 600, 650 and so on; 1000 still counts, and 1050
    // ends the loop.
    now += d.RepeatInterval();
    if (now > 1000) break;
    d.FOnTimer();
    times.push_back(now);
  }
  EXPECT_EQ(times, (std::vector<int>{0, 300, 500, 600, 650, 700, 750, 800, 850, 900, 950, 1000}));
  // One step comes from the press and one from each timer call, so both lists have the same
  // length.
  ASSERT_EQ(steps.size(), times.size());
  for (const Step& s : steps) {
    EXPECT_EQ(s.button, MouseButton::Left);
    // Repeats pass on the same shift state as the press.
    EXPECT_EQ(s.shift, steps[0].shift);
    EXPECT_EQ(s.box, 1);
  }
  EXPECT_EQ(d.RepeatInterval(), 50);

  inputsim::Release(&d, beat);
  EXPECT_FALSE(d.Repeating());
  d.FOnTimer();  // a late timer event after the release does nothing
  EXPECT_EQ(steps.size(), times.size());

  // A new press starts again at 300 ms, with the right button this time.
  steps.clear();
  const QPoint tick = CentreOf(d.TextRect(2));
  inputsim::Move(&d, tick);
  inputsim::Press(&d, tick, Qt::RightButton);
  EXPECT_EQ(d.RepeatInterval(), 300);
  d.FOnTimer();
  // The press and one timer call. The interval had reached 50 in the first hold, so 300 followed
  // by 200 shows that the schedule began anew.
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].button, MouseButton::Right);
  EXPECT_EQ(steps[1].box, 2);
  EXPECT_EQ(d.RepeatInterval(), 200);
  inputsim::Release(&d, tick, Qt::RightButton);
  EXPECT_FALSE(d.Repeating());
}

TEST(PosDisplay, RepeatFollowsTheBoxAndStopsOutsideThem) {
  TPosDisplay d;
  TransportLook(d);
  d.ensurePainted();
  std::vector<int> boxes;
  d.OnBoxClicked = [&](TPosDisplay&, MouseButton, platform::ShiftState, int box) { boxes.push_back(box); };
  const QPoint bar = CentreOf(d.TextRect(0));
  inputsim::Move(&d, bar);
  inputsim::Press(&d, bar);
  // Moving to another box while held: the repeat reports the box now under the mouse.
  inputsim::Move(&d, CentreOf(d.TextRect(1)), Qt::LeftButton);
  d.FOnTimer();
  // The 0 comes from the press and the 1 from the timer; the move itself reports nothing.
  EXPECT_EQ(boxes, (std::vector<int>{0, 1}));
  EXPECT_TRUE(d.Repeating());
  // Leaving the boxes (here: the control) while held stops the repetition.
  inputsim::Move(&d, {50, 40}, Qt::LeftButton);
  EXPECT_FALSE(d.Repeating());
  EXPECT_EQ(d.CaptureRect(), -1);
  d.FOnTimer();
  EXPECT_EQ(boxes.size(), 2u);
  // Coming back without a new press does not restart it.
  inputsim::Move(&d, bar, Qt::LeftButton);
  EXPECT_FALSE(d.Repeating());
  inputsim::Release(&d, bar);
}

TEST(PosDisplay, PressOutsideTheBoxesOrWithoutHandlerDoesNothing) {
  TPosDisplay d;
  TransportLook(d);
  d.ensurePainted();
  inputsim::Move(&d, CentreOf(d.TextRect(1)));
  inputsim::Press(&d, CentreOf(d.TextRect(1)));
  // Without a handler, even a press on a box starts no repetition.
  EXPECT_FALSE(d.Repeating());
  inputsim::Release(&d, CentreOf(d.TextRect(1)));

  int count = 0;
  d.OnBoxClicked = [&](TPosDisplay&, MouseButton, platform::ShiftState, int) { ++count; };
  // Now a handler is set, but x = 33 falls in the gap: box 0 ends at 31 and box 1 starts at 34.
  inputsim::Move(&d, {33, 10});
  inputsim::Press(&d, {33, 10});
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(d.Repeating());
  inputsim::Release(&d, {33, 10});
}

TEST(PosDisplay, TimerIsWiredToTheRepeat) {
  TPosDisplay d;
  d.ensurePainted();
  int count = 0;
  d.OnBoxClicked = [&](TPosDisplay&, MouseButton, platform::ShiftState, int) { ++count; };
  const QPoint p = CentreOf(d.TextRect(0));
  inputsim::Move(&d, p);
  inputsim::Press(&d, p);
  // The press accounts for the first count, so a second one needs the real timer. qWaitFor keeps
  // processing events, without which the timer could not fire; the first repeat is due after 300
  // ms, well within the 5000 ms limit.
  EXPECT_TRUE(QTest::qWaitFor([&] { return count >= 2; }, 5000));
  inputsim::Release(&d, p);
  EXPECT_FALSE(d.Repeating());
}
