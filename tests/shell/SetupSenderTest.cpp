// The set-up sent before playback, byte for byte on the recording backend:
// each block away from its defaults, what stays silent at the defaults, the
// held header against the edited model, and values out of range.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "midi/OutputPort.h"
#include "shell/SetupSender.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/editors/live/SendThrough.h"
#include "tests/engine/ProgramStart.h"
#include "tests/support/TestSupport.h"

namespace {

using Wire = std::vector<std::string>;

class SetupSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::Salva_header();
    sending.emplace(port);
  }
  void TearDown() override { sending.reset(); }

  // Every message on the wire, as upper-case hex bytes.
  Wire Sent() const {
    Wire out;
    for (const auto& message : rec.messages()) out.push_back(testsupport::HexBytes(message));
    return out;
  }

  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
  midi::TMidiOutputPort port;
  std::optional<testlive::SendThrough> sending;
};

TEST_F(SetupSenderTest, NothingAtTheDefaults) {
  const struct {
    const char* name;
    std::function<void()> send;
  } cases[] = {
      {"song-wide, configuration 0", [] { shell::InviaParametriGlobali(); }},
      {"song-wide, configuration 1",
       [] {
         engine::PROGRAM_CONFIG = 1;
         shell::InviaParametriGlobali();
       }},
      {"common block", [] { shell::Invia_parametri_comuni(3); }},
      {"voice part", [] { shell::Invia_parametri_voce(1); }},
      {"drum part, configuration 2",
       [] {
         engine::PROGRAM_CONFIG = 2;
         shell::Invia_parametri_DrumSet(10);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rec.clear();
    engine::PROGRAM_CONFIG = 0;
    c.send();
    EXPECT_EQ(Sent(), Wire{});
  }
  EXPECT_TRUE(boxes.texts().empty());
}

// ---- the song-wide block ----------------------------------------------------------

// Every group of the block away from its defaults. Reverb 1 is never sent; the
// reverb-2 level goes out unless it is 10 (8 is sent); each delay volume and
// time that differs sends the whole triple once.
void SetSongWideValues() {
  using namespace engine;
  PROGRAM_CONFIG = 1;
  Alterazioni.NotaAlterata[0] = true;
  Alterazioni.ValoreAlterazione[0] = 50;
  Alterazioni.ValoreAlterazione[1] = 20;  // not altered: sent as 64
  SongBalance = 100;
  Rev1.Level = 20;
  Rev1.Filter = 40;
  Rev1.Rev1Type = 3;
  Rev2.Rev2Type = 6;
  Rev2.Level = 8;
  Rev2.Filter = 60;
  Rev2.Delay = 100;
  Cho1.Level = 80;
  Cho1.Feedback = 21;
  Cho1.Depth = 71;
  Cho1.Cho1Type = 2;
  Del1.Del1Type = 1;
  Del1.VolC = 10;
  Del1.VolR = 60;
  Del1.DelayL = 13;
  Del1.Feedback = 36;
  Dist1.Level = 41;
  Dist1.Resonance = 100;
  Dist1.Dist1Type = 1;
  EquLow = 5;
  EquHigh = 8;
  Gain = 4;
  Frequency = 1;
  Voc.PartAss = 3;
  Voc.Mode = 1;
  Voc.DirVol = 70;
  Voc.DireHigh = 80;
  Voc.Reverb = 90;
  Voc.Delay = 5;
  Voc.Limiter = false;
  Voc.Lead = true;
}

const Wire kScale{"F0 26 7B 0A 7F 32 40 40 40 40 40 40 40 40 40 40 40 F7"};
const Wire kEffectsAndHarmonizer{
    "F0 26 7B 1D 00 64 F7",
    "F0 26 7B 00 00 0D F7",  // reverb-2 type index 6
    "F0 26 7B 02 00 08 F7",
    "F0 26 7B 67 00 3C F7",
    "F0 26 7B 66 00 64 F7",
    "F0 26 7B 3B 00 50 F7",
    "F0 26 7B 75 00 15 F7",
    "F0 26 7B 77 00 47 F7",
    "F0 26 7B 01 00 02 F7",
    "F0 26 7B 06 00 01 F7",
    "F0 26 7B 2A 00 0A 64 3C F7",
    "F0 26 7B 2A 00 0A 64 3C F7",
    "F0 26 7B 29 00 18 0D 18 F7",
    "F0 26 7B 2B 00 24 F7",
    "F0 26 7B 22 00 29 F7",
    "F0 26 7B 26 00 64 F7",
    "F0 26 7B 11 00 01 F7",
    "F0 26 7B 78 00 05 F7",
    "F0 26 7B 7A 00 08 F7",
    "F0 26 7B 7D 00 04 01 F7",
    "F0 26 7B 7D 00 04 01 F7",
    "F0 26 7B 33 00 02 01 F7",
    "F0 26 7B 34 00 01 F7",
    "B2 63 60",
    "B2 62 02",
    "B2 06 46",
    "B2 63 64",
    "B2 62 16",
    "B2 06 50",
    "F0 26 7B 57 00 5A F7",
    "F0 26 7B 58 00 5A F7",
    "F0 26 7B 55 00 05 F7",
    "F0 26 7B 56 00 05 F7",
    "B2 63 64",
    "B2 62 03",
    "B2 06 00",  // limiter off
    "F0 26 7B 6E 00 7F F7",
};

Wire Concat(Wire a, const Wire& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A scale part of "none" leaves out the scale message but not the rest.
TEST_F(SetupSenderTest, SongWideBlockAwayFromItsDefaults) {
  const struct {
    engine::Byte scalePart;
    Wire wire;
  } cases[] = {
      {0, Concat(kScale, kEffectsAndHarmonizer)},
      {10, kEffectsAndHarmonizer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.scalePart));
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    SetSongWideValues();
    engine::ArabScalePart = c.scalePart;
    rec.clear();
    shell::InviaParametriGlobali();
    EXPECT_EQ(Sent(), c.wire);
  }
}

TEST_F(SetupSenderTest, HarmonizerModeAndPresetOnlyAwayFromTheirDefaults) {
  engine::Voc.PartAss = 2;
  engine::Voc.VocVol = 100;
  engine::Voc.VibRate = 50;
  const Wire nrpns{"B1 63 60", "B1 62 03", "B1 06 64", "B1 63 64", "B1 62 06", "B1 06 32"};
  const struct {
    engine::Byte mode, preset;
    Wire wire;
  } cases[] = {
      {2, 8, Concat({"F0 26 7B 33 00 01 01 F7"}, nrpns)},
      {3, 9, Concat({"F0 26 7B 33 00 01 01 F7", "F0 26 7B 34 00 03 F7", "F0 26 7B 35 00 09 F7"}, nrpns)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    engine::Voc.Mode = c.mode;
    engine::Voc.Preset = c.preset;
    rec.clear();
    shell::InviaParametriGlobali();
    EXPECT_EQ(Sent(), c.wire);
  }
}

// A song may carry a reverb-2 type beyond the list and a harmonizer part byte
// beyond the parts: the type goes out as it is, the harmonizer not at all.
TEST_F(SetupSenderTest, ValuesOutOfRangeReadFromASong) {
  engine::Rev2.Rev2Type = 50;
  engine::Voc.PartAss = 128;
  engine::Voc.Mode = 3;
  shell::InviaParametriGlobali();
  EXPECT_EQ(Sent(), (Wire{"F0 26 7B 00 00 32 F7"}));
}

// ---- the part blocks: from the held header -----------------------------------------

TEST_F(SetupSenderTest, CommonBlock) {
  engine::TParte& held = engine::Header_Parte[5];
  held.Expression = 100;
  held.Modulation = 10;
  held.Rotor = 50;
  held.Distorsor = 30;
  held.Delay = 40;
  held.DistorsorBtn_status = true;
  held.DelayBtn_status = true;
  // The edited part is elsewhere: not what is sent.
  engine::Parte[5].Expression = 127;
  engine::Parte[5].Modulation = 0;
  engine::Parte[5].DistorsorBtn_status = false;

  shell::Invia_parametri_comuni(5);
  EXPECT_EQ(Sent(), (Wire{"B4 0B 64", "B4 01 0A", "F0 26 7B 0B 00 14 07 F7", "B4 5D 1E", "B4 5D 28"}));

  // The rotor wins the routing value; its level goes first.
  rec.clear();
  held.RotorBtn_status = true;
  shell::Invia_parametri_comuni(5);
  EXPECT_EQ(Sent(),
            (Wire{"B4 0B 64", "B4 01 0A", "F0 26 7B 0B 00 14 01 F7", "B4 5D 32", "B4 5D 1E", "B4 5D 28"}));
}

TEST_F(SetupSenderTest, VoiceBlock) {
  engine::TParte& held = engine::Header_Parte[2];
  held.RotorBtn_status = true;
  held.Rotor = 20;
  held.TVADecay = 60;
  held.TVFResonance = 100;
  held.WhaBtn_status = true;
  held.PortOnoff = true;
  held.FMAmplitude3 = 10;
  held.VFilterOffset_value = 30;
  held.VSlope = 70;
  const Wire common{"F0 26 7B 0B 00 11 01 F7", "B1 5D 14"};
  const Wire envelope{"B1 63 01", "B1 62 64", "B1 06 3C", "B1 63 01", "B1 62 21", "B1 06 64"};
  const Wire switches{"B1 54 7F", "B1 41 7F"};
  const Wire fm{"B1 63 01", "B1 62 32", "B1 06 0A"};
  const Wire velocity{"F0 26 7B 41 00 12 1E F7", "F0 26 7B 3E 00 12 46 F7"};
  const struct {
    bool fmVoice;
    Wire wire;
  } cases[] = {
      {false, Concat(Concat(Concat(common, envelope), switches), velocity)},
      {true, Concat(Concat(Concat(Concat(common, envelope), switches), fm), velocity)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fmVoice);
    held.FMSounds = c.fmVoice;
    rec.clear();
    shell::Invia_parametri_voce(2);
    EXPECT_EQ(Sent(), c.wire);
  }
}

// The part editor shows part 1 with its own attack; the held attack of part 4
// goes out on part 4's channel.
TEST_F(SetupSenderTest, HeldAttackOfAnotherPartGoesOnItsOwnChannel) {
  engine::SelectPart = 1;
  engine::Parte[1].TVAAttack = 90;
  engine::Header_Parte[4].TVAAttack = 70;
  shell::Invia_parametri_voce(4);
  EXPECT_EQ(Sent(), (Wire{"B3 63 01", "B3 62 63", "B3 06 46"}));
}

// The drum mixer shows 90 for group 3, the held header 100: 100 is sent.
TEST_F(SetupSenderTest, DrumGroupSendsItsHeldValue) {
  engine::Header_ParteDrum[3].Volume = 100;
  engine::ParteDrum[3].Volume = 90;
  shell::Invia_parametri_DrumSet(10);
  EXPECT_EQ(Sent(), (Wire{"B9 63 1A", "B9 62 03", "B9 06 64"}));
}

TEST_F(SetupSenderTest, DrumBlock) {
  engine::Header_Parte[10].Expression = 120;
  engine::Header_ParteDrum[1].Pan = 0;  // a data entry of 0, not the drum pan rule
  engine::Header_ParteDrum2[2].Chorus = 70;
  engine::ParteDrum2[2].Chorus = 64;
  engine::TDrumNotePar& note = engine::DrumNotePar[36];
  note.Modificata = true;
  note.Volume = 100;
  note.Pan = 30;
  note.Coarse = 60;
  note.Fine = 70;
  engine::DrumNotePar[38].Volume = 10;  // not marked: not sent

  const Wire head{"B9 0B 78", "B9 63 1C", "B9 62 01", "B9 06 00"};
  const Wire group12{"B9 63 1E", "B9 62 0C", "B9 06 46"};
  const Wire note36{"B9 63 1A", "B9 62 24", "B9 06 64", "B9 63 1C", "B9 62 24", "B9 06 1E",
                    "B9 63 1D", "B9 62 24", "B9 06 40", "B9 63 1E", "B9 62 24", "B9 06 40",
                    "B9 63 18", "B9 62 24", "B9 06 3C", "B9 63 19", "B9 62 24", "B9 06 46"};
  const struct {
    engine::Byte config;
    Wire wire;
  } cases[] = {
      {0, Concat(head, note36)},
      {2, Concat(Concat(head, group12), note36)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.config));
    engine::PROGRAM_CONFIG = c.config;
    rec.clear();
    shell::Invia_parametri_DrumSet(10);
    EXPECT_EQ(Sent(), c.wire);
  }
}

}  // namespace
