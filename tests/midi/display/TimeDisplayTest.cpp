/*
 * Checks the time display at three levels: the split of milliseconds into fields and text, the box
 * left for the text inside the bevels, and the pixels and text calls of a real paint. A
 * CallRecorder hooked to the control's canvas captures the drawing calls, so it has to be attached
 * before the paint or the time change that is to be seen.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "midi/display/TimeDisplay.h"

using namespace midi::display;
using platform::Rect;
using platform::ResolveRgb;
namespace colors = platform::colors;

TEST(TimeDisplay, Defaults) {
  TTimeDisplay t;
  EXPECT_EQ(t.width(), 100);
  EXPECT_EQ(t.height(), 20);
  EXPECT_EQ(t.Time(), 0);
  EXPECT_EQ(t.TimeText(), "00:00:00.00");
  EXPECT_EQ(t.BevelInner(), TBevelCut::None);
  EXPECT_EQ(t.BevelOuter(), TBevelCut::None);
  EXPECT_EQ(t.BorderStyle(), TBorderStyle::None);
  EXPECT_EQ(t.Alignment(), TAlignment::LeftJustify);
}

TEST(TimeDisplay, SplitsMilliseconds) {
  struct Case {
    std::int64_t ms;
    std::int64_t h, m, s, cs;
    const char* text;
  };
  // Fractions of a centisecond are cut off, not rounded: 3'725'678 ms is 1 h, 2 min, 5 s and 678
  // ms, which gives 67. Hours have no upper limit and simply widen the text beyond two digits.
  const Case cases[] = {
      {0, 0, 0, 0, 0, "00:00:00.00"},
      {9, 0, 0, 0, 0, "00:00:00.00"},
      {10, 0, 0, 0, 1, "00:00:00.01"},
      {3'725'678, 1, 2, 5, 67, "01:02:05.67"},
      {59'999, 0, 0, 59, 99, "00:00:59.99"},
      {60'000, 0, 1, 0, 0, "00:01:00.00"},
      {3'599'999, 0, 59, 59, 99, "00:59:59.99"},
      {36'000'000, 10, 0, 0, 0, "10:00:00.00"},
      {359'999'990, 99, 59, 59, 99, "99:59:59.99"},
      {360'000'000, 100, 0, 0, 0, "100:00:00.00"},
      {3'600'000'000'000, 1'000'000, 0, 0, 0, "1000000:00:00.00"},
  };
  for (const Case& k : cases) {
    TTimeDisplay t;
    t.SetTime(k.ms);
    EXPECT_EQ(t.Time(), k.ms);
    EXPECT_EQ(t.Hours(), k.h) << k.ms;
    EXPECT_EQ(t.Mins(), k.m) << k.ms;
    EXPECT_EQ(t.Secs(), k.s) << k.ms;
    EXPECT_EQ(t.CS(), k.cs) << k.ms;
    EXPECT_EQ(t.TimeText(), k.text);
  }
}

TEST(TimeDisplay, DrawsTheTextInItsBox) {
  struct Case {
    TBevelCut outer, inner;
    Rect r;
  };
  // An inner bevel alone takes two pixels from each side, as much as both bevels together, while
  // an outer one alone takes one.
  const Case cases[] = {
      {TBevelCut::None, TBevelCut::None, {0, 0, 100, 20}},
      {TBevelCut::Lowered, TBevelCut::None, {1, 1, 99, 19}},
      {TBevelCut::Lowered, TBevelCut::Raised, {2, 2, 98, 18}},
      {TBevelCut::None, TBevelCut::Lowered, {2, 2, 98, 18}},
  };
  for (const Case& k : cases) {
    TTimeDisplay t;
    t.SetBevelOuter(k.outer);
    t.SetBevelInner(k.inner);
    t.SetTime(3'725'678);
    platform::CallRecorder rec;
    t.canvas().setRecorder(&rec);
    t.ensurePainted();
    // The recorder is destroyed before the control, so the canvas must let go of it first.
    t.canvas().setRecorder(nullptr);
    EXPECT_EQ(t.TextRect(), k.r);
    const auto texts = rec.of("textOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "01:02:05.67");
    // The text's x follows the box's left edge plus one pixel, but its y is 1 whatever the bevels.
    EXPECT_EQ(texts[0].points.at(0), (platform::Point{k.r.left + 1, 1}));
  }
}

TEST(TimeDisplay, BevelsAlignmentAndRedraw) {
  TTimeDisplay t;
  t.setColor(colors::White);
  t.SetBevelOuter(TBevelCut::Lowered);
  t.SetBevelInner(TBevelCut::Raised);
  t.SetAlignment(TAlignment::RightJustify);
  // Painting here also settles the pending changes, so the recorder attached later sees only what
  // SetTime draws.
  t.ensurePainted();
  auto px = [&](int x, int y) { return t.surface().pixel(x, y); };
  EXPECT_EQ(px(0, 10), ResolveRgb(colors::BtnShadow));
  EXPECT_EQ(px(99, 10), ResolveRgb(colors::BtnHighlight));
  EXPECT_EQ(px(1, 10), ResolveRgb(colors::BtnHighlight));
  EXPECT_EQ(px(98, 10), ResolveRgb(colors::BtnShadow));
  EXPECT_EQ(px(2, 17), colors::White);

  // A changed time is drawn at once, right-aligned; the same time draws nothing.
  platform::CallRecorder rec;
  t.canvas().setRecorder(&rec);
  t.SetTime(360'000'000);
  t.SetTime(360'000'000);
  t.canvas().setRecorder(nullptr);
  const auto texts = rec.of("textOut");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "100:00:00.00");
  // 98 is the right edge of the box inside both bevels, less one pixel of margin.
  EXPECT_EQ(texts[0].points.at(0).x, 98 - t.canvas().textWidth("100:00:00.00") - 1);
}
