/*
 * Opens small one-track songs and checks two results of each open: the events left in
 * MIDI_Container, and the values the model's globals took from the song. The helpers write the
 * song as CSV lines, Read turns them into a file, opens it and dumps the container, and the test
 * then looks at globals such as Parte, Voc and SongBalance. Since that model is shared by the
 * whole process, it has to be reset before a song is opened whose results must not depend on the
 * one before.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/Analyser.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongReading.h"

namespace engine {
namespace {

using namespace engine::testing;
using Strings = std::vector<std::string>;

// Channels are counted from 0 here and parts from 1 in the model, so ch 0 is checked in Parte[1]
// and ch 9 in Parte[10].
std::string Cc(int tick, int ch, int cc, int value) {
  return std::to_string(tick) + ", Control_c, " + std::to_string(ch) + ", " + std::to_string(cc) + ", " +
         std::to_string(value) + "\n";
}
// The text must include the closing F7 but not the F0. The dump puts a length after F0 that counts
// the F7 too: "26 7B 1D 00 50 F7" is six bytes and shows as "F0 06 26 7B 1D 00 50 F7".
std::string Sx(int tick, const std::string& hexAfterF0) {
  return std::to_string(tick) + ", SysEx, " + hexAfterF0 + "\n";
}
// The two selecting controllers (99, then 98) must come before the data entry (6), which acts on
// whatever is selected when it arrives. One call therefore puts three events in the song, and
// three lines in the dump if they stay.
std::string Nrpn(int tick, int ch, int msb, int lsb, int value) {
  return Cc(tick, ch, 99, msb) + Cc(tick, ch, 98, lsb) + Cc(tick, ch, 6, value);
}
// One value for each of the twelve notes, 40 hex meaning not altered. Users cut the first entry
// off with substr(3) and put their own value in its place, which keeps the count at twelve.
const std::string kTwelveUntuned = "40 40 40 40 40 40 40 40 40 40 40 40";

class AnalyserTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override { CloseMidifile(); }

  // Opens a one-track song and returns what stayed in it.
  Strings Read(const std::string& body) {
    // A failed open comes back as a list that no test expects, so it shows up as an ordinary
    // mismatch in the caller.
    if (!OpenSongCsv(dir, SongCsv({body}))) return {"open failed"};
    return Dump(*MIDI_Container);
  }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

// Each case: a song, what stays in it, and what the model holds after the
// open (defaults given).
TEST_F(AnalyserTest, FirstOccurrencesGoToTheModelAndLaterOnesStay) {
  const struct {
    const char* name;
    std::string song;
    Strings stays;
    std::function<void()> check;
  } cases[] = {
      {"a later controller stays and does not replace the value",
       Cc(0, 0, 7, 100) + Cc(960, 0, 7, 80),
       {"960:B0 07 50"},
       [] { EXPECT_EQ(Parte[1].Volume, 100); }},
      {"a later bank stays; bank and program set the flags",
       Cc(0, 1, 0, 4) + "0, Program_c, 1, 9\n" + Cc(0, 2, 0, 1) + "0, Program_c, 2, 13\n" + Cc(500, 1, 0, 0),
       {"500:B1 00 00"},
       [] {
         // Bank 4 with program 9 makes a live drum part, bank 1 with program 13 an FM part. The
         // bank 0 at tick 500 comes too late to replace the 4.
         EXPECT_EQ(Parte[2].Bank, 4);
         EXPECT_TRUE(Parte[2].DrumPart && Parte[2].LiveDrum);
         EXPECT_TRUE(Parte[3].FMSounds);
         EXPECT_EQ(Parte[3].FMAmplitude2, 64);
         EXPECT_FALSE(Parte[3].DrumPart);
       }},
      {"a later parameter message stays and does not replace the value",
       Sx(0, "26 7B 1D 00 50 F7") + Sx(96, "26 7B 1D 00 60 F7"),
       {"96:F0 06 26 7B 1D 00 60 F7"},
       [] { EXPECT_EQ(SongBalance, 0x50); }},
      {"a parameter message first met after the set-up stays and gives the value",
       Sx(96, "26 7B 1D 00 60 F7") + Sx(200, "26 7B 1D 00 70 F7"),
       {"96:F0 06 26 7B 1D 00 60 F7", "200:F0 06 26 7B 1D 00 70 F7"},
       [] { EXPECT_EQ(SongBalance, 0x60); }},
      {"levels with their master value; bass boost; delay times",
       Sx(0, "26 7B 02 00 21 F7") + Sx(0, "26 7B 3B 00 22 F7") + Sx(0, "26 7B 7D 00 05 06 F7") +
           Sx(0, "26 7B 29 00 01 02 03 F7"),
       {},
       [] {
         // One message fills both the effect's own level and the master level beside it, so both
         // must read 21 hex.
         EXPECT_EQ(Rev1.Level, 0x21);
         EXPECT_EQ(Rev1Level, 0x21);
         EXPECT_EQ(ChoLevel, 0x22);
         EXPECT_EQ(Gain, 5);
         EXPECT_EQ(Frequency, 6);
         // The three data bytes 01 02 03 go to three delay times in turn, and the right one takes
         // the third.
         EXPECT_EQ(Del1.DelayR, 3);
       }},
      {"a drum-group NRPN: the second data entry stays and leaves the value alone; the first leaves "
       "with its selection",
       "0, Note_on_c, 9, 36, 100\n" + Nrpn(0, 9, 0x1A, 3, 100) + Nrpn(96, 9, 0x1A, 3, 90),
       {"0:99 24 64", "96:B9 63 1A", "96:B9 62 03", "96:B9 06 5A"},
       [] { EXPECT_EQ(ParteDrum[3].Volume, 100); }},
      {"an FM voice's amplitude in the set-up leaves, with its selection; the last value is kept",
       "0, Note_on_c, 0, 60, 100\n0, Program_c, 0, 84\n" + Nrpn(0, 0, 1, 0x30, 10) + Nrpn(9, 0, 1, 0x30, 20),
       {"0:90 3C 64"},
       [] {
         // Unlike volume or balance, where the first value wins, the 20 at tick 9 replaces the 10
         // at tick 0. Both are in the set-up, so neither remains in the song.
         EXPECT_TRUE(Parte[1].FMSounds);
         EXPECT_EQ(Parte[1].FMAmplitude1, 20);
       }},
      {"another voice's FM amplitude stays: the block does not write it",
       "0, Note_on_c, 0, 60, 100\n0, Program_c, 0, 5\n" + Nrpn(0, 0, 1, 0x30, 10),
       {"0:90 3C 64", "0:B0 63 01", "0:B0 62 30", "0:B0 06 0A"},
       [] { EXPECT_FALSE(Parte[1].FMSounds); }},
      {"past the set-up an FM amplitude stays, the first of each read, at a tick whose System "
       "Exclusive message goes first",
       Cc(0, 0, 7, 100) + Sx(960, "7D 01 02 F7") + Nrpn(960, 0, 1, 0x30, 20) + Cc(960, 0, 7, 90) +
           Nrpn(1920, 0, 1, 0x31, 30) + Nrpn(2000, 0, 1, 0x31, 40),
       {"960:F0 04 7D 01 02 F7", "960:B0 63 01", "960:B0 62 30", "960:B0 06 14", "960:B0 07 5A",
        "1920:B0 63 01", "1920:B0 62 31", "1920:B0 06 1E", "2000:B0 63 01", "2000:B0 62 31", "2000:B0 06 28"},
       [] {
         // Selection 30 hex feeds the first amplitude and 31 hex the second. For the second, the
         // 30 at tick 1920 is kept and the 40 at tick 2000 is not, though both messages stay.
         EXPECT_EQ(Parte[1].FMAmplitude1, 20);
         EXPECT_EQ(Parte[1].FMAmplitude2, 30);
       }},
      {"harmonizer limiter and voice volume",
       Sx(0, "26 7B 33 00 02 01 F7") + Nrpn(0, 2, 0x64, 3, 0) + Nrpn(0, 2, 0x60, 3, 99),
       {},
       [] {
         EXPECT_FALSE(Voc.Limiter);
         EXPECT_EQ(Voc.VocVol, 99);
       }},
      {"part mode makes part 4 a drum part and leaves the song",
       Sx(0, "26 7B 0F 00 03 01 F7"),
       {},
       [] { EXPECT_TRUE(Parte[4].DrumPart); }},
      {"harmonizer part",
       Sx(0, "26 7B 33 00 02 01 F7"),
       {},
       [] {
         // The part byte counts from 0, so 02 means part 3.
         EXPECT_EQ(Voc.PartAss, 3);
         EXPECT_TRUE(Parte[3].VocalizerPart);
       }},
      {"harmonizer part 10 means none: part 10 stays a drum part",
       Sx(0, "26 7B 33 00 09 01 F7"),
       {},
       [] {
         // The number 10 is stored as it came, yet no part gets the harmonizer switch for it.
         EXPECT_EQ(Voc.PartAss, 10);
         EXPECT_TRUE(Parte[10].DrumPart);
         EXPECT_FALSE(Parte[10].VocalizerPart);
       }},
      {"resets and initialisation leave; another maker's message stays",
       Sx(0, "7E 7F 09 01 F7") + Sx(0, "41 10 42 12 40 00 7F 00 41 F7") + Sx(0, "26 7B 0E 00 00 F7") +
           Sx(0, "43 10 4C 00 00 7E 00 F7"),
       {"0:F0 08 43 10 4C 00 00 7E 00 F7"},
       [] {}},
      {"velocity slope for part 5 stays and is stored",
       Sx(0, "26 7B 3E 00 15 46 F7") + Sx(0, "26 7B 3F 00 05 33 F7"),
       {"0:F0 07 26 7B 3E 00 15 46 F7", "0:F0 07 26 7B 3F 00 05 33 F7"},
       [] {
         // Part bytes 15 and 05 both reach part 5 in these two messages. The slope byte 46 hex is
         // 70.
         EXPECT_EQ(Parte[5].VSlope, 70);
         EXPECT_EQ(Parte[5].VOffset_value, 0x33);
       }},
      {"scale tuning for all parts",
       Sx(0, "26 7B 0A 7F 32 40 40 40 40 40 40 40 40 40 40 40 F7"),
       {},
       [] {
         // Part byte 7F is held as 0, which stands for every part. The first note's 32 hex is 50
         // and marks it altered; the second note's 40 leaves its mark off.
         EXPECT_EQ(ArabScalePart, 0);
         EXPECT_TRUE(Alterazioni.NotaAlterata[0]);
         EXPECT_EQ(Alterazioni.ValoreAlterazione[0], 50);
         EXPECT_FALSE(Alterazioni.NotaAlterata[1]);
       }},
      {"mono then legato; a reset-all of another value than 0 stays",
       Cc(0, 0, 126, 0) + Cc(0, 0, 65, 127) + Cc(0, 0, 121, 5),
       {"0:B0 79 05"},
       [] {
         // Mono with portamento on counts as legato, and the two switches exclude each other. The
         // controller 121 with value 5 changes neither.
         EXPECT_TRUE(Parte[1].Legato);
         EXPECT_FALSE(Parte[1].Mono);
       }},
      {"a reset-all of 0 in the set-up turns portamento off and leaves: plain mono",
       Cc(0, 0, 126, 0) + Cc(0, 0, 65, 127) + Cc(0, 0, 121, 0),
       {},
       [] {
         // Same song as the case above but for the last value: the 0 takes portamento away again,
         // so what is left of the pair is mono.
         EXPECT_TRUE(Parte[1].Mono);
         EXPECT_FALSE(Parte[1].Legato);
       }},
      {"portamento on, then mono: legato",
       Cc(0, 0, 65, 127) + Cc(1, 0, 126, 0),
       {},
       [] { EXPECT_TRUE(Parte[1].Legato); }},
      {"mono, then poly in the set-up: a poly part, whose block writes no mode; the switches stay",
       Cc(0, 1, 126, 0) + Cc(0, 1, 127, 0),
       {"0:B1 7E 00", "0:B1 7F 00"},
       [] { EXPECT_FALSE(Parte[2].Mono || Parte[2].Legato); }},
  };
  for (const auto& c : cases) {
    // SetUp runs once for the whole test, not for each case, so without this reset a case would
    // see the values of the one before.
    ResetGlobalVar();
    EXPECT_EQ(Read(c.song), c.stays) << c.name;
    c.check();
    // The expectations inside check() do not carry the case's name. This adds it and leaves the
    // test at the first case that fails.
    if (HasFailure()) FAIL() << c.name;
  }
}

// Data entries that the model does not store stay in the song: RPN data
// (after CC101/CC100 deselect the NRPN) and unknown NRPNs. Drum-note NRPNs
// with no drum part in the song have no set-up region: they stay and are not
// read.
TEST_F(AnalyserTest, DataEntriesTheModelDoesNotStoreStay) {
  // Four groups at ticks 0 to 3: an NRPN selection dropped by CC101/CC100 before its data entry,
  // an unknown NRPN, and two drum-note NRPNs on channel 9, whose second number is the note (32 and
  // 11).
  const Strings stays =
      Read(Cc(0, 0, 99, 1) + Cc(0, 0, 98, 0x63) + Cc(0, 0, 101, 0) + Cc(0, 0, 100, 0) + Cc(0, 0, 6, 12) +
           Nrpn(1, 0, 0x30, 0x10, 5) + Nrpn(2, 9, 0x1A, 32, 7) + Nrpn(3, 9, 0x1C, 11, 8));
  EXPECT_EQ(stays, (Strings{"0:B0 63 01", "0:B0 62 63", "0:B0 65 00", "0:B0 64 00", "0:B0 06 0C",
                            "1:B0 63 30", "1:B0 62 10", "1:B0 06 05", "2:B9 63 1A", "2:B9 62 20",
                            "2:B9 06 07", "3:B9 63 1C", "3:B9 62 0B", "3:B9 06 08"}));
  // A 12 here would mean that the data entry had gone to the NRPN selected before CC101 and CC100.
  EXPECT_EQ(Parte[1].TVAAttack, 64);
  EXPECT_EQ(DrumNotePar[32].Volume, 126);
  EXPECT_FALSE(DrumNotePar[32].Modificata);
  // The 8 sent for note 11 must reach neither the note's own pan nor that of a drum group.
  EXPECT_EQ(DrumNotePar[11].Pan, 64);
  EXPECT_EQ(ParteDrum2[1].Pan, 64);
  // Parameter controllers alone do not make a part present.
  EXPECT_EQ(Present_Channel[1], 0);
  EXPECT_EQ(Present_Channel[10], 0);

  // The latch is cleared at every open: a selection left by one song does
  // not catch the next song's data entry.
  Read(Cc(0, 0, 99, 1) + Cc(0, 0, 98, 0x63));
  // The value 77 is 4D hex. It stays in the song because nothing is selected in it, and the attack
  // keeps 64.
  EXPECT_EQ(Read(Cc(0, 0, 6, 77)), Strings{"0:B0 06 4D"});
  EXPECT_EQ(Parte[1].TVAAttack, 64);
}

// Messages too short for their row or with a part byte out of range are not
// recognised: they stay and store nothing.
TEST_F(AnalyserTest, MalformedParameterMessagesStayAndStoreNothing) {
  const Strings messages = {
      "26 7B 1D 00 F7",                                      // no data byte
      "26 7B 29 00 01 02 F7",                                // two of three data bytes
      "26 7B 3E 00 00 40 F7",                                // velocity for part 0
      "26 7B 0F 00 10 01 F7",                                // part mode for part 17
      "26 7B 33 00 10 01 F7",                                // harmonizer part 17
      "26 7B 0A 09 32 " + kTwelveUntuned.substr(3) + " F7",  // scale part byte 09
      "26 7B 0A 10 32 " + kTwelveUntuned.substr(3) + " F7",  // scale part byte 10
      "26 7B 0A 7F 32 40 F7",                                // scale with two values
  };
  // All the messages go into one song at tick 0, so the comparison also proves that they keep
  // their order.
  std::string song;
  Strings expected;
  for (const std::string& m : messages) {
    song += Sx(0, m);
    // The length byte is worked out from the message itself: "26 7B 1D 00 F7" has five bytes and
    // is expected as "F0 05 26 7B 1D 00 F7".
    const Bytes b = FromHex(m);
    expected.push_back("0:F0 " + Hex({static_cast<std::uint8_t>(b.size())}) + " " + m);
  }
  EXPECT_EQ(Read(song), expected);
  // These are the defaults of the values the messages aim at; a different number means that a
  // damaged message was stored in part.
  EXPECT_EQ(SongBalance, 110);
  EXPECT_EQ(Del1.DelayC, 24);
  EXPECT_EQ(Voc.PartAss, 10);
  EXPECT_EQ(ArabScalePart, 0);
  EXPECT_FALSE(Alterazioni.NotaAlterata[0]);
  // Part 10 is the drum part by default. The part mode message for part 17 must not switch on any
  // other.
  for (int p = 1; p <= 16; ++p) EXPECT_EQ(Parte[p].DrumPart, p == 10) << p;
}

TEST_F(AnalyserTest, DefaultsForWhatTheSongLeavesUnset) {
  // The song holds one controller, the volume of part 1, and it leaves for the model. Below, 90 in
  // part 1 beside the default 100 in part 2 shows that defaults fill only what the song did not
  // give.
  EXPECT_TRUE(Read(Cc(0, 0, 7, 90)).empty());
  EXPECT_EQ(Rev2.Rev2Type, 5);
  EXPECT_EQ(Rev1.Rev1Type, 10);
  EXPECT_EQ(SongBalance, 110);
  EXPECT_EQ(Rev2Level, 10);
  EXPECT_EQ(ChoLevel, 127);
  EXPECT_EQ(Voc.PartAss, 10);
  EXPECT_EQ(Voc.Delay, 0);
  EXPECT_EQ(Del1.VolL, 100);
  EXPECT_EQ(Frequency, 2);
  EXPECT_EQ(Parte[1].Volume, 90);
  EXPECT_EQ(Parte[2].Volume, 100);
  EXPECT_EQ(Parte[16].Expression, 127);
  EXPECT_EQ(Parte[16].Bank, 0);
  EXPECT_EQ(Parte[3].TVFResonance, 64);
  EXPECT_EQ(ParteDrum[1].Volume, 126);
  EXPECT_EQ(ParteDrum2[5].Chorus, 64);
}

}  // namespace
}  // namespace engine
