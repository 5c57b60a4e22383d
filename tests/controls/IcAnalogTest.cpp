#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "controls/IcAnalog.h"
#include "tests/controls/InputSim.h"

using namespace controls;
using inputsim::Host;

namespace {

// A bare analog control whose slide sets the position to the mouse's X and
// which logs the order of events.
class Probe : public TIcAnalogCControl {
 public:
  using TIcAnalogCControl::TIcAnalogCControl;
  std::vector<std::string> log;
  int valueChanges = 0;
  void SetSlideArea(platform::Rect r, bool circle = false) {
    SlideRect_ = r;
    isCircle_ = circle;
  }

 protected:
  void MouseSlide(platform::ShiftState s, int X, int Y, platform::Point pOld) override {
    TIcAnalogCControl::MouseSlide(s, X, Y, pOld);
    log.push_back("slide " + std::to_string(X));
    SetDigit(X);
  }
  void ValueChange() override {
    TIcAnalogCControl::ValueChange();
    ++valueChanges;
  }
};

struct Counter {
  int change = 0;
  int changed = 0;
  void Bind(TIcAnalogCControl& c) {
    c.OnValueChange = [this](TIcAnalogCControl&) { ++change; };
    c.OnValueChanged = [this](TIcAnalogCControl&) { ++changed; };
  }
};

void SetMidiRange(TIcAnalogCControl& c) {
  c.SignalSettings.SetDigitalTo(127);
  c.SignalSettings.SetValueTo(127.0f);
}

}  // namespace

TEST(SignalSettings, DefaultsAndDerivedFields) {
  TSignalSettings s;
  EXPECT_EQ(s.DigitalFrom(), 0);
  EXPECT_EQ(s.DigitalTo(), 1000);
  EXPECT_EQ(s.Name1(), "SignalName1");
  EXPECT_EQ(s.Name2(), "SignalName2");
  EXPECT_EQ(s.ValueUnit(), "%");
  EXPECT_EQ(s.TotalDigit(), 1000);
  EXPECT_FLOAT_EQ(s.TotalValue(), 100.0f);
  EXPECT_FLOAT_EQ(s.ValuePerDigit(), 0.1f);
  EXPECT_FLOAT_EQ(s.DigitPerValue(), 10.0f);
  EXPECT_EQ(s.ValueSizeStr(), "##0.0");
}

TEST(SignalSettings, ZeroValueBoundIsStoredAsTinyValue) {
  TSignalSettings s;
  int fired = 0;
  s.OnChange = [&](TSignalSettings&) { ++fired; };
  s.SetValueFrom(0.0f);  // equals the constructor's 0.0: nothing
  EXPECT_EQ(fired, 0);
  s.SetValueFrom(5.0f);
  s.SetValueFrom(0.0f);
  EXPECT_FLOAT_EQ(s.ValueFrom(), 0.0001f);
  EXPECT_EQ(fired, 2);
  s.SetName2("Pan");
  s.SetName2("Pan");  // unchanged: no second notification
  EXPECT_EQ(fired, 3);
}

TEST(SignalSettings, RangesThatDoNotAscendKeepTheRatios) {
  TSignalSettings s;
  s.SetDigitalTo(127);
  s.SetDigitalFrom(127);  // empty range: ratio kept
  EXPECT_EQ(s.TotalDigit(), 0);
  EXPECT_FLOAT_EQ(s.ValuePerDigit(), 100.0f / 127.0f);
  s.SetDigitalFrom(5);
  s.SetDigitalTo(0);  // From >= 0 and To <= 0: totals kept
  EXPECT_EQ(s.TotalDigit(), 122);
}

TEST(SignalSettings, ValueSizeStrTakesTheWiderSection) {
  TSignalSettings s;
  s.SetValueFormat("##0.00;-0");
  EXPECT_EQ(s.ValueSizeStr(), "##0.00");
  s.SetValueFormat("0;-##0.0");
  EXPECT_EQ(s.ValueSizeStr(), "-##0.0");
  s.SetValueFormat("0#;#0");  // a tie: the part after ";"
  EXPECT_EQ(s.ValueSizeStr(), "#0");
}

TEST(AnalogControl, ValueMappingRoundsHalvesToEven) {
  Probe c;
  SetMidiRange(c);
  c.SetDigit(64);
  EXPECT_FLOAT_EQ(c.Value(), 64.0f);
  EXPECT_EQ(c.ValueStr(), "64.0");
  EXPECT_EQ(c.DigitStr(), "64");
  c.SetDigit(0);
  c.SetValue(63.5f);
  EXPECT_EQ(c.Digit(), 64);
  EXPECT_FLOAT_EQ(c.Value(), 64.0f);
  c.SetValue(62.5f);
  EXPECT_EQ(c.Digit(), 62);
  // A value that rounds to the current position keeps the clamped value.
  c.SetValue(62.2f);
  EXPECT_EQ(c.Digit(), 62);
  EXPECT_FLOAT_EQ(c.Value(), 62.2f);
  c.SetValue(500.0f);
  EXPECT_EQ(c.Digit(), 127);
}

