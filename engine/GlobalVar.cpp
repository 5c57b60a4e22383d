#include "engine/GlobalVar.h"

#include "engine/LiveRing.h"
#include "engine/ParamMap.h"

namespace engine {

namespace {

// The switches and editor values of a part that both modes reset, the kind
// of the part with them: a song's parts are drum, live-drum, harmonizer or
// preset parts only as that song makes them, never as an earlier song made
// them. Modulation, PortTime and PortOnoff keep their values.
void ResetPartSwitches(TParte& p, int n) {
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
  p.VFilterOffset_Index = 0;
  p.FMControl_Index = 0;
  p.DrumPart = (n == kDrumPart);
  p.LiveDrum = false;
  p.VocalizerPart = false;
  p.Preset = false;
  p.Mono = false;
  p.Legato = false;
}

}  // namespace

void Inizializza_Valori_Parti(Byte Default) {
  const bool markAbsent = (Default == kMarkAbsent);

  SelectPart = 1;
  // Every value a set-up message carries, by the model's default table: absent
  // while a song is read, else its default. Expression gets its default (127)
  // in the defaults mode too, so it is never silent before the first song.
  ForEachFieldValue([markAbsent](Field f, int index) {
    switch (InitRuleOf(f)) {
      case InitRule::Marked:
        SetField(f, index, markAbsent ? kAbsent : DefaultOf(f));
        break;
      case InitRule::Default:
        SetField(f, index, DefaultOf(f));
        break;
      case InitRule::MarkedWhenRead:
        if (markAbsent) SetField(f, index, kAbsent);
        break;
      case InitRule::Kept:
        break;
    }
  });
  for (int n = 1; n <= kParts; ++n) {
    ResetPartSwitches(Parte[n], n);
    // A song read sets the portamento switch, or leaves it off.
    if (markAbsent) Parte[n].PortOnoff = false;
  }

  // Nothing read from one song carries into the next: no drum note is edited
  // and the scale tuning is for every part until a song says otherwise.
  for (TDrumNotePar& note : DrumNotePar) note.Modificata = false;
  ArabScalePart = 0;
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
