#include "engine/GlobalVar.h"

#include "engine/LiveRing.h"

namespace engine {

namespace {

// Sets a loadable value: absent in mode 255, its default otherwise.
struct Marker {
  bool absent;
  void operator()(Byte& field, Byte defaultValue) const { field = absent ? kAbsent : defaultValue; }
  void operator()(Relaxed<Byte>& field, Byte defaultValue) const { field = absent ? kAbsent : defaultValue; }
};

void MarkPart(TParte& p, int n, const Marker& mark) {
  mark(p.Volume, 100);
  mark(p.Pan, 64);
  mark(p.Reverb, 64);
  mark(p.Chorus, 64);
  mark(p.ProgCh, 0);
  mark(p.Bank, 0);
  mark(p.Rotor, 0);
  mark(p.Distorsor, 0);
  mark(p.Delay, 0);
  mark(p.TVAAttack, 64);
  mark(p.TVADecay, 64);
  mark(p.TVASustain, 64);
  mark(p.TVARelease, 64);
  mark(p.LFODelay, 64);
  mark(p.LFOVibRate, 64);
  mark(p.LFOVibDepth, 64);
  mark(p.TVFCufOff, 64);
  mark(p.TVFResonance, 64);
  // The defaults mode gives expression the value the analyser gives an unset
  // one, so it is never 0 (silent) before the first song is read.
  mark(p.Expression, 127);

  p.Nome_Voice.clear();
  p.RotorBtn_status = false;
  p.DistorsorBtn_status = false;
  p.DelayBtn_status = false;
  p.SoloBtn_status = false;
  p.MuteBtn_status = false;
  p.KeyShift_value = std::int8_t{0};
  p.VelOffset_value = Byte{64};
  p.CompExp_index = Byte{3};
  p.Amount = 0;
  p.Time = 0;
  p.WhaBtn_status = false;
  p.PortBtn_status = false;
  p.FMSounds = false;
  p.VFilterOffset_value = 64;
  p.VFilterSlope_value = 64;
  p.VOffset_value = 64;
  p.VSlope = 64;
  p.VFilterOffset_Index = 0;
  p.FMAmplitude1 = 64;
  p.FMAmplitude2 = 64;
  p.FMAmplitude3 = 64;
  p.FMAmplitude4 = 64;
  p.FMControl_Index = 0;
  p.DrumPart = (n == kDrumPart);
  p.VocalizerPart = false;
  p.Mono = false;
  p.Legato = false;
  // Modulation, PortTime, PortOnoff, LiveDrum and Preset keep their values.
}

void MarkDrumGroup(TParteDrum& g, const Marker& mark) {
  mark(g.Volume, 126);
  mark(g.Pan, 64);
  mark(g.Reverb, 64);
  mark(g.Chorus, 64);
}

}  // namespace

void Inizializza_Valori_Parti(Byte Default) {
  const Marker mark{Default == kMarkAbsent};

  SelectPart = 1;
  for (int n = 1; n <= kParts; ++n) MarkPart(Parte[n], n, mark);
  for (auto& g : ParteDrum) MarkDrumGroup(g, mark);
  for (auto& g : ParteDrum2) MarkDrumGroup(g, mark);

  for (auto& d : DrumNotePar) {  // both modes; Modificata stays
    d.Volume = 126;
    d.Pan = 64;
    d.Reverb = 64;
    d.Chorus = 64;
    d.Coarse = 64;
    d.Fine = 64;
  }

  mark(SongBalance, 110);
  mark(Rev1Level, 10);
  mark(Rev2Level, 10);
  mark(ChoLevel, 127);
  mark(EquLow, 6);
  mark(EquMid, 6);
  mark(EquHigh, 6);
  mark(Gain, 3);
  mark(Frequency, 2);

  mark(Rev1.Level, 10);
  mark(Rev1.Filter, 32);
  mark(Rev1.Predelay, 32);
  mark(Rev1.Decay, 32);
  mark(Rev1.Delay, 32);
  mark(Rev1.Rev1Type, 10);

  mark(Rev2.Level, 10);
  mark(Rev2.Filter, 64);
  mark(Rev2.Delay, 108);
  mark(Rev2.Rev2Type, 5);

  mark(Cho1.Level, 90);
  mark(Cho1.Delay, 90);
  mark(Cho1.Feedback, 20);
  mark(Cho1.Rate, 3);
  mark(Cho1.Depth, 70);
  mark(Cho1.Cho1Type, 0);

  mark(Del1.VolC, 0);
  mark(Del1.VolL, 100);
  mark(Del1.VolR, 50);
  mark(Del1.DelayC, 24);
  mark(Del1.DelayL, 12);
  mark(Del1.DelayR, 24);
  mark(Del1.Feedback, 35);
  mark(Del1.Filter, 64);
  mark(Del1.Del1Type, 0);

  mark(Dist1.Level, 40);
  mark(Dist1.Tone, 90);
  mark(Dist1.Resonance, 127);
  mark(Dist1.Dist1Type, 0);

  mark(Voc.Mode, 2);
  mark(Voc.Preset, 8);
  mark(Voc.DirVol, 80);
  mark(Voc.VocVol, 127);
  mark(Voc.VibDepth, 0);
  mark(Voc.VibRate, 48);
  mark(Voc.VibDelay, 100);
  mark(Voc.DireLow, 64);
  mark(Voc.DireMid, 64);
  mark(Voc.DireHigh, 88);
  mark(Voc.VocLow, 64);
  mark(Voc.VocMid, 64);
  mark(Voc.VocHigh, 64);
  mark(Voc.Reverb, 92);
  mark(Voc.Delay, 0);
  Voc.Limiter = true;
  Voc.Lead = false;
  mark(Voc.PartAss, 10);

  Alterazioni.NotaAlterata.fill(false);
  Alterazioni.ValoreAlterazione.fill(14);
}

void Inizializzazione_variabili_globali() {
  Update_event_from_midifile = false;
  SelectPart = 1;
  Buffer_Eventi_MIDI().Reset();
  Buffer_SysEx_MIDI().Reset();
  Display_Dinamic_Bar.fill(0);
  fsPlayBtn = false;
  fsStopBtn = false;
  fsAvantiBtn = false;
  fsDietroBtn = false;
  fsRecBtn = false;
  fsMidifileOpen = false;
  fsplaying = false;
  fsStop = false;
  fsRec = false;
  fsUserBarPositionControl = false;
  edBarRiloop = 10;
  edBeatRiloop = 1;
  edTickRiloop = 1;
  inBarRiloop = 1;
  inBeatRiloop = 1;
  inTickRiloop = 1;
}

namespace {

// Copies one part record but leaves the target's mono and legato switches.
void CopyPartKeepingMonoLegato(const TParte& from, TParte& to) {
  const bool mono = to.Mono;
  const bool legato = to.Legato;
  to = from;
  to.Mono = mono;
  to.Legato = legato;
}

}  // namespace

void Salva_header() {
  for (int n = 1; n <= kParts; ++n) CopyPartKeepingMonoLegato(Parte[n], Header_Parte[n]);
  Header_ParteDrum = ParteDrum;
  Header_ParteDrum2 = ParteDrum2;
}

void Carica_header() {
  for (int n = 1; n <= kParts; ++n) CopyPartKeepingMonoLegato(Header_Parte[n], Parte[n]);
  ParteDrum = Header_ParteDrum;
  ParteDrum2 = Header_ParteDrum2;
}

void ResetGlobalVar() {
  GV = TGlobalVar{};
  Buffer_Eventi_MIDI().Reset();
  Buffer_SysEx_MIDI().Reset();
}

}  // namespace engine
