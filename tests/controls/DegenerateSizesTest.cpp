// Every control paints and takes input at sizes too small or too thin for
// its layout without a fault (no division by zero, nothing drawn outside).

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "controls/IcSlider.h"
#include "controls/Keys.h"
#include "controls/LedLadder.h"
#include "tests/controls/InputSim.h"

using namespace controls;

// Runs seven kinds of control at five very small or very thin sizes. Each pair gets a fresh
// control that is painted, fed a drag, a key and a wheel turn, changed from code and painted
// again, so the second paint also meets the changed state. The surface width at the end shows that
// no control enforces a larger minimum width.
TEST(DegenerateSizes, EveryControlPaintsAndTakesInput) {
  const std::function<std::unique_ptr<platform::Control>()> makers[] = {
      [] { return std::make_unique<TIcDial>(); },    [] { return std::make_unique<TIcHSlider>(); },
      [] { return std::make_unique<TIcVSlider>(); }, [] { return std::make_unique<TIcColBitBtn>(); },
      [] { return std::make_unique<TIcLED>(); },     [] { return std::make_unique<TLedLadderR>(); },
      [] { return std::make_unique<TKeys>(); },
  };
  const platform::Size sizes[] = {{0, 0}, {1, 1}, {4, 300}, {300, 4}, {2, 2}};
  for (const auto& make : makers) {
    for (const platform::Size s : sizes) {
      std::unique_ptr<platform::Control> c = make();
      c->setSize(s.width, s.height);
      c->ensurePainted();
      // At 0 x 0 this is (0, 0), already outside the control, and the move below goes on to (3,
      // -3).
      const QPoint mid(s.width / 2, s.height / 2);
      inputsim::Press(c.get(), mid);
      inputsim::Move(c.get(), {mid.x() + 3, mid.y() - 3}, Qt::LeftButton);
      inputsim::Release(c.get(), mid);
      inputsim::Key(c.get(), Qt::Key_PageUp);
      inputsim::Wheel(c.get(), 120);
      // Each cast gives null for a control of another type, so only the matching setters run.
      if (auto* a = dynamic_cast<TIcAnalogCControl*>(c.get())) a->SetDigit(a->Digit() + 7);
      if (auto* m = dynamic_cast<TLedLadderR*>(c.get())) m->SetPosition(5);
      if (auto* k = dynamic_cast<TKeys*>(c.get())) k->PressNote(40, 100, true);
      if (auto* b = dynamic_cast<TIcBinGControl*>(c.get())) b->SetChecked(!b->Checked());
      c->invalidate();
      c->ensurePainted();
      EXPECT_EQ(c->surface().width(), s.width);
    }
  }
}