TEST(AnalogControl, SettingDigitFiresOnValueChangeSynchronously) {
  Probe c;
  SetMidiRange(c);
  Counter n;
  n.Bind(c);
  c.SetDigit(127);
  EXPECT_EQ(n.change, 1);
  c.SetDigit(127);  // the same position: nothing
  EXPECT_EQ(n.change, 1);
  c.SetDigit(132);  // beyond the range: fires, position stays
  EXPECT_EQ(n.change, 2);
  EXPECT_EQ(c.Digit(), 127);
  c.DoChange(c.ChangeLarge, 0);  // clamped first: nothing
  EXPECT_EQ(n.change, 2);
  EXPECT_EQ(n.changed, 0);
  EXPECT_TRUE(c.VChange());
}

TEST(AnalogControl, EmptyRangeHoldsFrom) {
  Probe c;
  c.SignalSettings.SetDigitalFrom(10);
  c.SignalSettings.SetDigitalTo(10);
  c.SetDigit(50);
  EXPECT_EQ(c.Digit(), 10);
  c.SetValue(90.0f);
  EXPECT_EQ(c.Digit(), 10);
}

TEST(AnalogControl, KeysStepThePosition) {
  struct Case {
    int key;
    int expected;
  };
  const Case cases[] = {
      {Qt::Key_Up, 51},   {Qt::Key_Right, 51},  {Qt::Key_Down, 49},
      {Qt::Key_Left, 49}, {Qt::Key_PageUp, 60}, {Qt::Key_PageDown, 40},
      {Qt::Key_Home, 0},  {Qt::Key_End, 127},   {Qt::Key_A, 50},
  };
  for (const Case& k : cases) {
    Probe c;
    SetMidiRange(c);
    c.SetDigit(50);
    inputsim::KeyPress(&c, k.key);
    EXPECT_EQ(c.Digit(), k.expected) << "key " << k.key;
  }
  Probe off;
  SetMidiRange(off);
  off.EnableKeyboard = false;
  inputsim::KeyPress(&off, Qt::Key_Up);
  EXPECT_EQ(off.Digit(), 0);
}

TEST(AnalogControl, OnValueChangedFollowsTheNextKeyRelease) {
  Probe c;
  SetMidiRange(c);
  Counter n;
  n.Bind(c);
  c.SetDigit(20);                    // a refresh from code
  inputsim::Key(&c, Qt::Key_Shift);  // any key's release counts
  EXPECT_EQ(n.changed, 1);
  inputsim::Key(&c, Qt::Key_Shift);  // nothing changed since
  EXPECT_EQ(n.changed, 1);
  inputsim::KeyPress(&c, Qt::Key_Up);
  EXPECT_EQ(n.change, 2);
  EXPECT_EQ(n.changed, 1);  // not before the release
  inputsim::KeyRelease(&c, Qt::Key_Up);
  EXPECT_EQ(n.changed, 2);
}

TEST(AnalogControl, WheelCountsOnlyWholeNotches) {
  Probe c;
  SetMidiRange(c);
  c.ChangeSmall = 3;
  c.SetDigit(50);
  inputsim::Wheel(&c, 120);
  EXPECT_EQ(c.Digit(), 53);
  inputsim::Wheel(&c, -120);
  EXPECT_EQ(c.Digit(), 50);
  inputsim::Wheel(&c, 240);
  inputsim::Wheel(&c, 40);
  EXPECT_EQ(c.Digit(), 50);
}

// A shown control over the whole MIDI range whose slide area is the square
// (10, 10)-(60, 60), with its value events counted.
struct SlidingControl {
  Host host;
  Probe c{&host};
  Counter n;
  SlidingControl() {
    c.show();
    SetMidiRange(c);
    c.SetSlideArea(platform::Rect(10, 10, 60, 60));
    n.Bind(c);
  }
};

TEST(AnalogControl, LeftPressInSlideAreaSlidesUntilRelease) {
  SlidingControl sliding;
  auto& [host, c, n] = sliding;
  c.OnMouseDown = [&](platform::Control&, platform::MouseButton, platform::ShiftState, int, int) {
    c.log.push_back("OnMouseDown");
  };
  inputsim::Press(&c, {20, 20});
  EXPECT_TRUE(c.hasFocus());
  EXPECT_TRUE(c.MDown());
  inputsim::Move(&c, {90, 95}, Qt::LeftButton);  // outside the area: still slides
  EXPECT_EQ(c.log, (std::vector<std::string>{"OnMouseDown", "slide 20", "slide 90"}));
  EXPECT_EQ(c.Digit(), 90);
  EXPECT_EQ(n.changed, 0);
  inputsim::Release(&c, {90, 95});
  EXPECT_FALSE(c.MDown());
  EXPECT_EQ(n.changed, 1);
  inputsim::Move(&c, {30, 30});  // no button: no slide
  EXPECT_EQ(c.Digit(), 90);
}

