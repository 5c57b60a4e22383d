/*
 * Drives binary controls through simulated mouse input and direct setters, then checks the order
 * of their events, the status word behind Checked, group sharing, the flash registry and the LED's
 * painting. Events go into a Log whose lines are compared as one ordered list, so an extra,
 * missing or reordered event fails the test. Controls from Make belong to their parent widget,
 * whereas the FlashRegistry fixture owns its controls itself and checks that the shared registry
 * is empty after each of its tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "controls/IcBinary.h"
#include "tests/controls/InputSim.h"

using namespace controls;

namespace {

// Logs the events of a binary control in order.
struct Log {
  std::vector<std::string> lines;
  // The handlers refer to this Log and to c, so both must still exist whenever an event fires. The
  // state is read inside each handler, which lets a test see whether Checked had already changed
  // when OnClick ran.
  void Bind(TIcBinGControl& c) {
    c.OnMouseDown = [this](platform::Control&, platform::MouseButton, platform::ShiftState, int, int) {
      lines.push_back("down");
    };
    c.OnClick = [this, &c](platform::Control&) { lines.push_back(c.Checked() ? "click on" : "click off"); };
    c.OnStatusChanged = [this](TIcBinGControl& s) {
      lines.push_back(s.Checked() ? "status on" : "status off");
    };
    c.OnStatusIntChanged = [this](TIcBinGControl& s) {
      lines.push_back("word " + std::to_string(s.StatusInt()));
    };
  }
};

// The parent owns the new control, so callers keep a reference and must not delete it. The bounds
// are large enough for the tests' mouse point (5, 5).
TIcBinGControl& Make(QWidget& parent, TMode mode) {
  auto* c = new TIcBinGControl(&parent);
  c->setBounds(0, 0, 40, 20);
  c->SetMode(mode);
  return *c;
}

}  // namespace

TEST(BinaryControl, SwitchTogglesBeforeOnClick) {
  QWidget w;
  TIcBinGControl& c = Make(w, mSwitch);
  Log log;
  log.Bind(c);
  inputsim::Click(&c, {5, 5});
  inputsim::Click(&c, {5, 5});
  // Each click gives four lines: the word changes first, then the status, and OnClick comes last
  // and already sees the new state.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"down", "word 1", "status on", "click on", "down", "word 0",
                                                 "status off", "click off"}));
  EXPECT_FALSE(c.MouseIsDown());
}

TEST(BinaryControl, PushButtonChecksOnPressAndClearsSilentlyOnRelease) {
  QWidget w;
  TIcBinGControl& c = Make(w, mButton);
  Log log;
  log.Bind(c);
  inputsim::Press(&c, {5, 5});
  EXPECT_TRUE(c.MouseIsDown());
  inputsim::Release(&c, {5, 5});
  // OnClick still reads "click on", so Checked is dropped only after it, and no "status off"
  // follows.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"down", "word 1", "status on", "click on"}));
  EXPECT_FALSE(c.Checked());
  EXPECT_EQ(c.StatusInt(), 1u);  // the word keeps the bit
  log.lines.clear();
  inputsim::Press(&c, {5, 5});  // the word is already right: no word event
  // There is no click line while the button is held: OnClick belongs to the release.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"down", "status on"}));
}

TEST(BinaryControl, IndicatorAndOtherButtonsIgnoreTheMouse) {
  QWidget w;
  TIcBinGControl& ind = Make(w, mIndicator);
  inputsim::Click(&ind, {5, 5});
  EXPECT_FALSE(ind.Checked());
  EXPECT_FALSE(ind.MouseIsDown());
  TIcBinGControl& sw = Make(w, mSwitch);
  inputsim::Click(&sw, {5, 5}, Qt::RightButton);
  EXPECT_FALSE(sw.Checked());
}

TEST(BinaryControl, CheckedFromCodeFiresStatusButNeverClick) {
  QWidget w;
  TIcBinGControl& c = Make(w, mSwitch);
  Log log;
  log.Bind(c);
  c.SetChecked(true);
  // Setting the value it already has fires nothing, so the list holds one pair of events, not two.
  c.SetChecked(true);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"word 1", "status on"}));
}

TEST(BinaryControl, StatusWordAndBitStayInStep) {
  QWidget w;
  TIcBinGControl& c = Make(w, mSwitch);
  c.SetStatusBit(2);
  // 5 is binary 101: bit 2 is set, so the control is checked, while FirstCheckedBit reports the
  // lowest set bit, 0, whichever bit the control watches.
  c.SetStatusInt(5);
  EXPECT_TRUE(c.Checked());
  EXPECT_EQ(c.FirstCheckedBit(), 0);
  // Choosing another bit reads the word afresh, and bit 1 of 101 is clear.
  c.SetStatusBit(1);
  EXPECT_FALSE(c.Checked());
  // Bits run from 0 to 31; a number outside that range is ignored and bit 1 stays chosen.
  c.SetStatusBit(32);
  c.SetStatusBit(-1);
  EXPECT_EQ(c.StatusBit(), 1);
  // The top bit is an ordinary bit.
  c.SetStatusBit(31);
  c.SetStatusInt(0x80000000u);
  EXPECT_TRUE(c.Checked());
  EXPECT_EQ(c.FirstCheckedBit(), 31);
  // Unchecking clears the watched bit, here the only one set. With no bit left, FirstCheckedBit
  // returns 32, one past the top bit.
  c.SetChecked(false);
  EXPECT_EQ(c.StatusInt(), 0u);
  EXPECT_EQ(c.FirstCheckedBit(), 32);
}

TEST(BinaryControl, GroupSharesTheStatusWord) {
  QWidget w;
  QWidget panel(&w);  // a group may span panels of one window
  TIcBinGControl& a = Make(w, mIndicator);
  auto* b = new TIcBinGControl(&panel);
  TIcBinGControl& other = Make(w, mIndicator);
  // b watches bit 1 and a keeps bit 0, so the shared word 6, binary 110, checks b but not a.
  b->SetStatusBit(1);
  a.SetGroupIndex(3);
  b->SetGroupIndex(3);
  other.SetGroupIndex(4);
  int aWord = 0, bWord = 0;
  a.OnStatusIntChanged = [&](TIcBinGControl&) { ++aWord; };
  b->OnStatusIntChanged = [&](TIcBinGControl&) { ++bWord; };
  a.SetStatusInt(6);
  EXPECT_EQ(b->StatusInt(), 6u);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a.Checked());
  EXPECT_EQ(other.StatusInt(), 0u);
  // The control that was set and the one that follows it each fire once; a higher count would mean
  // the change had travelled round the group again.
  EXPECT_EQ(aWord, 1);
  EXPECT_EQ(bWord, 1);
  // A control joining the group takes the group's word.
  other.SetGroupIndex(3);
  EXPECT_EQ(other.StatusInt(), 6u);
  // A negative index is refused and the control stays in group 3.
  other.SetGroupIndex(-2);
  EXPECT_EQ(other.GroupIndex(), 3);
}

TEST(BinaryControl, ModeResetsTheWord) {
  QWidget w;
  TIcBinGControl& c = Make(w, mSwitch);
  // A mode change discards these bits: a push button starts from 0, a radio button from 1, which
  // checks it through bit 0.
  c.SetStatusInt(0xF0);
  c.SetMode(mButton);
  EXPECT_EQ(c.StatusInt(), 0u);
  c.SetMode(mRadioButton);
  EXPECT_EQ(c.StatusInt(), 1u);
  EXPECT_TRUE(c.Checked());
}

class FlashRegistry : public ::testing::Test {
 protected:
  // Destroying the controls is what takes them off the registry, so the vector must be cleared
  // before the count is checked.
  void TearDown() override {
    controls_.clear();
    EXPECT_EQ(FlashCount(), 0);
  }
  // The registry lists plain pointers. Holding each control by unique_ptr keeps its address fixed
  // when the vector grows.
  TIcBinGControl* NewControl() {
    controls_.push_back(std::make_unique<TIcBinGControl>());
    return controls_.back().get();
  }
  std::vector<std::unique_ptr<TIcBinGControl>> controls_;
};

TEST_F(FlashRegistry, HoldsAHundredEntriesInOrder) {
  std::vector<TIcBinGControl*> c;
  // The 101st control finds the registry full and is not added.
  for (int i = 0; i < 101; ++i) {
    c.push_back(NewControl());
    AddControl(c.back(), 8);
  }
  EXPECT_EQ(FlashCount(), 100);
  // Removal closes the gap: c[51] moves to place 50, c[99] to place 98, and the freed place 99 is
  // set to null.
  DelControlNo(50);
  EXPECT_EQ(FlashCount(), 99);
  EXPECT_EQ(FlashList()[49].Control, c[49]);
  EXPECT_EQ(FlashList()[50].Control, c[51]);
  EXPECT_EQ(FlashList()[98].Control, c[99]);
  EXPECT_EQ(FlashList()[99].Control, nullptr);
  for (int bad : {-1, 99, 1000}) DelControlNo(bad);
  EXPECT_EQ(FlashCount(), 99);
  AddControl(nullptr, 8);
  AddControl(c[0], 16);  // already listed: new interval, same place
  EXPECT_EQ(FlashCount(), 99);
  EXPECT_EQ(FlashList()[0].IntervalTime, 16u);
  // Entry 1 was added earlier with interval 8, so restarting entry 0 with 16 puts its next pulse
  // at least 16 - 8 = 8 later.
  EXPECT_GE(FlashList()[0].NextPulseTime - FlashList()[1].NextPulseTime, 8u);
}

TEST_F(FlashRegistry, CheckedFlashingControlsRegisterAndLeave) {
  TIcBinGControl* c = NewControl();
  // Flashing alone does not register a control; it must be checked as well.
  c->SetFlashing(true);
  EXPECT_EQ(FlashCount(), 0);
  c->SetChecked(true);
  ASSERT_EQ(FlashCount(), 1);
  EXPECT_EQ(FlashList()[0].IntervalTime, 8u);  // 1 Hz
  c->SetFrequency(ff8Hz);
  // The interval is 8 divided by the frequency in hertz, and a new frequency reaches the entry
  // already listed.
  EXPECT_EQ(FlashList()[0].IntervalTime, 1u);
  c->SetChecked(false);
  EXPECT_EQ(FlashCount(), 0);
  c->SetChecked(true);
  controls_.clear();  // a destroyed control leaves the registry
  EXPECT_EQ(FlashCount(), 0);
}

TEST(LedIndicator, LayoutByPosition) {
  QWidget w;
  w.resize(200, 100);
  TIcLED led(&w);
  // The LED touches its own edge and is centred along it: (33 - 10) / 2 = 11 down for left and
  // right, (73 - 10) / 2 = 31 across for top and bottom. Right starts at 73 - 10 = 63, bottom at
  // 33 - 10 = 23.
  led.setBounds(0, 0, 73, 33);
  led.setText("Harm");
  led.LED.setShape(sRound);
  led.LED.setWidth(8);
  led.LED.setHeight(10);
  struct Case {
    TLEDPos pos;
    platform::Rect rect;
  };
  // A round LED 8 x 10 is drawn 10 x 10; the control is 73 x 33.
  const Case cases[] = {
      {lpLeft, platform::Rect(0, 11, 10, 21)},
      {lpRight, platform::Rect(63, 11, 73, 21)},
      {lpTop, platform::Rect(31, 0, 41, 10)},
      {lpBottom, platform::Rect(31, 23, 41, 33)},
  };
  for (const Case& k : cases) {
    led.SetLED_Position(k.pos);
    led.ensurePainted();
    EXPECT_EQ(led.LED.rect, k.rect) << "position " << k.pos;
    EXPECT_GT(led.wCaption(), 0);
  }
}

TEST(LedIndicator, CaptionIsTheNameUntilSetOtherwise) {
  TIcLED led;
  led.setName("HarmLED");
  EXPECT_EQ(led.text(), "HarmLED");
  led.setName("Lamp1");
  EXPECT_EQ(led.text(), "Lamp1");
  led.setText("Lead");
  led.setName("Lamp2");
  EXPECT_EQ(led.text(), "Lead");
}

TEST(LedIndicator, StateRedrawsOnlyTheLed) {
  QWidget w;
  TIcLED led(&w);
  led.setText("");
  led.LED.setShape(sRectangle);
  led.LED.setColorOn(platform::colors::Red);
  led.LED.setColorOff(platform::colors::Maroon);
  led.ensurePainted();
  const platform::Rect r = led.LED.rect;
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  EXPECT_EQ(led.surface().pixel(cx, cy), platform::colors::Maroon);
  led.SetChecked(true);
  // The new state was drawn at once, with no paint left waiting.
  EXPECT_FALSE(led.paintPending());
  EXPECT_EQ(led.surface().pixel(cx, cy), platform::colors::Red);
  // The flash pulse lights or darkens the LED without touching Checked.
  TFlashPulseEvent dark(0, 0);
  QApplication::sendEvent(&led, &dark);
  EXPECT_EQ(led.surface().pixel(cx, cy), platform::colors::Maroon);
  EXPECT_TRUE(led.Checked());
}
