#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/ParamMap.h"
#include "engine/Remaster.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongWriting.h"

namespace engine {
namespace {

using namespace engine::testing;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  const Bytes bytes = testsupport::ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

// "tick:bytes" entries of the current container that contain `needle`.
Strings Matching(const std::string& needle) {
  Strings out;
  for (const std::string& e : Dump(*MIDI_Container))
    if (e.find(needle) != std::string::npos) out.push_back(e);
  return out;
}

class RemasterTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override { CloseMidifile(); }

  // Writes the csv song, opens it and writes its working copy.
  void OpenSong(const std::string& csv) {
    testsupport::CsvToMidi(csv, dir / "source.mid");
    ASSERT_TRUE(OpenToWorkingCopy(dir / "source.mid", workingCopy()));
  }
  fs::path workingCopy() const { return dir / "temp.mid"; }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

// ---- the set-up block, tick for tick ---------------------------------------------

// Only part 2 present, every value at its default; the song has neither tempo
// nor time signature. A scale part of "none" with a tuned note leaves out the
// scale message alone: the block keeps the reverb-2 level and every tick.
TEST_F(RemasterTest, OnlyPartTwoAtItsDefaults) {
  const struct {
    const char* name;
    std::function<void()> edit;
  } cases[] = {
      {"configuration 0", [] {}},
      {"configuration 1, a tuned note, scale part none",
       [] {
         PROGRAM_CONFIG = 1;
         ArabScalePart = 10;
         Alterazioni.NotaAlterata[3] = true;
         Alterazioni.ValoreAlterazione[3] = 50;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGlobalVar();
    OpenSong(
        SongCsv({"24, Note_on_c, 1, 60, 100\n"
                 "48, Note_off_c, 1, 60, 0\n"
                 "48, Note_on_c, 1, 60, 90\n"
                 "96, Note_off_c, 1, 60, 0"}));
    c.edit();
    ASSERT_TRUE(Remaster(workingCopy(), dir / "saved.mid"));
    EXPECT_EQ(testsupport::MidiToCsv(dir / "saved.mid"),
              ReadText(fs::path(LB_TEST_DATA_DIR) / "remaster_part2.csv"));
    EXPECT_EQ(CompareNotes({"--layout", (dir / "source.mid").string(), (dir / "saved.mid").string()}), "");
  }
}

// Many values away from their defaults: the global block with the drum remix,
// a scale tuning, effects and the harmonizer on part 3; a routed FM voice with
// legato, key shift and velocity compression on part 1; a mono harmonizer
// part; a drum part with group and note edits. The song's meta events stay in
// channel 1's track, and its time signatures and tempos in the tempo track, each
// at its tick.
TEST_F(RemasterTest, ManyValuesAwayFromTheirDefaults) {
  OpenSong(
      SongCsv({"0, Time_signature, 3, 2, 24, 8\n"
               "0, Tempo, 600000\n"
               "96, Tempo, 500000\n"
               "96, Time_signature, 6, 3, 24, 8",
               "0, Note_on_c, 0, 60, 100\n"
               "192, Note_off_c, 0, 60, 64",
               "0, Marker_t, \"Verse\"\n"
               "0, Note_on_c, 2, 64, 100\n"
               "192, Note_on_c, 2, 64, 0",
               "0, Note_on_c, 9, 38, 100\n"
               "48, Note_off_c, 9, 38, 0"}));

  PROGRAM_CONFIG = 2;
  RemixActive = true;
  Style_nella_Famiglia[2] = TStyle{"Pop", 5, 3};
  StyleIndex = 2;
  Arranger[2] = Arranger[3] = true;
  MuteDrum[2] = true;
  ArabScalePart = 3;
  Alterazioni.NotaAlterata[1] = true;
  Alterazioni.ValoreAlterazione[1] = 50;
  SongBalance = 100;
  Rev1.Level = 20;
  Rev1.Rev1Type = 3;
  Rev2.Rev2Type = 6;
  Rev2.Level = 8;
  Cho1.Depth = 80;
  Del1.VolL = 90;
  Del1.DelayC = Del1.DelayR = 30;
  Dist1.Dist1Type = 2;
  EquHigh = 8;
  Gain = 5;
  Voc.PartAss = 3;
  Voc.VocVol = 100;
  Voc.Delay = 10;
  Voc.Limiter = false;
  Voc.Lead = true;

  TParte& p1 = Parte[1];
  p1.Bank = 1;
  p1.ProgCh = 13;
  p1.Volume = 90;
  p1.Pan = 30;
  p1.Reverb = 40;
  p1.Chorus = 50;
  p1.Expression = 120;
  p1.Modulation = 5;
  p1.DistorsorBtn_status = p1.DelayBtn_status = true;
  p1.Distorsor = 70;
  p1.Delay = 60;
  p1.Legato = true;
  p1.PortOnoff = true;
  p1.TVAAttack = 80;
  p1.LFOVibRate = 70;
  p1.WhaBtn_status = true;
  p1.FMSounds = true;
  p1.FMAmplitude2 = 90;
  p1.VFilterOffset_value = 60;
  p1.VSlope = 70;
  p1.KeyShift_value = 2;
  p1.CompExp_index = 0;
  Parte[3].ProgCh = 52;
  Parte[3].VocalizerPart = true;
  Parte[3].Mono = true;
  Parte[10].ProgCh = 16;
  ParteDrum[3].Volume = 100;
  ParteDrum2[1].Pan = 20;
  DrumNotePar[38].Modificata = true;
  DrumNotePar[38].Volume = 110;
  Salva_header();

  ASSERT_TRUE(Remaster(workingCopy(), dir / "saved.mid"));
  EXPECT_EQ(testsupport::MidiToCsv(dir / "saved.mid"),
            ReadText(fs::path(LB_TEST_DATA_DIR) / "remaster_setup.csv"));
  EXPECT_EQ(CompareNotes({"--layout", "--shift", "1=2", "--vel", "1=0,64", (dir / "source.mid").string(),
                          (dir / "saved.mid").string()}),
            "");
}

// The scale tuning goes only where the configuration has it and a note is
// tuned; a scale part of "none" leaves out the tuning alone.
TEST_F(RemasterTest, ScaleTuningAndTheRestOfTheGlobalBlock) {
  const struct {
    Byte config, scalePart;
    bool tuned;
    const char* scale;  // the scale message, or "" for none
  } cases[] = {
      {0, 0, true, ""},
      {1, 0, true, "F0 11 26 7B 0A 7F 40 40 40 40 32 40 40 40 40 40 40 40 F7"},
      {1, 12, true, "F0 11 26 7B 0A 0B 40 40 40 40 32 40 40 40 40 40 40 40 F7"},
      {1, 10, true, ""},
      {1, 200, true, ""},
      {3, 3, false, ""},
  };
  OpenSong(SongCsv({"0, Note_on_c, 0, 60, 100\n10, Note_off_c, 0, 60, 0"}));
  for (const auto& c : cases) {
    const std::string name =
        "config " + std::to_string(c.config) + " scale part " + std::to_string(c.scalePart);
    PROGRAM_CONFIG = c.config;
    ArabScalePart = c.scalePart;
    Alterazioni.NotaAlterata[4] = c.tuned;
    Alterazioni.ValoreAlterazione[4] = 50;
    SongBalance = 90;
    EquLow = 7;
    Voc.PartAss = 2;
    ASSERT_TRUE(Remaster(workingCopy()));

    Strings entries = Dump(*MIDI_Container);
    for (std::string& e : entries) e.replace(0, e.find(':'), "0");  // ticks depend on what is written
    const auto has = [&](const std::string& bytes) {
      return std::find(entries.begin(), entries.end(), "0:" + bytes) != entries.end();
    };
    EXPECT_EQ(Matching("26 7B 0A").size(), *c.scale ? 1u : 0u) << name;
    if (*c.scale) {
      EXPECT_TRUE(has(c.scale)) << name;
    }
    EXPECT_TRUE(has("F0 06 26 7B 1D 00 5A F7")) << name;     // balance
    EXPECT_TRUE(has("F0 06 26 7B 78 00 07 F7")) << name;     // equaliser
    EXPECT_TRUE(has("F0 07 26 7B 33 00 01 01 F7")) << name;  // harmonizer on part 2
  }
}

// Values a model can hold that have no message of their own: nothing is
// indexed out of range and nothing outside a data byte is written.
TEST_F(RemasterTest, ValuesWithoutTheirOwnMessage) {
  OpenSong(SongCsv({"0, Note_on_c, 0, 60, 100\n10, Note_off_c, 0, 60, 0"}));
  RemixActive = true;
  MuteDrum[1] = true;
  Rev2.Rev2Type = 40;  // read from a song as it stood, not a type index
  Voc.PartAss = 17;
  for (const int style : {-1, 128}) {
    StyleIndex = style;
    ASSERT_TRUE(Remaster(workingCopy()));
    EXPECT_EQ(Matching("26 7B 10"), Strings{"8:F0 07 26 7B 10 00 0C 00 F7"}) << style;  // the mute alone
    EXPECT_EQ(Matching("26 7B 00 00"), Strings{"16:F0 06 26 7B 00 00 28 F7"}) << style;
    EXPECT_TRUE(Matching("26 7B 33").empty()) << style;
  }
}

// ---- the song's own events ---------------------------------------------------------

TEST_F(RemasterTest, SongEventsKeepTheirOrderAndGetKeyShiftAndVelocityProcessing) {
  OpenSong(
      SongCsv({"0, Control_c, 0, 0, 0\n"
               "0, Program_c, 0, 1\n"
               "0, Note_on_c, 0, 60, 100\n"
               "480, Note_off_c, 0, 60, 64\n"
               "480, Note_on_c, 0, 60, 10\n"
               "480, Control_c, 0, 0, 1\n"
               "480, Program_c, 0, 5\n"
               "480, " +
               SysExCsv("43 10 4C 00 00 7E 00 F7") +
               "\n"
               "500, Note_on_c, 1, 126, 100\n"
               "500, Note_on_c, 1, 124, 100\n"
               "500, Poly_aftertouch_c, 1, 126, 30\n"
               "500, Pitch_bend_c, 1, 100\n"
               "520, Note_off_c, 1, 126, 0\n"
               "520, Note_off_c, 1, 124, 0\n"
               "600, Note_off_c, 0, 60, 0"}));
  Parte[1].KeyShift_value = -2;
  Parte[1].CompExp_index = 6;  // expansion x6 around 64
  Parte[2].KeyShift_value = 3;
  Salva_header();
  ASSERT_TRUE(Remaster(workingCopy()));

  Strings song;
  for (const std::string& e : Dump(*MIDI_Container))
    if (std::stoi(e) >= 480) song.push_back(e);
  EXPECT_EQ(song, (Strings{"480:F0 08 43 10 4C 00 00 7E 00 F7", "480:90 3A 00", "480:90 3A 01",
                           "480:B0 00 01", "480:C0 05", "500:91 7F 64", "500:A1 7E 1E", "500:E1 64 00",
                           "520:91 7F 00", "600:90 3A 00"}));
  // The song's note at tick 0 comes after the set-up message of that tick.
  const Strings all = Dump(*MIDI_Container);
  EXPECT_EQ(Strings(all.begin(), all.begin() + 2), (Strings{"0:F0 06 26 7B 0E 00 00 F7", "0:90 3A 7F"}));
}

// Real songs with key shifts (one moving most notes off the keyboard) and
// velocity modes: mido finds every part's notes as expected.
TEST_F(RemasterTest, RealSongsKeepTheirNotesWithTheExpectedProcessing) {
  const auto songs = testsupport::SampleSongs();
  if (songs.empty()) GTEST_SKIP() << "openttd-openmsx is not installed";
  std::vector<std::string> args{"--layout", "--shift", "1=60",   "--shift", "3=-5",    "--vel",
                                "2=6,64",   "--vel",   "3=0,40", "--vel",   "10=4,100"};
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const fs::path copy = dir / ("copy" + std::to_string(i) + ".mid");
    const fs::path saved = dir / ("saved" + std::to_string(i) + ".mid");
    ASSERT_TRUE(OpenToWorkingCopy(songs[i], copy)) << songs[i];
    Parte[1].KeyShift_value = 60;
    Parte[3].KeyShift_value = -5;
    Parte[2].CompExp_index = 6;
    Parte[2].VelOffset_value = 64;
    Parte[3].CompExp_index = 0;
    Parte[3].VelOffset_value = 40;
    Parte[10].CompExp_index = 4;
    Parte[10].VelOffset_value = 100;
    Salva_header();
    ASSERT_TRUE(Remaster(copy, saved)) << songs[i];
    EXPECT_NO_THROW(testsupport::MidiToCsv(saved)) << songs[i];
    args.push_back(songs[i].string());
    args.push_back(saved.string());
  }
  EXPECT_EQ(CompareNotes(args), "");
}

// ---- round trip ---------------------------------------------------------------------

// The set-up values a saved song carries and the reader takes back. Left out:
// the reverb levels and types (both reverbs share the level and type
// messages), routing and the routed levels, the portamento switch, modulation
// and wah (they stay in the song as events), drum groups 11..15 and drum
// notes (not read), the part mode of drum parts other than by bank 4, and
// the scale when none is written.
Strings CarriedDifferences(const TGlobalVar& want, const TGlobalVar& got) {
  Strings diffs;
  const auto same = [&](const std::string& name, int a, int b) {
    if (a != b) diffs.push_back(name + ": " + std::to_string(a) + " written, " + std::to_string(b) + " read");
  };
#define SAME(f) same(#f, static_cast<int>(want.f), static_cast<int>(got.f))
  SAME(SongBalance);
  SAME(Rev1.Filter);
  SAME(Rev1.Predelay);
  SAME(Rev1.Delay);
  SAME(Rev1.Decay);
  SAME(Rev2.Filter);
  SAME(Rev2.Delay);
  SAME(Cho1.Level);
  SAME(ChoLevel);
  SAME(Cho1.Delay);
  SAME(Cho1.Feedback);
  SAME(Cho1.Rate);
  SAME(Cho1.Depth);
  SAME(Cho1.Cho1Type);
  SAME(Del1.VolC);
  SAME(Del1.VolL);
  SAME(Del1.VolR);
  SAME(Del1.DelayC);
  SAME(Del1.DelayL);
  SAME(Del1.DelayR);
  SAME(Del1.Feedback);
  SAME(Del1.Filter);
  SAME(Del1.Del1Type);
  SAME(Dist1.Level);
  SAME(Dist1.Tone);
  SAME(Dist1.Resonance);
  SAME(Dist1.Dist1Type);
  SAME(EquLow);
  SAME(EquMid);
  SAME(EquHigh);
  SAME(Gain);
  SAME(Frequency);
  SAME(Voc.PartAss);
  if (want.Voc.PartAss != kNoHarmonizerPart) {
    SAME(Voc.Mode);
    SAME(Voc.Preset);
    SAME(Voc.DirVol);
    SAME(Voc.VocVol);
    SAME(Voc.VibDepth);
    SAME(Voc.VibRate);
    SAME(Voc.VibDelay);
    SAME(Voc.DireLow);
    SAME(Voc.DireMid);
    SAME(Voc.DireHigh);
    SAME(Voc.VocLow);
    SAME(Voc.VocMid);
    SAME(Voc.VocHigh);
    SAME(Voc.Reverb);
    SAME(Voc.Delay);
    SAME(Voc.Limiter);
    SAME(Voc.Lead);
  }
  const auto values = ScaleValues(want.Alterazioni);
  const bool scaleWritten = want.PROGRAM_CONFIG != 0 && ScalePartByte(want.ArabScalePart) &&
                            std::any_of(values.begin(), values.end(), [](Byte v) { return v != kUntuned; });
  if (scaleWritten) {
    SAME(ArabScalePart);
    for (std::size_t i = 0; i < 12; ++i)
      same("scale note " + std::to_string(i), values[i], ScaleValues(got.Alterazioni)[i]);
  }
#undef SAME
  for (int n = 1; n <= kParts; ++n) {
    if (want.Present_Channel[n] == 0) continue;
    const TParte& w = want.Parte[n];
    const TParte& g = got.Parte[n];
#define PART(f) same("Parte[" + std::to_string(n) + "]." #f, static_cast<int>(w.f), static_cast<int>(g.f))
    PART(Bank);
    PART(ProgCh);
    PART(Volume);
    PART(Pan);
    PART(Reverb);
    PART(Chorus);
    PART(Expression);
    PART(Mono);
    PART(Legato);
    PART(DrumPart);
    PART(LiveDrum);
    PART(VocalizerPart);
    PART(FMSounds);
    PART(TVAAttack);
    PART(TVADecay);
    PART(TVASustain);
    PART(TVARelease);
    PART(LFODelay);
    PART(LFOVibRate);
    PART(LFOVibDepth);
    PART(TVFCufOff);
    PART(TVFResonance);
    PART(FMAmplitude1);
    PART(FMAmplitude2);
    PART(FMAmplitude3);
    PART(FMAmplitude4);
    PART(VFilterOffset_value);
    PART(VFilterSlope_value);
    PART(VOffset_value);
    PART(VSlope);
#undef PART
  }
  for (int g = 1; g <= kDrumGroups1; ++g) {
    const std::string name = "ParteDrum[" + std::to_string(g) + "].";
    same(name + "Volume", want.ParteDrum[g].Volume, got.ParteDrum[g].Volume);
    same(name + "Pan", want.ParteDrum[g].Pan, got.ParteDrum[g].Pan);
    same(name + "Reverb", want.ParteDrum[g].Reverb, got.ParteDrum[g].Reverb);
    same(name + "Chorus", want.ParteDrum[g].Chorus, got.ParteDrum[g].Chorus);
  }
  return diffs;
}

TEST_F(RemasterTest, ReadingASavedSongBackGivesTheSameSetUp) {
  const struct {
    const char* name;
    std::function<void()> edit;
    Strings superseded;  // block messages that once stayed in the song read back; now none does
  } cases[] = {
      {"voice parts: envelope, vibrato, filter, FM, velocity; mono and legato",
       [] {
         TParte& p = Parte[1];
         p.Bank = 1;
         p.ProgCh = 13;
         p.FMSounds = true;
         p.Volume = 90;
         p.Pan = 20;
         p.Reverb = 30;
         p.Chorus = 40;
         p.Expression = 100;
         p.TVAAttack = 10;
         p.TVADecay = 20;
         p.TVASustain = 30;
         p.TVARelease = 40;
         p.LFODelay = 50;
         p.LFOVibRate = 60;
         p.LFOVibDepth = 70;
         p.TVFCufOff = 80;
         p.TVFResonance = 90;
         p.FMAmplitude1 = 1;
         p.FMAmplitude2 = 2;
         p.FMAmplitude3 = 3;
         p.FMAmplitude4 = 127;
         p.VSlope = 70;
         p.VOffset_value = 50;
         p.VFilterSlope_value = 80;
         p.VFilterOffset_value = 0;
         p.Mono = true;
         p.Modulation = 9;
         p.WhaBtn_status = true;
         Parte[2].Legato = true;
         Parte[2].ProgCh = 40;
         Parte[3].Mono = true;
         Parte[3].PortOnoff = false;
       },
       {"B0 01 09", "B0 54 7F", "F0 07 26 7B 3E 00 11 46 F7"}},
      {"song-wide effects and masters",
       [] {
         SongBalance = 100;
         Rev1.Filter = 40;
         Rev1.Predelay = 41;
         Rev1.Delay = 42;
         Rev1.Decay = 43;
         Rev2.Filter = 50;
         Rev2.Delay = 60;
         Cho1 = TCho1{100, 1, 2, 4, 5, 6};
         ChoLevel = 100;  // the mixer gauge shows the chorus level
         Del1 = TDel1{1, 2, 3, 4, 5, 6, 7, 8, 9};
         Dist1 = TDist1{1, 2, 3, 4};
         EquLow = 1;
         EquMid = 2;
         EquHigh = 12;
         Gain = 0;
         Frequency = 5;
       },
       {}},
      {"drum groups and edited drum notes",
       [] {
         for (int g = 1; g <= kDrumGroups1; ++g)
           ParteDrum[g] = TParteDrum{Byte(100 + g), Byte(g), Byte(20 + g), Byte(40 + g)};
         ParteDrum[4].Volume = 126;
         DrumNotePar[38].Modificata = true;
         DrumNotePar[38].Volume = 90;
         DrumNotePar[42].Modificata = true;
         DrumNotePar[42].Fine = 70;
         Parte[10].ProgCh = 25;
         Parte[10].Volume = 110;
       },
       {"B9 63 1A", "B9 62 26", "B9 06 5A", "B9 62 2A", "B9 06 46"}},
      {"a live drum kit on part 5",
       [] {
         Parte[5].Bank = 4;
         Parte[5].DrumPart = Parte[5].LiveDrum = true;
         ParteDrum[2].Pan = 10;
       },
       {}},
      {"the harmonizer on part 2",
       [] {
         Voc = TVoc{3, 9, 70, 100, 5, 50, 90, 60, 61, 62, 63, 65, 66, 80, 20, false, true, 2};
         Parte[2].VocalizerPart = true;
         Parte[2].Mono = true;
       },
       {"F0 06 26 7B 6E 00 7F F7"}},
      {"a scale tuning for part 3 in configuration 1",
       [] {
         PROGRAM_CONFIG = 1;
         ArabScalePart = 3;
         Alterazioni.NotaAlterata[1] = Alterazioni.NotaAlterata[5] = true;
         Alterazioni.ValoreAlterazione[1] = 50;
         Alterazioni.ValoreAlterazione[5] = 70;
       },
       {}},
      {"a scale tuning for all parts, and the drum remix",
       [] {
         PROGRAM_CONFIG = 1;
         ArabScalePart = 0;
         Alterazioni.NotaAlterata[11] = true;
         Alterazioni.ValoreAlterazione[11] = 10;
         RemixActive = true;
         Style_nella_Famiglia[7] = TStyle{"Beat", 12, 2};
         StyleIndex = 7;
         Arranger[4] = true;
         MuteDrum[3] = true;
       },
       {"F0 09 26 7B 10 00 01 02 0C 03 F7", "F0 06 26 7B 10 00 03 F7"}},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGlobalVar();
    OpenSong(
        SongCsv({"0, Note_on_c, 0, 60, 100\n0, Note_on_c, 1, 62, 100\n0, Note_on_c, 2, 64, 100\n"
                 "0, Note_on_c, 4, 66, 100\n0, Note_on_c, 9, 36, 100\n"
                 "96, Note_off_c, 0, 60, 0\n96, Note_off_c, 1, 62, 0\n96, Note_off_c, 2, 64, 0\n"
                 "96, Note_off_c, 4, 66, 0\n96, Note_off_c, 9, 36, 0"}));
    c.edit();
    Salva_header();
    ASSERT_TRUE(Remaster(workingCopy(), dir / "saved.mid"));
    const TGlobalVar written = GV;

    ASSERT_TRUE(OpenSongFile(dir / "saved.mid"));
    EXPECT_EQ(CarriedDifferences(written, GV), Strings{});
    for (const std::string& bytes : c.superseded) EXPECT_EQ(Matching(bytes), Strings{}) << bytes;
    // The song's notes come back as they were.
    EXPECT_EQ(Matching(":9").size(), 10u);
  }
}

}  // namespace
}  // namespace engine
