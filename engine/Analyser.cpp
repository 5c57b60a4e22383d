#include "engine/Analyser.h"

#include <array>
#include <utility>

#include "engine/ParamMap.h"

namespace engine {

namespace {

// The latch of a channel with no NRPN selected: the null parameter 7F/7F,
// which selects no field of the model.
constexpr TNRPN kNoNrpn{0x7F, 0x7F, 0};

bool Absent(Field f, int index = 0) {
  return GetField(f, index) == kAbsent;
}

// What the reader has taken of a part's switches and routed levels in the
// song being read: the first wah and portamento switch of a part set its
// switches, the first routing message queues the levels of the effects it
// routes, which the part's next chorus-send controllers carry.
struct PartReadState {
  bool wahSeen = false;
  bool portamentoSeen = false;
  bool routingSeen = false;
  std::array<Field, 3> levels{};  // routed levels still to come, in order
  std::size_t levelCount = 0;
  std::size_t nextLevel = 0;
};
OneBased<PartReadState, kParts> readState;

// A switch controller is on from 64 up.
bool SwitchOn(std::uint8_t value) {
  return value >= 64;
}

void StoreRouting(const ParsedSysEx& m) {
  TParte& p = Parte[m.part];
  const RoutedEffects routed = RoutedBy(m.d[1]);
  p.RotorBtn_status = routed.rotor;
  p.DistorsorBtn_status = routed.distorsor;
  p.DelayBtn_status = routed.delay;
  PartReadState& state = readState[m.part];
  if (state.routingSeen) return;
  state.routingSeen = true;
  state.levelCount = state.nextLevel = 0;
  if (routed.rotor) state.levels[state.levelCount++] = Field::Rotor;
  if (routed.distorsor) state.levels[state.levelCount++] = Field::Distorsor;
  if (routed.delay) state.levels[state.levelCount++] = Field::Delay;
}

// The index a field of an NRPN target takes on part `part`.
int TargetIndex(const NrpnTarget& t, int part) {
  switch (ScopeOf(t.field)) {
    case FieldScope::Part:
      return part;
    case FieldScope::DrumGroup:
    case FieldScope::DrumNote:
      return t.index;
    default:
      return 0;
  }
}

// A parameter message whose row reads with the absence rule: every data byte
// goes to its field (and the first to the mirror); absorbed when the first
// field was absent (bass boost: when either field was).
bool StoreFirst(const ParsedSysEx& m) {
  const ParamRow& row = *m.row;
  bool absorbed = Absent(row.fields[0]);
  if (row.form == Form::Value2) absorbed = absorbed || Absent(row.fields[1]);
  for (std::size_t i = 0; i < row.fields.size(); ++i) {
    if (row.fields[i] == Field::None) continue;
    // The reverb-2 type is written remapped; it reads back as its index.
    SetField(row.fields[i], 0, row.fields[i] == Field::Rev2_Rev2Type ? Rev2TypeIndex(m.d[i]) : m.d[i]);
  }
  if (row.mirror != Field::None) SetField(row.mirror, 0, m.d[0]);
  return absorbed;
}

// Applies a recognised parameter message to the model; returns true when
// the message is absorbed (leaves the song).
bool StoreParam(const ParsedSysEx& m) {
  if (m.row->form == Form::Routing) {
    StoreRouting(m);
    return false;
  }
  switch (m.row->read) {
    case ReadRule::First:
      return StoreFirst(m);
    case ReadRule::StaysStores:
      // Velocity values of a part, or the harmonizer lead switch.
      SetField(m.row->fields[0], m.part, m.row->form == Form::Velocity ? m.d[1] : m.d[0]);
      return false;
    case ReadRule::StaysNothing:
      return false;
    case ReadRule::Absorbed:
      return true;
    case ReadRule::AbsorbedStores:
      break;
    default:
      return false;
  }
  switch (m.row->form) {
    case Form::Scale:
      ArabScalePart = m.scalePart;
      for (std::size_t i = 0; i < 12; ++i) {
        const Byte v = m.d[i];
        Alterazioni.NotaAlterata[i] = (v != kUntuned);
        if (v != kUntuned) Alterazioni.ValoreAlterazione[i] = v;
      }
      break;
    case Form::PartMode: {
      TParte& p = Parte[m.part];
      p.DrumPart = (m.d[1] == 1);
      p.LiveDrum = p.VocalizerPart = p.Preset = false;
      break;
    }
    case Form::HarmonizerPart:
      // A part is the harmonizer's part only while the harmonizer is on it.
      if (const auto previous = HarmonizerPart(); previous && *previous != m.part)
        Parte[*previous].VocalizerPart = false;
      Voc.PartAss = static_cast<Byte>(m.part);
      // Part 10 as the harmonizer's part means "none": no part changes.
      if (m.part != kNoHarmonizerPart) {
        TParte& p = Parte[m.part];
        p.VocalizerPart = true;
        p.DrumPart = p.LiveDrum = p.Preset = false;
      }
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

bool Analisi_SysEx(std::string_view sMIDI, int Track) {
  const ParsedSysEx m = ParseSysEx(sMIDI);
  bool absorbed = false;
  switch (m.kind) {
    case SysExKind::GmSystemOn:
    case SysExKind::GsReset:
      absorbed = true;
      break;
    case SysExKind::Param:
      absorbed = StoreParam(m);
      // Opening a song, a parameter's first message enters the song like the
      // later ones: the reader leaves out afterwards what the set-up block
      // supersedes (SetupBlock.h).
      if (!CutEventOn && m.row->read == ReadRule::First) return true;
      break;
    case SysExKind::NotRecognised:
      break;
  }
  // Cut mode goes by the filter numbered like the track; tracks above 16
  // have none.
  if (CutEventOn && OneBased<TFilter, kParts>::InRange(Track)) {
    if (Cut_filter[Track].SysEx) return false;
    if (Cut_event_flag[Track]) return !m.Recognised() && !absorbed;
  }
  return !absorbed;
}

bool Analisi_Controller(int Part, std::uint8_t controller, std::uint8_t value) {
  TParte& p = Parte[Part];
  TNRPN& latch = NRPNParte[Part];
  switch (controller) {
    case cc::DataEntry: {
      latch.DATA = value;
      const auto target = FindNrpn(latch.NRPNH, latch.NRPNL);
      const bool wasAbsent = target && Absent(target->field, TargetIndex(*target, Part));
      Setta_parametro_NRPN(Part);
      // A data entry the model does not store (an RPN, an unknown NRPN, a
      // drum note) stays in the song.
      if (!target) return true;
      if (target->read == ReadRule::StoresNeverStays) return false;
      return !wasAbsent;
    }
    case cc::NrpnLsb:
      latch.NRPNL = value;
      return true;
    case cc::NrpnMsb:
      latch.NRPNH = value;
      return true;
    case cc::RpnLsb:
    case cc::RpnMsb:
      // Selecting an RPN deselects the NRPN: the next data entry is not ours.
      latch.NRPNH = kNoNrpn.NRPNH;
      latch.NRPNL = kNoNrpn.NRPNL;
      return true;
    case cc::Portamento:
      if (value == 127 && p.Mono) {
        p.Legato = true;
        p.Mono = false;
      } else {
        p.Legato = false;
        if (!std::exchange(readState[Part].portamentoSeen, true)) p.PortOnoff = SwitchOn(value);
      }
      return false;
    case cc::Wah:
      if (!std::exchange(readState[Part].wahSeen, true)) p.WhaBtn_status = SwitchOn(value);
      return true;
    case cc::Chorus: {
      // After a routing message, the part's chorus sends carry the levels
      // of the routed effects, one each.
      PartReadState& state = readState[Part];
      if (state.nextLevel < state.levelCount) {
        SetField(state.levels[state.nextLevel++], Part, value);
        return true;
      }
      break;
    }
    case cc::Mono:
      if (value == 0) p.Mono = true;
      p.Legato = false;
      return false;
    case cc::Poly:
      // Poly mode is the other side of the part's mono and legato mode,
      // which the set-up block carries: like the mono messages it leaves
      // the song (kept, it would undo the mode the block sets).
      if (value == 0) p.Mono = false;
      p.Legato = false;
      return false;
    case cc::ResetAll:
      return value != 0;
    default:
      break;
  }
  if (const auto field = FirstControllerField(controller)) {
    const bool wasAbsent = Absent(*field, Part);
    if (wasAbsent) SetField(*field, Part, value);
    if (controller == cc::Bank) SeFMPch(Part);
    return !wasAbsent;
  }
  return true;
}

bool Analisi_ProgramChange(int Part, std::uint8_t program) {
  const bool wasAbsent = Absent(Field::ProgCh, Part);
  if (wasAbsent) Parte[Part].ProgCh = program;
  SeFMPch(Part);
  return !wasAbsent;
}

void Setta_parametro_NRPN(int Part) {
  const TNRPN& latch = NRPNParte[Part];
  const auto target = FindNrpn(latch.NRPNH, latch.NRPNL);
  if (!target) return;
  const int index = TargetIndex(*target, Part);
  SetField(target->field, index, latch.DATA);
  // A drum note the song sets is an edited one: it goes into a saved song.
  if (ScopeOf(target->field) == FieldScope::DrumNote) DrumNotePar[index].Modificata = true;
}

void SeFMPch(int Part) {
  TParte& p = Parte[Part];
  const Byte bank = p.Bank;
  const Byte program = p.ProgCh;
  if (bank == 4) {
    p.DrumPart = true;
    p.LiveDrum = true;
    p.VocalizerPart = false;
    p.Preset = false;
  }
  const bool fm = (bank == 0 && (program == 84 || program == 87)) ||
                  (bank == 1 && (program == 6 || program == 7 || program == 13 || program == 112));
  // A part that comes to an FM voice starts from the voice's own operator
  // amplitudes; one already on an FM voice keeps those it has (a song's later
  // program change must not undo the amplitudes its set-up block gave).
  if (fm && !p.FMSounds) {
    p.FMSounds = true;
    p.FMAmplitude1 = p.FMAmplitude2 = p.FMAmplitude3 = p.FMAmplitude4 = 64;
  }
}

void Controllo_Parametri_mancanti() {
  ForEachFieldValue([](Field f, int index) {
    if (Absent(f, index)) SetField(f, index, DefaultOf(f));
  });
}

void ClearNrpnLatch() {
  NRPNParte.fill(kNoNrpn);
}

void StartSongRead() {
  ClearNrpnLatch();
  readState.fill(PartReadState{});
}

}  // namespace engine
