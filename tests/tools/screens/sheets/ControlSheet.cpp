// The instrument-style controls, one of each in several states, drawn for a
// human look (scripts/screens).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "controls/IcSlider.h"
#include "controls/Keys.h"
#include "controls/LedLadder.h"
#include "tests/tools/screens/sheets/Sheets.h"

using namespace controls;
namespace colors = platform::colors;
namespace fs = std::filesystem;

namespace {

// Paints the control before its surface is written, so the picture shows the properties set up to
// this call. A failed ASSERT returns from this helper only; the calling test carries on with its
// next picture. It also keeps file_size from being asked about a file that was not written.
void Save(platform::Control& c, const std::string& name) {
  c.ensurePainted();
  const fs::path file = sheets::OutDir() / (name + ".png");
  ASSERT_TRUE(c.surface().savePng(file)) << file;
  EXPECT_GT(fs::file_size(file), 0u);
}

// Gives the digital range and the displayed value the same upper end, 127, with a format without
// decimals and no unit. The digit is set last, once the range it belongs to is in place.
void MidiRange(TIcAnalogCControl& c, int digit) {
  c.SignalSettings.SetDigitalTo(127);
  c.SignalSettings.SetValueTo(127.0f);
  c.SignalSettings.SetValueFormat("##0");
  c.SignalSettings.SetValueUnit("");
  c.SetDigit(digit);
}

}  // namespace

// One dial with untouched defaults, then two configured ones. The mixer dial is reused, so its
// disabled picture keeps the size, options and name set for the first.
TEST(Sheets, Knobs) {
  TIcDial plain;
  Save(plain, "dial_default");
  TIcDial mixer;
  mixer.setSize(70, 110);
  mixer.SetOptions({opValue, opName2, opScale, opScaleText});
  mixer.SignalSettings.SetName2("Reverb");
  MidiRange(mixer, 40);
  Save(mixer, "dial_mixer");
  mixer.setEnabled(false);
  // Moves the dial from 40 to the top of its range, so the disabled picture also shows the end
  // position.
  mixer.SetDigit(127);
  Save(mixer, "dial_mixer_disabled");
  TIcDial small;
  small.setSize(40, 60);
  small.SetOptions({opName2, opScaleText});
  small.SignalSettings.SetName2("Pan");
  MidiRange(small, 64);
  Save(small, "dial_small");
}

TEST(Sheets, Sliders) {
  TIcHSlider h;
  Save(h, "hslider_default");
  TIcVSlider v;
  Save(v, "vslider_default");
  TIcVSlider fader;  // a channel fader as the mixer places it
  fader.setSize(30, 200);
  // An empty set turns every option off, leaving the fader without the extras the default sliders
  // may draw.
  fader.SetOptions({});
  fader.SetButtonSize(24);
  fader.SetColorTrench(colors::White);
  MidiRange(fader, 100);
  Save(fader, "vslider_fader");
  fader.setEnabled(false);
  // Only the enabled state differs from the previous picture; the digit is still 100.
  Save(fader, "vslider_fader_disabled");
}

