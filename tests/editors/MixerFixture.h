#pragma once
// A fresh set-up model, the live sender on a port over the recording MIDI
// backend, scripted message boxes, and a channel mixer built on top.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "controls/IcSlider.h"
#include "editors/Display.h"
#include "editors/GlobalMixer.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "midi/OutputPort.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/editors/ScriptedProgram.h"
#include "tests/editors/live/SendThrough.h"
#include "tests/engine/ProgramStart.h"
#include "tests/support/TestSupport.h"

namespace mixertest {

// The wire as text: "B9 0A 01|F0 26 7B 02 00 10 F7".
inline std::string Wire(const platform::RecordingMidiOut& rec) {
  return testsupport::HexMessages(rec.messages());
}

class MixerFixture : public ::testing::Test {
 protected:
  // The program configuration the mixer is built in.
  virtual int Config() const { return 0; }

  void SetUp() override {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::PROGRAM_CONFIG = static_cast<engine::Byte>(Config());
    editors::mute_solo_off();
    sending.emplace(port);
    mixer = std::make_unique<editors::TGlobal_mixer>();
    mixer->FormActivate();
    rec.clear();
  }
  void TearDown() override {
    mixer.reset();
    sending.reset();
    editors::mute_solo_off();
  }

  std::string wire() const { return Wire(rec); }

  testprogram::ScriptedProgram program;
  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
  midi::TMidiOutputPort port;
  std::optional<testlive::SendThrough> sending;
  std::unique_ptr<editors::TGlobal_mixer> mixer;
};

// Per row of a display column: 'B' background, 'K' black, 'C' the live bar
// colour, '?' a row of mixed colours.
inline std::string Rows(const editors::TDisplayColumn& column) {
  const platform::Bitmap& b = column.Buffer();
  std::string out;
  for (int y = 0; y < b.height(); ++y) {
    const platform::Colour c = b.pixel(0, y);
    bool same = true;
    for (int x = 1; x < b.width(); ++x) same = same && b.pixel(x, y) == c;
    if (!same)
      out += '?';
    else if (c == engine::ColorDisplayBG)
      out += 'B';
    else if (c == platform::colors::Black)
      out += 'K';
    else if (c == engine::ColorDisplayBAR)
      out += 'C';
    else
      out += '?';
  }
  return out;
}

// A column of 53 rows: background above `top`, `bar` from `top` down.
inline std::string Column(int top, char bar = 'K', int height = 53) {
  return std::string(static_cast<std::size_t>(top), 'B') +
         std::string(static_cast<std::size_t>(height - top), bar);
}

}  // namespace mixertest
