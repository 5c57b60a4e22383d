#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"

namespace engine {
namespace {

class GlobalVarTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override { ResetGlobalVar(); }
};

// Every index a field of the given scope takes.
std::vector<int> IndexesOf(FieldScope scope) {
  int last = 0;
  switch (scope) {
    case FieldScope::Song:
      return {0};
    case FieldScope::Part:
      last = kParts;
      break;
    case FieldScope::DrumGroup:
      last = kDrumGroups1 + kDrumGroups2;
      break;
    case FieldScope::DrumNote:
      last = kDrumNotes;
      break;
    case FieldScope::None:
      return {};
  }
  std::vector<int> indexes;
  for (int i = 1; i <= last; ++i) indexes.push_back(i);
  return indexes;
}

// Values that a song cannot leave unset: the never-absent ones, and
// modulation, which both modes keep.
bool NeverAbsent(Field f) {
  static const std::set<Field> kFields{
      Field::Modulation,         Field::FMAmplitude1,  Field::FMAmplitude2,
      Field::FMAmplitude3,       Field::FMAmplitude4,  Field::VFilterOffset_value,
      Field::VFilterSlope_value, Field::VOffset_value, Field::VSlope,
      Field::Voc_Limiter,        Field::Voc_Lead};
  return kFields.contains(f) || ScopeOf(f) == FieldScope::DrumNote;
}

// Both modes against the model's default table (which the reader also uses
// for the values a song leaves unset).
TEST_F(GlobalVarTest, BothModesMarkEveryFieldAsTheModelSays) {
  for (const Byte mode : {Byte{0}, kMarkAbsent}) {
    ResetGlobalVar();
    Inizializza_Valori_Parti(mode);
    for (int i = static_cast<int>(Field::None) + 1; i < static_cast<int>(Field::Count_); ++i) {
      const auto f = static_cast<Field>(i);
      const Byte expected = (mode == kMarkAbsent && !NeverAbsent(f)) ? kAbsent : DefaultOf(f);
      for (const int index : IndexesOf(ScopeOf(f))) {
        ASSERT_EQ(GetField(f, index), expected)
            << "mode " << int(mode) << " field " << i << " index " << index;
      }
    }
  }
}

TEST_F(GlobalVarTest, PartSwitchesAndKeptValues) {
  for (const Byte mode : {Byte{0}, kMarkAbsent}) {
    ResetGlobalVar();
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
    Alterazioni.NotaAlterata[3] = true;

    Inizializza_Valori_Parti(mode);

    EXPECT_EQ(SelectPart, 1);
    for (int n = 1; n <= kParts; ++n) {
      const TParte& p = Parte[n];
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " part " << n);
      EXPECT_EQ(p.DrumPart, n == kDrumPart);
      EXPECT_TRUE(p.Nome_Voice.empty());
      EXPECT_FALSE(p.MuteBtn_status);
      EXPECT_EQ(p.KeyShift_value, 0);
      EXPECT_EQ(p.CompExp_index, 3);
      EXPECT_EQ(p.VelOffset_value, 64);
      EXPECT_FALSE(p.Mono || p.Legato || p.FMSounds || p.VocalizerPart);
      // Kept by both modes.
      EXPECT_EQ(p.Modulation, 33);
      EXPECT_EQ(p.PortTime, 44);
      EXPECT_TRUE(p.PortOnoff && p.LiveDrum && p.Preset);
    }
    // Drum-note edits keep their mark; the scale is cleared to 14s.
    EXPECT_TRUE(DrumNotePar[36].Modificata);
    for (int i = 0; i < 12; ++i) {
      EXPECT_FALSE(Alterazioni.NotaAlterata[static_cast<std::size_t>(i)]);
      EXPECT_EQ(Alterazioni.ValoreAlterazione[static_cast<std::size_t>(i)], 14);
    }
  }
}

TEST_F(GlobalVarTest, TransportResetSetsLoopAndClearsButtons) {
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
  Inizializza_Valori_Parti(0);
  Parte[2].Volume = 90;
  Parte[2].Bank = Byte{4};
  Parte[2].Nome_Voice = "Kit";
  Parte[2].Mono = true;
  ParteDrum[3].Volume = 100;
  ParteDrum[3].Mute = true;
  ParteDrum2[5].Pan = 20;
  Salva_header();
  EXPECT_FALSE(Header_Parte[2].Mono);  // never held
  EXPECT_EQ(Header_Parte[2].Nome_Voice, "Kit");

  // Edits after the hold: the held values come back, mono and legato stay new.
  Parte[2].Volume = 10;
  Parte[2].Bank = Byte{0};
  Parte[2].Mono = false;
  Parte[2].Legato = true;
  ParteDrum[3].Volume = 1;
  ParteDrum[3].Mute = false;
  ParteDrum2[5].Pan = 1;
  Carica_header();

  EXPECT_EQ(Parte[2].Volume, 90);
  EXPECT_EQ(Parte[2].Bank, 4);
  EXPECT_FALSE(Parte[2].Mono);
  EXPECT_TRUE(Parte[2].Legato);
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
  EXPECT_EQ(Parte[1].Volume, 0);
  EXPECT_EQ(ColorDisplayBG, 0x00FFFF00u);
}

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
      for (const TParte& p : Parte) {
        sum += p.KeyShift_value + p.MuteBtn_status + p.VelOffset_value + p.CompExp_index + p.Bank + p.ProgCh;
      }
      sum += FPlay_first + FApri_senza_patch;
    }
    EXPECT_GE(sum, 0);
  });
  while (!started.load()) std::this_thread::yield();
  for (int i = 0; i < 20000; ++i) {
    TParte& p = Parte[1 + i % kParts];
    p.KeyShift_value = static_cast<std::int8_t>(i % 5);
    p.Bank = static_cast<Byte>(i % 128);
    FPlay_first = (i % 2) == 0;
    if (i % 100 == 0) {
      Salva_header();
      Carica_header();
    }
  }
  stop = true;
  timer.join();
}

}  // namespace
}  // namespace engine