// The buttons sit side by side on one panel without overlapping, but Save writes each button's own
// surface, so no picture shows the whole panel. The mute button is saved three times, and its
// changes add up: the disabled picture is still checked.
TEST(Sheets, Buttons) {
  platform::Control panel;
  panel.setSize(400, 200);
  panel.setColor(colors::Teal);
  auto* mute = new TIcColBitBtn(&panel);
  mute->setBounds(10, 10, 40, 25);
  mute->SetMode(mSwitch);
  mute->SetTextOn("M");
  mute->SetTextOff("M");
  mute->SetTextColOn(colors::Red);
  Save(*mute, "button_mute_off");
  mute->SetChecked(true);
  Save(*mute, "button_mute_on");
  mute->setEnabled(false);
  Save(*mute, "button_mute_disabled");

  auto* ellipse = new TIcColBitBtn(&panel);
  ellipse->setBounds(60, 10, 65, 33);
  ellipse->SetTextOn("On");
  ellipse->SetTextOff("Off");
  ellipse->GradBtnFace.setStyle(gsElliptic2);
  ellipse->GradBtnFace.setColorFrom(colors::None);
  ellipse->GradBtnFace.setColorTo(colors::Silver);
  Save(*ellipse, "button_elliptic");

  auto* flat = new TIcColBitBtn(&panel);
  flat->setBounds(140, 10, 65, 33);
  flat->SetFlat(true);
  flat->SetTransparent(true);
  flat->SetTextOn("Flat");
  Save(*flat, "button_flat_transparent");

  platform::Bitmap glyph(16, 12);
  glyph.canvas().brush().setColor(colors::Fuchsia);
  glyph.canvas().fillRect(glyph.rect());
  glyph.canvas().brush().setColor(colors::Blue);
  // The ellipse stays two pixels inside the 16 by 12 bitmap on each side, so the fuchsia ground
  // surrounds it.
  glyph.canvas().ellipse(platform::Rect(2, 2, 14, 10));
  auto* withGlyph = new TIcColBitBtn(&panel);
  withGlyph->setBounds(220, 10, 80, 33);
  withGlyph->SetGlyph(glyph);
  withGlyph->SetTextOn("Play");
  Save(*withGlyph, "button_glyph");
}

// Each shape gets its own row, and six rows of 33 pixels take 198 of the panel's 200.
TEST(Sheets, Leds) {
  platform::Control panel;
  panel.setSize(300, 200);
  const TLEDShape shapes[] = {sRound, sArrowLeft, sArrowRight, sArrowUp, sArrowDown, sRectangle};
  int i = 0;
  for (TLEDShape s : shapes) {
    auto* led = new TIcLED(&panel);
    led->setBounds(0, i * 33, 73, 33);
    led->setText("LED " + std::to_string(i));
    led->LED.setShape(s);
    led->LED.setColorOn(colors::Red);
    led->LED.setColorOff(colors::Maroon);
    // The index also varies state and position: even LEDs are lit, and the four positions repeat
    // after LED 3. LED 5, the rectangle, is therefore unlit and at position 1.
    led->SetChecked(i % 2 == 0);
    led->SetLED_Position(static_cast<TLEDPos>(i % 4));
    Save(*led, "led_" + std::to_string(i));
    ++i;
  }
}

TEST(Sheets, Meters) {
  TLedLadderR meter;
  meter.SetLedCount(10);
  meter.SetPosition(8);
  Save(meter, "ladder_vertical");
  TLedLadderR six;
  six.setSize(15, 90);
  six.SetLedCount(6);
  // Without spacing or border, 90 pixels over six LEDs come to 15 each, equal to the width.
  six.SetSpacing(0);
  six.SetBorderStyle(TLadderBorder::None);
  six.SetPosition(5);
  Save(six, "ladder_six");
  TLedLadderR across;
  across.setSize(200, 16);
  across.SetOrientation(TLadderOrientation::Horizontal);
  across.SetPosition(6);
  Save(across, "ladder_horizontal");
}

TEST(Sheets, Keyboards) {
  TKeys keys;
  keys.setSize(680, 60);
  keys.SetBaseOctave(1);
  // Notes 24, 28 and 31 fall on white keys, 37 and 42 on black ones, so both kinds appear pressed.
  // They are held when the picture is taken.
  for (int n : {24, 28, 31, 37, 42}) keys.PressNote(n, 100, false);
  Save(keys, "keys_horizontal");
  TKeys vertical;
  vertical.setSize(60, 300);
  vertical.SetOrientation(kbVertical);
  // Here 39 is the black key between two white ones.
  for (int n : {36, 39, 43}) vertical.PressNote(n, 100, false);
  Save(vertical, "keys_vertical");
}