// A message box that opens during a drag takes the button's release: the
// next move, with no button held, ends the drag as the release would have,
// and the control no longer follows the pointer.
TEST(AnalogControl, ADragWhoseReleaseWentElsewhereEndsAtTheNextMoveWithoutTheButton) {
  SlidingControl sliding;
  auto& [host, c, n] = sliding;
  int ups = 0, clicks = 0;
  c.OnMouseUp = [&](platform::Control&, platform::MouseButton, platform::ShiftState, int, int) { ++ups; };
  c.OnClick = [&](platform::Control&) { ++clicks; };
  inputsim::Press(&c, {20, 20});
  inputsim::Move(&c, {40, 40}, Qt::LeftButton);
  ASSERT_EQ(c.Digit(), 40);
  for (const QPoint p : {QPoint{60, 60}, QPoint{25, 25}, QPoint{50, 30}}) inputsim::Move(&c, p);
  EXPECT_FALSE(c.MDown());
  EXPECT_EQ(c.Digit(), 40) << "the control followed a pointer that held no button";
  EXPECT_EQ(n.changed, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(clicks, 0);
  // A new drag works as ever.
  inputsim::Press(&c, {30, 30});
  inputsim::Release(&c, {30, 30});
  EXPECT_EQ(c.Digit(), 30);
  EXPECT_EQ(n.changed, 2);
  EXPECT_EQ(ups, 2);
}

TEST(AnalogControl, PressOutsideOrWithRightButtonStartsNoSlide) {
  Host host;
  Probe c(&host);
  c.show();
  SetMidiRange(c);
  c.SetSlideArea(platform::Rect(10, 10, 60, 60), /*circle=*/true);
  Counter n;
  n.Bind(c);
  c.SetDigit(5);
  inputsim::Press(&c, {30, 30}, Qt::RightButton);
  EXPECT_TRUE(c.hasFocus());
  EXPECT_FALSE(c.MDown());
  inputsim::Release(&c, {30, 30}, Qt::RightButton);
  EXPECT_EQ(n.changed, 0);
  inputsim::Press(&c, {12, 12});  // inside the square, outside the circle
  EXPECT_FALSE(c.MDown());
  EXPECT_EQ(c.Digit(), 5);
}

TEST(AnalogControl, CursorFollowsTheSlideArea) {
  Probe c;
  c.SetSlideArea(platform::Rect(10, 10, 60, 60));
  inputsim::Move(&c, {20, 60});  // the bottom edge counts
  EXPECT_EQ(c.cursorId(), c.CursorSlide);
  inputsim::Move(&c, {60, 20});  // the right edge does not
  EXPECT_EQ(c.cursorId(), platform::kCursorDefault);
  // A caption change while the mouse is over the slide area keeps the
  // cursor to go back to.
  inputsim::Move(&c, {20, 20});
  c.SignalSettings.SetName2("64");
  inputsim::Move(&c, {80, 80});
  EXPECT_EQ(c.cursorId(), platform::kCursorDefault);
}

TEST(AnalogControl, FocusAndEnablingRedraw) {
  Host host;
  Probe c(&host);
  c.show();
  const int before = c.valueChanges;
  c.setFocus();
  EXPECT_EQ(c.valueChanges, before + 1);
  c.setEnabled(false);
  EXPECT_GE(c.valueChanges, before + 2);
}

TEST(AnalogControl, PressFiresOnMouseDownBeforeTakingTheFocus) {
  // Real (spontaneous) input: the window system must not focus the control
  // before its OnMouseDown has fired.
  Host host;
  Probe c(&host);
  c.show();
  SetMidiRange(c);
  c.SetSlideArea(platform::Rect(10, 10, 60, 60));
  c.OnMouseDown = [&](platform::Control&, platform::MouseButton, platform::ShiftState, int, int) {
    c.log.push_back(c.hasFocus() ? "OnMouseDown focused" : "OnMouseDown");
  };
  c.OnEnter = [&](platform::Control&) { c.log.push_back("OnEnter"); };
  QTest::mousePress(&c, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_EQ(c.log, (std::vector<std::string>{"OnMouseDown", "OnEnter", "slide 20"}));
  EXPECT_TRUE(c.hasFocus());
  QTest::mouseRelease(&c, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  // The Tab key still reaches it.
  EXPECT_TRUE(c.focusPolicy() & Qt::TabFocus);
}

TEST(AnalogControl, HeldKeyFiresOnValueChangedOnceAtTheRealRelease) {
  // A held key repeats; some window systems send a release with each repeat.
  Probe c;
  SetMidiRange(c);
  Counter n;
  n.Bind(c);
  auto send = [&](QEvent::Type type, bool repeat) {
    QKeyEvent e(type, Qt::Key_Up, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(&c, &e);
  };
  send(QEvent::KeyPress, false);
  for (int i = 0; i < 3; ++i) {
    send(QEvent::KeyRelease, true);
    send(QEvent::KeyPress, true);
  }
  EXPECT_EQ(c.Digit(), 4);
  EXPECT_EQ(n.change, 4);
  EXPECT_EQ(n.changed, 0);
  send(QEvent::KeyRelease, false);
  EXPECT_EQ(n.changed, 1);
}
