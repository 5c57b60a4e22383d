#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/Keys.h"
#include "tests/controls/InputSim.h"

using namespace controls;
namespace colors = platform::colors;

namespace {

// The keyboard window's keyboard: notes from 12, keys 10 wide, 50 deep.
struct Keyboard {
  TKeys keys;
  std::vector<std::string> log;
  Keyboard() {
    keys.setSize(200, 50);
    keys.SetBaseOctave(1);
    keys.OnNoteOn = [this](TKeys&, int n, int v) {
      log.push_back("on " + std::to_string(n) + " " + std::to_string(v));
    };
    keys.OnNoteOff = [this](TKeys&, int n, int v) {
      log.push_back("off " + std::to_string(n) + " " + std::to_string(v));
    };
    keys.ensurePainted();
  }
  platform::Colour px(int x, int y) { return keys.surface().pixel(x, y); }
};

}  // namespace

TEST(Keys, NoteAtGivesNoteAndVelocity) {
  Keyboard k;
  struct Case {
    int x, y, note, velocity;
  };
  const Case cases[] = {
      {5, 45, 12, 114},   // C, low on the white key
      {10, 10, 13, 42},   // C#: 10 * 127 div 30
      {5, 0, 12, 0},      // the first pixel row
      {12, 0, 13, 0},     // black key, first row
      {15, 45, 14, 114},  // D
      {25, 10, 16, 25},   // E, upper part
      {50, 29, 20, 122},  // G#, reached from A's side, last row of the black key
  };
  for (const Case& c : cases) {
    const TKeys::NoteHit h = k.keys.NoteAt(c.x, c.y);
    EXPECT_EQ(h.note, c.note) << c.x << "," << c.y;
    EXPECT_EQ(h.velocity, c.velocity) << c.x << "," << c.y;
  }
  k.keys.VelocityMode = false;
  EXPECT_EQ(k.keys.NoteAt(5, 0).velocity, 127);
  // Vertical: low notes at the bottom, keys pointing right.
  TKeys v;
  v.setSize(50, 200);
  v.SetOrientation(kbVertical);
  v.SetBaseOctave(1);
  EXPECT_EQ(v.NoteAt(45, 194).note, 12);
  EXPECT_EQ(v.NoteAt(45, 194).velocity, 114);
  EXPECT_EQ(v.NoteAt(10, 189).note, 13);
}

TEST(Keys, SizesAndDecoding) {
  Keyboard k;
  const TKeys::KeyboardSize s = k.keys.GetSize();
  EXPECT_EQ(s.blackWidth, 7);  // 6 made odd
  EXPECT_EQ(s.blackLength, 30);
  const TKeys::DecodedNote b = TKeys::DecodeNote(61);  // C#5
  EXPECT_EQ(b.octave, 5);
  EXPECT_EQ(b.white, 0);
  EXPECT_TRUE(b.black);
  const TKeys::DecodedNote f = TKeys::DecodeNote(65);  // F5
  EXPECT_EQ(f.white, 3);
  EXPECT_FALSE(f.black);
  k.keys.SetNoteWidth(0);
  k.keys.SetNoteWidth(-3);
  EXPECT_EQ(k.keys.NoteWidth(), 10);
}

TEST(Keys, MarkingInvertsTheKeyInsideItsOutlines) {
  Keyboard k;
  ASSERT_EQ(k.px(5, 45), colors::White);
  k.keys.PressNote(12, 100, false);        // C
  EXPECT_EQ(k.px(5, 45), colors::Black);   // lower part
  EXPECT_EQ(k.px(3, 10), colors::Black);   // upper part, left of C#
  EXPECT_EQ(k.px(10, 45), colors::Black);  // the separator is not inverted
  EXPECT_EQ(k.px(11, 45), colors::White);  // D is untouched
  k.keys.PressNote(13, 100, false);        // C#
  EXPECT_EQ(k.px(7, 10), colors::White);
  EXPECT_EQ(k.px(6, 10), colors::Black);  // its outline stays
  k.keys.ReleaseNote(12, false);
  k.keys.ReleaseNote(13, false);
  EXPECT_EQ(k.px(5, 45), colors::White);
  EXPECT_EQ(k.px(7, 10), colors::Black);
  EXPECT_TRUE(k.log.empty());
}

TEST(Keys, RepaintKeepsMarkedKeys) {
  Keyboard k;
  k.keys.PressNote(14, 90, false);
  k.keys.invalidate();
  k.keys.ensurePainted();
  EXPECT_EQ(k.px(15, 45), colors::Black);
  k.keys.ReleaseNote(14, false);  // the release restores the key, not the reverse
  EXPECT_EQ(k.px(15, 45), colors::White);
}

TEST(Keys, PressAndReleaseFireEvenWhenTheStateStays) {
  Keyboard k;
  k.keys.PressNote(60, 100, true);
  k.keys.PressNote(60, 100, true);
  EXPECT_TRUE(k.keys.IsNoteDown(60));
  k.keys.ReleaseNote(61, true);
  k.keys.PressNote(128, 100, true);
  k.keys.PressNote(-1, 100, true);
  k.keys.ReleaseNote(200, true);
  EXPECT_EQ(k.log, (std::vector<std::string>{"on 60 100", "on 60 100", "off 61 0"}));
}

TEST(Keys, AllNotesOffAscending) {
  Keyboard k;
  for (int n : {40, 12, 25}) k.keys.PressNote(n, 64, false);
  k.keys.AllNotesOff(false);
  EXPECT_TRUE(k.log.empty());
  EXPECT_EQ(k.px(5, 45), colors::White);
  for (int n : {40, 12, 25}) k.keys.PressNote(n, 64, false);
  k.keys.AllNotesOff(true);
  EXPECT_EQ(k.log, (std::vector<std::string>{"off 12 0", "off 25 0", "off 40 0"}));
  EXPECT_FALSE(k.keys.IsNoteDown(40));
}

TEST(Keys, MouseGlidesOverTheKeys) {
  Keyboard k;
  inputsim::Press(&k.keys, {5, 45});
  inputsim::Move(&k.keys, {7, 40}, Qt::LeftButton);    // same key: nothing
  inputsim::Move(&k.keys, {15, 40}, Qt::LeftButton);   // glide to D
  inputsim::Move(&k.keys, {15, 400}, Qt::LeftButton);  // outside: ignored
  inputsim::Release(&k.keys, {15, 400});
  inputsim::Click(&k.keys, {15, 40}, Qt::RightButton);  // another button's release: D again
  EXPECT_EQ(k.log, (std::vector<std::string>{"on 12 114", "off 12 0", "on 14 101", "off 14 0", "off 14 0"}));
  EXPECT_EQ(k.keys.currentNote(), 14);
}

TEST(Keys, NothingBeyondTheHighestNote) {
  Keyboard k;
  k.keys.SetBaseOctave(9);  // notes from 108; the 12th white key would be 129
  k.keys.ensurePainted();
  EXPECT_EQ(k.keys.NoteAt(125, 45).note, -1);
  inputsim::Press(&k.keys, {125, 45});
  // Gliding onto a key with no current note sends no note-off.
  inputsim::Move(&k.keys, {5, 45}, Qt::LeftButton);
  inputsim::Release(&k.keys, {5, 45});
  EXPECT_EQ(k.log, (std::vector<std::string>{"on 108 114", "off 108 0"}));
}
