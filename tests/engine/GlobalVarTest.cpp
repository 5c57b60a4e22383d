/*
 * Checks the program-wide model: the two ways of filling it, the transport reset, holding and
 * reloading the header, the return to program start, the range check of one-based arrays, and
 * reading from a second thread during edits. The tests mostly put values in the globals that
 * differ from the expected ones, make one call and look at what changed. Mode 0 writes defaults,
 * while kMarkAbsent marks the values a song may set, so that a reader can tell which ones it never
 * met.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "tests/engine/ProgramStart.h"

namespace engine {
namespace {

class GlobalVarTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  // The globals outlive the fixture, so the reset is repeated here to leave nothing behind for
  // later tests in the same process.
  void TearDown() override { ResetGlobalVar(); }
};

// The model's default table, written out: the defaults mode gives exactly
// these (and the reader gives them to what a song leaves unset).
TEST_F(GlobalVarTest, DefaultsModeWritesTheDefaultTable) {
  Inizializza_Valori_Parti(0);
  // Each group is compared whole, with its values in the order the struct declares them. Moving or
  // adding a field there means changing the braces here.
  EXPECT_EQ(Rev1, (TRev1{10, 32, 32, 32, 32, 10}));
  EXPECT_EQ(Rev2, (TRev2{10, 64, 108, 5}));
  EXPECT_EQ(Cho1, (TCho1{90, 90, 20, 3, 70, 0}));
  EXPECT_EQ(Del1, (TDel1{0, 100, 50, 24, 12, 24, 35, 64, 0}));
  EXPECT_EQ(Dist1, (TDist1{40, 90, 127, 0}));
  EXPECT_EQ(Voc, (TVoc{2, 8, 80, 127, 0, 48, 100, 64, 64, 88, 64, 64, 64, 92, 0, true, false, 10}));
  const std::vector<int> masters{SongBalance, Rev1Level, Rev2Level, ChoLevel, EquLow,
                                 EquMid,      EquHigh,   Gain,      Frequency};
  EXPECT_EQ(masters, (std::vector<int>{110, 10, 10, 127, 6, 6, 6, 3, 2}));
  for (int n = 1; n <= kParts; ++n) {
    const TParte& p = Parte[n];
    const std::vector<int> values{p.Volume,
                                  p.Pan,
                                  p.Reverb,
                                  p.Chorus,
                                  p.ProgCh,
                                  p.Bank,
                                  p.Rotor,
                                  p.Distorsor,
                                  p.Delay,
                                  p.Expression,
                                  p.TVAAttack,
                                  p.TVADecay,
                                  p.TVASustain,
                                  p.TVARelease,
                                  p.LFODelay,
                                  p.LFOVibRate,
                                  p.LFOVibDepth,
                                  p.TVFCufOff,
                                  p.TVFResonance,
                                  p.FMAmplitude1,
                                  p.FMAmplitude2,
                                  p.FMAmplitude3,
                                  p.FMAmplitude4,
                                  p.VSlope,
                                  p.VOffset_value,
                                  p.VFilterSlope_value,
                                  p.VFilterOffset_value};
    // The ten listed values run from Volume to Expression, and resize fills the rest with 64. A
    // field added to the list above at TVAAttack or later is thus expected to be 64; one put
    // before it shifts this row.
    std::vector<int> expected{100, 64, 64, 64, 0, 0, 0, 0, 0, 127};
    expected.resize(values.size(), 64);
    EXPECT_EQ(values, expected) << "part " << n;
  }
  for (const TParteDrum& g : ParteDrum) EXPECT_EQ(g, (TParteDrum{126, 64, 64, 64}));
  for (const TParteDrum& g : ParteDrum2) EXPECT_EQ(g, (TParteDrum{126, 64, 64, 64}));
  for (const TDrumNotePar& d : DrumNotePar) EXPECT_EQ(d, (TDrumNotePar{false, 126, 64, 64, 64, 64, 64}));
}

// Values that a song cannot leave unset: they take their defaults in both
// modes. Modulation is kept by both.
bool NeverAbsent(Field f) {
  static const std::set<Field> kFields{Field::FMAmplitude1,        Field::FMAmplitude2,
                                       Field::FMAmplitude3,        Field::FMAmplitude4,
                                       Field::VFilterOffset_value, Field::VFilterSlope_value,
                                       Field::VOffset_value,       Field::VSlope,
                                       Field::Voc_Limiter,         Field::Voc_Lead};
  // Drum-note fields are recognised by their scope, so a new one needs no entry in the set. A new
  // field of another scope that keeps a default in both modes has to be added to it.
  return kFields.contains(f) || ScopeOf(f) == FieldScope::DrumNote;
}

// Runs the defaults mode first and records its result, so the expected values of the never-absent
// fields come from the model and not from a second table.
TEST_F(GlobalVarTest, MarkAbsentModeMarksEveryValueASongCanSet) {
  Inizializza_Valori_Parti(0);
  std::map<std::pair<Field, int>, Byte> defaults;
  ForEachFieldValue([&](Field f, int index) {
    defaults[{f, index}] = GetField(f, index);
    // Overwriting comes after recording the default. Without it, a never-absent field would still
    // hold its default from the first call and pass even if the second call did not write it.
    SetField(f, index, 7);
  });
  Inizializza_Valori_Parti(kMarkAbsent);
  ForEachFieldValue([&](Field f, int index) {
    const Byte expected = NeverAbsent(f) ? defaults[{f, index}] : kAbsent;
    // A failed ASSERT inside the lambda leaves only that one call, so the remaining fields are
    // still compared.
    ASSERT_EQ(GetField(f, index), expected) << "field " << int(f) << " index " << index;
  });
}

TEST_F(GlobalVarTest, PartSwitchesAndKeptValues) {
  // Everything is set again for each mode, so the second pass does not lean on what the first one
  // cleared.
  for (const Byte mode : {Byte{0}, kMarkAbsent}) {
    ResetGlobalVar();
    // Each part gets values unlike those expected after the call, so a switch that the call
    // forgets is seen. Modulation and the portamento time and switch are set to show what is kept.
    for (TParte& p : Parte) {
      p.Nome_Voice = "Strings";
      p.MuteBtn_status = true;
      p.KeyShift_value = std::int8_t{-5};
      p.CompExp_index = Byte{6};
      p.VelOffset_value = Byte{10};
      p.Mono = p.Legato = p.FMSounds = p.VocalizerPart = p.DrumPart = true;
      p.Modulation = 33;
      p.PortTime = 44;
      p.PortOnoff = p.LiveDrum = p.Preset = true;
    }
    SelectPart = 7;
    DrumNotePar[36].Modificata = true;
    ArabScalePart = 12;
    Alterazioni.NotaAlterata[3] = true;

    Inizializza_Valori_Parti(mode);

    EXPECT_EQ(SelectPart, 1);
    for (int n = 1; n <= kParts; ++n) {
      const TParte& p = Parte[n];
      // Adds the mode and part number to any failure below, which otherwise would not tell which
      // turn of the loops it came from.
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " part " << n);
      EXPECT_EQ(p.DrumPart, n == kDrumPart);
      EXPECT_TRUE(p.Nome_Voice.empty());
      EXPECT_FALSE(p.MuteBtn_status);
      EXPECT_EQ(p.KeyShift_value, 0);
      EXPECT_EQ(p.CompExp_index, 3);
      EXPECT_EQ(p.VelOffset_value, 64);
      EXPECT_FALSE(p.Mono || p.Legato || p.FMSounds || p.VocalizerPart);
      // The kind of part an earlier song made it does not carry over.
      EXPECT_FALSE(p.LiveDrum || p.Preset);
      // Kept by both modes; modulation and the portamento switch are what a
      // song read sets, so reading marks them unset.
      EXPECT_EQ(p.Modulation, mode == kMarkAbsent ? kAbsent : 33);
      // The switch was set to true above: mode 0 leaves it so, and the marking mode turns it off.
      // The portamento time keeps its 44 in both.
      EXPECT_EQ(p.PortOnoff, mode != kMarkAbsent);
      EXPECT_EQ(p.PortTime, 44);
    }
    // No drum note stays edited, the scale part is every part again, the
    // scale is cleared to 14s.
    EXPECT_FALSE(DrumNotePar[36].Modificata);
    EXPECT_EQ(ArabScalePart, 0);
    // The twelve notes count from 0 here, unlike the parts, which count from 1.
    for (int i = 0; i < 12; ++i) {
      EXPECT_FALSE(Alterazioni.NotaAlterata[static_cast<std::size_t>(i)]);
      EXPECT_EQ(Alterazioni.ValoreAlterazione[static_cast<std::size_t>(i)], 14);
    }
  }
}

TEST_F(GlobalVarTest, TransportResetSetsLoopAndClearsButtons) {
  // All four are raised first, so that finding them down afterwards is the work of the call.
  fsPlayBtn = fsRec = fsMidifileOpen = Update_event_from_midifile = true;
  Display_Dinamic_Bar[4] = 9;
  SelectPart = 5;
  Inizializzazione_variabili_globali();
  EXPECT_FALSE(fsPlayBtn || fsRec || fsMidifileOpen || Update_event_from_midifile);
  EXPECT_EQ(Display_Dinamic_Bar[4], 0);
  EXPECT_EQ(SelectPart, 1);
  EXPECT_EQ(edBarRiloop, 10);
  EXPECT_EQ(inBarRiloop, 1);
  EXPECT_EQ(edTickRiloop, 1);
}

TEST_F(GlobalVarTest, HeaderRoundTripKeepsCurrentMonoAndLegato) {
  // Starts from full defaults, then changes a few values in a part and in both drum group tables,
  // so that each kind of held data is seen to return.
  Inizializza_Valori_Parti(0);
  Parte[2].Volume = 90;
  Parte[2].Bank = Byte{4};
  Parte[2].Nome_Voice = "Kit";
  Parte[2].Mono = true;
  ParteDrum[3].Volume = 100;
  ParteDrum[3].Mute = true;
  ParteDrum2[5].Pan = 20;
  Salva_header();
  // Mono was on in the part when the header was held, yet the held copy has it off.
  EXPECT_FALSE(Header_Parte[2].Mono);  // never held
  EXPECT_EQ(Header_Parte[2].Nome_Voice, "Kit");

  // Edits after the hold: the held values come back, mono and legato stay new.
  Parte[2].Volume = 10;
  // Each edit differs from the held value, so a field that the reload misses would show its new
  // value below.
  Parte[2].Bank = Byte{0};
  Parte[2].Mono = false;
  Parte[2].Legato = true;
  ParteDrum[3].Volume = 1;
  ParteDrum[3].Mute = false;
  ParteDrum2[5].Pan = 1;
  Carica_header();

  EXPECT_EQ(Parte[2].Volume, 90);
  EXPECT_EQ(Parte[2].Bank, 4);
  // Mono was on at the hold and switched off since; the reload must not bring it back, nor clear
  // the legato set after the hold.
  EXPECT_FALSE(Parte[2].Mono);
  EXPECT_TRUE(Parte[2].Legato);
  // Compares the whole group with its held copy, mute included.
  EXPECT_EQ(ParteDrum[3], Header_ParteDrum[3]);
  EXPECT_TRUE(ParteDrum[3].Mute);
  EXPECT_EQ(ParteDrum2[5].Pan, 20);
}

TEST_F(GlobalVarTest, ResetRestoresProgramStart) {
  Inizializza_Valori_Parti(kMarkAbsent);
  GlobalMixerOn = false;
  TITOLO_APPLICAZIONE = "x";
  FPlay_first = true;
  SysExBuffer.push_back("\xF0\xF7");
  ResetGlobalVar();
  EXPECT_TRUE(GlobalMixerOn);
  EXPECT_EQ(TITOLO_APPLICAZIONE, " Lacquer Bench ");
  EXPECT_FALSE(FPlay_first);
  EXPECT_TRUE(SysExBuffer.empty());
  // Program start is not the defaults table: a part's volume is 0 here, where
  // Inizializza_Valori_Parti(0) would give 100.
  EXPECT_EQ(Parte[1].Volume, 0);
  EXPECT_EQ(ColorDisplayBG, 0x00FFFF00u);
}

// Each EXPECT_DEATH runs its statement in a child process, so the stop ends that child and not the
// test program. Index 0 and index 17 are the nearest ones outside the range on either side.
TEST(OneBasedDeathTest, IndexOutsideRangeStops) {
  OneBased<int, 16> parts;
  EXPECT_DEATH(parts[0] = 1, "outside 1..16");
  EXPECT_DEATH(parts[17] = 1, "outside 1..16");
}

// The player's timer thread reads the shared part values while the user
// interface edits, holds and reloads the header. Run under ThreadSanitizer.
TEST_F(GlobalVarTest, TimerThreadReadsWhileTheModelChanges) {
  Inizializza_Valori_Parti(0);
  std::atomic<bool> started{false};
  std::atomic<bool> stop{false};
  std::thread timer([&] {
    int sum = 0;
    started = true;
    while (!stop.load()) {
      // The reader touches only numbers and switches, not the parts' voice names. A field the
      // timer starts to use should be added here to be covered.
      for (const TParte& p : Parte) {
        sum += p.KeyShift_value + p.MuteBtn_status + p.VelOffset_value + p.CompExp_index + p.Bank + p.ProgCh;
      }
      sum += FPlay_first + FApri_senza_patch;
    }
    EXPECT_GE(sum, 0);
  });
  while (!started.load()) std::this_thread::yield();
  for (int i = 0; i < 20000; ++i) {
    // The index runs from 1 to kParts and starts over, which keeps it inside the one-based range.
    TParte& p = Parte[1 + i % kParts];
    p.KeyShift_value = static_cast<std::int8_t>(i % 5);
    p.Bank = static_cast<Byte>(i % 128);
    FPlay_first = (i % 2) == 0;
    // Every hundredth edit, 200 times in all, the whole header is held and reloaded, so the reader
    // also meets writes to all the parts at once.
    if (i % 100 == 0) {
      Salva_header();
      Carica_header();
    }
  }
  stop = true;
  // The thread uses the two flags and must end before they go out of scope. Destroying a thread
  // that was not joined would end the program.
  timer.join();
}

}  // namespace
}  // namespace engine
