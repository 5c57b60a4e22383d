#include "engine/Analyser.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/ParamMap.h"
#include "engine/SetupBlock.h"

namespace engine {

namespace {

// The latch of a channel with no NRPN selected: the null parameter 7F/7F,
// which selects no field of the model.
constexpr TNRPN kNoNrpn{0x7F, 0x7F, 0};

bool Absent(Field f, int index = 0) {
  return GetField(f, index) == kAbsent;
}

// What the reader has taken of a part's routing and part mode in the song
// being read: the first routing message queues the levels of the effects it
// routes, which the part's next chorus-send controllers carry; a part-mode
// message sets the part's mode for good, whatever bank the part is on.
struct PartReadState {
  bool routingSeen = false;
  bool partModeSet = false;
  std::array<Field, 3> levels{};  // routed levels still to come, in order
  std::size_t levelCount = 0;
  std::size_t nextLevel = 0;
};
OneBased<PartReadState, kParts> readState;

// A message of the song being read whose reading waits for its set-up
// region: a modulation, wah, portamento, mode or reset-all controller, or
// the data entry of a drum note (its field and note).
struct RegionRead {
  Tick tick;
  int part;
  Byte controller;
  Byte value;
  Field field = Field::None;
  int note = 0;
};
std::vector<RegionRead> regionReads;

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
      readState[m.part].partModeSet = true;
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

// SeFMPch as the reader runs it: the part mode a part-mode message gave the
// part stays as written, whatever bank the part is on.
void ReadVoiceFlags(int Part) {
  TParte& p = Parte[Part];
  if (!readState[Part].partModeSet) {
    SeFMPch(Part);
    return;
  }
  const TParte before = p;
  SeFMPch(Part);
  p.DrumPart = before.DrumPart;
  p.LiveDrum = before.LiveDrum;
  p.VocalizerPart = before.VocalizerPart;
  p.Preset = before.Preset;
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

bool Analisi_Controller(int Part, std::uint8_t controller, std::uint8_t value, Tick tick) {
  TNRPN& latch = NRPNParte[Part];
  // Opening a song, what waits for its set-up region is noted; cutting, the
  // working copy holds no set-up: these are all the song's own.
  const auto waitForRegion = [&](Field field = Field::None, int note = 0) {
    if (!CutEventOn) regionReads.push_back({tick, Part, controller, value, field, note});
  };
  switch (controller) {
    case cc::DataEntry: {
      latch.DATA = value;
      const auto target = FindNrpn(latch.NRPNH, latch.NRPNL);
      // A data entry the model does not store (an RPN, an unknown NRPN) stays
      // in the song.
      if (!target) return true;
      if (ScopeOf(target->field) == FieldScope::DrumNote) {
        waitForRegion(target->field, target->index);
        return true;
      }
      const bool wasAbsent = Absent(target->field, TargetIndex(*target, Part));
      Setta_parametro_NRPN(Part);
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
    case cc::Modulation:
    case cc::Portamento:
    case cc::Wah:
    case cc::Mono:
    case cc::Poly:
      waitForRegion();
      return true;
    case cc::ResetAll:
      if (value == 0) waitForRegion();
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
    default:
      break;
  }
  if (const auto field = FirstControllerField(controller)) {
    const bool wasAbsent = Absent(*field, Part);
    if (wasAbsent) SetField(*field, Part, value);
    if (controller == cc::Bank) ReadVoiceFlags(Part);
    return !wasAbsent;
  }
  return true;
}

bool Analisi_ProgramChange(int Part, std::uint8_t program) {
  const bool wasAbsent = Absent(Field::ProgCh, Part);
  if (wasAbsent) Parte[Part].ProgCh = program;
  ReadVoiceFlags(Part);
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
  regionReads.clear();
}

namespace {

// The ticks of the block the edited set-up gives, for the parameters it writes.
SetupTicks BlockTicks() {
  const int counter = STEP_COUNTER;
  TSetupBlock block;
  BuildSetupBlock(block);
  STEP_COUNTER = counter;
  return LayoutOf(block).written;
}

// The tick of the block's message for a controller of a part, or nothing.
std::optional<Tick> ControllerTick(const SetupTicks& ticks, int part, Byte controller) {
  const auto it =
      ticks.find(SetupKey{SetupKey::Kind::Controller, static_cast<std::uint8_t>(part - 1), controller, 0});
  if (it == ticks.end()) return std::nullopt;
  return it->second;
}

// What a part's messages in a region leave it with: the last value of
// `controller` up to `limit` (for modulation and portamento, a reset-all of
// value 0 counts as value 0), or nothing when none stands there.
std::optional<Byte> LastInRegion(int part, Byte controller, std::optional<Tick> limit) {
  if (!limit) return std::nullopt;
  std::optional<Byte> value;
  for (const RegionRead& r : regionReads) {
    if (r.part != part || r.tick > *limit) continue;
    if (r.controller == controller)
      value = r.value;
    else if (r.controller == cc::ResetAll && (controller == cc::Modulation || controller == cc::Portamento))
      value = Byte{0};
  }
  return value;
}

// What the set-up region reads into the model.
struct RegionValues {
  struct Part {
    std::optional<Byte> modulation, wah, portamento;
    bool mono = false, legato = false;
  };
  OneBased<Part, kParts> parts{};
  std::set<int> notes;  // the drum notes read as edited
  struct NoteValue {
    Field field;
    int note;
    Byte value;
  };
  std::vector<NoteValue> noteValues;  // in song order
};

// The mode of each present part from its mode and portamento switches up to
// the tick of its block's mono pair, which stands where it stands whatever the
// mode (the block's basic messages and routing come first).
void ReadModes(RegionValues& values) {
  for (int part = 1; part <= kParts; ++part) {
    Parte[part].Mono = Present_Channel[part] != 0;
    Parte[part].Legato = false;
  }
  const SetupTicks ticks = BlockTicks();
  for (int part = 1; part <= kParts; ++part) {
    RegionValues::Part& v = values.parts[part];
    bool mono = false;
    if (const auto pair = ControllerTick(ticks, part, cc::Mono)) {
      for (const RegionRead& r : regionReads) {
        if (r.part != part || r.tick > *pair) continue;
        if (r.controller == cc::Mono && r.value == 0) mono = true;
        if (r.controller == cc::Poly) mono = false;
      }
      if (mono) v.legato = SwitchOn(LastInRegion(part, cc::Portamento, pair).value_or(0));
    }
    v.mono = mono && !v.legato;
    Parte[part].Mono = v.mono;
    Parte[part].Legato = v.legato;
  }
}

// The drum notes whose data entries stand in their set-up region on a drum
// part's channel, and their values. A note's messages go in the block one
// after the other, the notes in order, so a note's region depends on the
// notes below it read as edited: starting from every note the song sets, a
// note whose messages all stand past its region is left out until none is.
void ReadDrumNotes(RegionValues& values) {
  std::set<int> notes;
  for (const RegionRead& r : regionReads)
    if (r.field != Field::None && Present_Channel[r.part] != 0 && Parte[r.part].DrumPart)
      notes.insert(r.note);
  const auto inRegion = [](const SetupTicks& ticks, const RegionRead& r) {
    const auto number = NrpnOf(r.field, r.note);
    if (!number) return false;
    const auto it = ticks.find(
        SetupKey{SetupKey::Kind::Nrpn, static_cast<std::uint8_t>(r.part - 1), number->msb, number->lsb});
    return it != ticks.end() && r.tick <= it->second;
  };
  SetupTicks ticks;
  for (;;) {
    for (int note = 1; note <= kDrumNotes; ++note) DrumNotePar[note].Modificata = notes.contains(note);
    ticks = BlockTicks();
    std::set<int> kept;
    for (const RegionRead& r : regionReads)
      if (r.field != Field::None && notes.contains(r.note) && inRegion(ticks, r)) kept.insert(r.note);
    if (kept == notes) break;
    notes = std::move(kept);
  }
  values.notes = notes;
  for (const RegionRead& r : regionReads)
    if (r.field != Field::None && notes.contains(r.note) && inRegion(ticks, r))
      values.noteValues.push_back({r.field, r.note, r.value});
}

}  // namespace

void TakeSetUpRegionReads() {
  if (regionReads.empty()) return;
  // The regions are those of the block the set-up read so far gives, every
  // value still absent at its default.
  const TGlobalVar read = GV;
  Controllo_Parametri_mancanti();
  RegionValues values;
  ReadModes(values);
  {
    const SetupTicks ticks = BlockTicks();
    for (int part = 1; part <= kParts; ++part) {
      RegionValues::Part& v = values.parts[part];
      v.modulation = LastInRegion(part, cc::Modulation, ControllerTick(ticks, part, cc::Modulation));
      v.wah = LastInRegion(part, cc::Wah, ControllerTick(ticks, part, cc::Wah));
      // A mono or legato part's portamento is its mode's.
      if (!v.mono && !v.legato)
        v.portamento = LastInRegion(part, cc::Portamento, ControllerTick(ticks, part, cc::Portamento));
    }
  }
  ReadDrumNotes(values);
  GV = read;

  for (int part = 1; part <= kParts; ++part) {
    const RegionValues::Part& v = values.parts[part];
    TParte& p = Parte[part];
    if (v.modulation) p.Modulation = *v.modulation;
    if (v.wah) p.WhaBtn_status = SwitchOn(*v.wah);
    if (v.portamento) p.PortOnoff = SwitchOn(*v.portamento);
    p.Mono = v.mono;
    p.Legato = v.legato;
  }
  for (const int note : values.notes) DrumNotePar[note].Modificata = true;
  for (const auto& [field, note, value] : values.noteValues) SetField(field, note, value);
}

}  // namespace engine
