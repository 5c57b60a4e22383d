#include "engine/Analyser.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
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

// What the reader has taken of a part in the song being read: a part-mode
// message sets the part's mode for good, whatever bank the part is on; a
// bank select waits for the next program change, which latches it.
struct PartReadState {
  bool partModeSet = false;
  int routedLevels = 0;                    // chorus sends still to come that carry routed levels
  std::optional<Byte> pendingBank;         // the song's last bank select so far
  bool programSeen = false;                // the song's first program change was read
  std::optional<Byte> bankAtFirstProgram;  // the bank that program change latched
};
OneBased<PartReadState, kParts> readState;

// A drum note's data entry in the song being read: its reading waits for
// its set-up region.
struct DrumNoteRead {
  Tick tick;
  int part;
  Field field;
  int note;
  Byte value;
};
std::vector<DrumNoteRead> drumNoteReads;

// The first message of each NRPN and parameter the block writes, wherever it
// stands: the model takes it when the key's set-up region holds none.
struct FirstParam {
  SetupKey key;
  std::string bytes;  // a parameter message: the bytes after F0
  Byte value = 0;     // an NRPN: the data entry
};
std::vector<FirstParam> firstParams;
std::vector<std::uint32_t> firstParamKeys;  // their packed keys, sorted

void NoteFirst(const SetupKey& key, std::string_view bytes, Byte value) {
  const auto it = std::lower_bound(firstParamKeys.begin(), firstParamKeys.end(), key.Packed());
  if (it != firstParamKeys.end() && *it == key.Packed()) return;
  firstParamKeys.insert(it, key.Packed());
  firstParams.push_back({key, std::string(bytes), value});
}

// Whether a parameter message's row reads by the set-up region: every row
// with one value a part or the song keeps, but for routing.
bool RegionRow(const ParamRow& row) {
  return row.form != Form::Routing && (row.read == ReadRule::First || row.read == ReadRule::StaysStores);
}

// A switch controller is on from 64 up.
bool SwitchOn(std::uint8_t value) {
  return value >= 64;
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
  // A routing message stays where it stands, and the part's routing
  // switches are not taken from the song; the part's next chorus sends carry
  // the levels of the effects it routes, one each, and stay with it.
  if (m.row->form == Form::Routing) {
    readState[m.part].routedLevels = RoutedLevels(m.d[1]);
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

// The flags of the voice `bank`/`program` (SeFMPch).
void VoiceFlags(int Part, Byte bank, Byte program) {
  TParte& p = Parte[Part];
  if (bank == kLiveDrumBank) {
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

// VoiceFlags as the reader runs it: the part mode a part-mode message gave
// the part stays as written, whatever bank the part is on.
void ReadVoiceFlags(int Part, Byte bank, Byte program) {
  TParte& p = Parte[Part];
  if (!readState[Part].partModeSet) {
    VoiceFlags(Part, bank, program);
    return;
  }
  const TParte before = p;
  VoiceFlags(Part, bank, program);
  p.DrumPart = before.DrumPart;
  p.LiveDrum = before.LiveDrum;
  p.VocalizerPart = before.VocalizerPart;
  p.Preset = before.Preset;
}
void ReadVoiceFlags(int Part) {
  ReadVoiceFlags(Part, Parte[Part].Bank, Parte[Part].ProgCh);
}

}  // namespace

int RoutedPart(std::string_view sMIDI) {
  if (sMIDI.size() < 3 || static_cast<Byte>(sMIDI[2]) != param::EffectRouting) return 0;
  const ParsedSysEx m = ParseSysEx(sMIDI);
  return m.kind == SysExKind::Param && m.row->form == Form::Routing ? m.part : 0;
}

bool Analisi_SysEx(std::string_view sMIDI, int Track) {
  const ParsedSysEx m = ParseSysEx(sMIDI);
  bool absorbed = false;
  switch (m.kind) {
    case SysExKind::GmSystemOn:
    case SysExKind::GsReset:
      absorbed = true;
      break;
    case SysExKind::Param:
      if (!CutEventOn && RegionRow(*m.row))
        if (const auto key = ParamKeyOf(sMIDI)) NoteFirst(*key, sMIDI, 0);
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
  switch (controller) {
    case cc::DataEntry: {
      latch.DATA = value;
      const auto target = FindNrpn(latch.NRPNH, latch.NRPNL);
      // A data entry the model does not store (an RPN, an unknown NRPN) stays
      // in the song.
      if (!target) return true;
      // Opening a song, a drum note waits for its set-up region; cutting,
      // the working copy holds no set-up: they are all the song's own.
      if (ScopeOf(target->field) == FieldScope::DrumNote) {
        if (!CutEventOn) drumNoteReads.push_back({tick, Part, target->field, target->index, value});
        return true;
      }
      if (!CutEventOn)
        NoteFirst(
            SetupKey{SetupKey::Kind::Nrpn, static_cast<std::uint8_t>(Part - 1), latch.NRPNH, latch.NRPNL}, {},
            value);
      const bool wasAbsent = Absent(target->field, TargetIndex(*target, Part));
      Setta_parametro_NRPN(Part);
      // Cutting, the working copy holds only the song's own data entries of
      // these: the set-up region took the others.
      if (target->read == ReadRule::StoresNeverStays) return CutEventOn;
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
    case cc::ResetAll:
      // A reset-all drops the parameter selection: a data entry after it
      // reaches nothing until the song selects again.
      if (value == 0) {
        latch.NRPNH = kNoNrpn.NRPNH;
        latch.NRPNL = kNoNrpn.NRPNL;
      }
      return true;
    case cc::Modulation:
    case cc::Portamento:
    case cc::Wah:
    case cc::Mono:
    case cc::Poly:
      // Read from the set-up region once the whole song is read.
      return true;
    case cc::Chorus:
      // The level of an effect a routing message routed: the song's own.
      if (int& levels = readState[Part].routedLevels; levels > 0) {
        --levels;
        return true;
      }
      break;
    default:
      break;
  }
  if (const auto field = FirstControllerField(controller)) {
    const bool wasAbsent = Absent(*field, Part);
    if (wasAbsent) SetField(*field, Part, value);
    if (controller == cc::Bank) {
      // Opening a song, the voice and its flags are read once the whole
      // song is (TakeSetUpRegionReads); cutting, they follow every message.
      if (CutEventOn)
        ReadVoiceFlags(Part);
      else
        readState[Part].pendingBank = value;
    }
    return !wasAbsent;
  }
  return true;
}

bool Analisi_ProgramChange(int Part, std::uint8_t program) {
  const bool wasAbsent = Absent(Field::ProgCh, Part);
  if (wasAbsent) Parte[Part].ProgCh = program;
  if (CutEventOn) {
    ReadVoiceFlags(Part);
  } else if (PartReadState& state = readState[Part]; !state.programSeen) {
    state.programSeen = true;
    state.bankAtFirstProgram = state.pendingBank;
  }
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
  VoiceFlags(Part, Parte[Part].Bank, Parte[Part].ProgCh);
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
  drumNoteReads.clear();
  firstParams.clear();
  firstParamKeys.clear();
}

namespace {

// The layout of the block the edited set-up gives, every value still absent
// at its default; the model is left as it was.
SetupLayout LayoutWithDefaults() {
  const TGlobalVar read = GV;
  Controllo_Parametri_mancanti();
  SetupLayout layout = CurrentSetupLayout();
  GV = read;
  return layout;
}

// The ticks of the block the edited set-up gives, for the parameters it writes.
SetupTicks BlockTicks() {
  const int counter = STEP_COUNTER;
  TSetupBlock block;
  BuildSetupBlock(block);
  STEP_COUNTER = counter;
  return LayoutOf(block).written;
}

SetupKey ControllerKey(int part, Byte controller) {
  return SetupKey{SetupKey::Kind::Controller, static_cast<std::uint8_t>(part - 1), controller, 0};
}

// The tick of the block's message for a controller of a part, or nothing.
std::optional<Tick> ControllerTick(const SetupTicks& ticks, int part, Byte controller) {
  const auto it = ticks.find(ControllerKey(part, controller));
  if (it == ticks.end()) return std::nullopt;
  return it->second;
}

// The tick of each present part's mono pair, were the part mono: the pair
// stands where it stands whatever the mode (the block's basic messages and
// routing come first).
OneBased<std::optional<Tick>, kParts> MonoPairTicks() {
  const TGlobalVar read = GV;
  Controllo_Parametri_mancanti();
  for (int part = 1; part <= kParts; ++part) {
    Parte[part].Mono = Present_Channel[part] != 0;
    Parte[part].Legato = false;
  }
  const SetupTicks ticks = BlockTicks();
  GV = read;
  OneBased<std::optional<Tick>, kParts> out{};
  for (int part = 1; part <= kParts; ++part) out[part] = ControllerTick(ticks, part, cc::Mono);
  return out;
}

// The drum notes whose data entries stand in their set-up region on a drum
// part's channel, and their values. A note's messages go in the block one
// after the other, the notes in order, so a note's region depends on the
// notes below it read as edited: starting from every note the song sets, a
// note whose messages all stand past its region is left out until none is.
void ReadDrumNotes() {
  std::set<int> notes;
  for (const DrumNoteRead& r : drumNoteReads)
    if (Present_Channel[r.part] != 0 && Parte[r.part].DrumPart) notes.insert(r.note);
  if (notes.empty()) return;
  const auto inRegion = [](const SetupTicks& ticks, const DrumNoteRead& r) {
    const auto number = NrpnOf(r.field, r.note);
    if (!number) return false;
    const auto it = ticks.find(
        SetupKey{SetupKey::Kind::Nrpn, static_cast<std::uint8_t>(r.part - 1), number->msb, number->lsb});
    return it != ticks.end() && r.tick <= it->second;
  };
  const TGlobalVar read = GV;
  Controllo_Parametri_mancanti();
  SetupTicks ticks;
  for (;;) {
    for (int note = 1; note <= kDrumNotes; ++note) DrumNotePar[note].Modificata = notes.contains(note);
    ticks = BlockTicks();
    std::set<int> kept;
    for (const DrumNoteRead& r : drumNoteReads)
      if (notes.contains(r.note) && inRegion(ticks, r)) kept.insert(r.note);
    if (kept == notes) break;
    notes = std::move(kept);
  }
  GV = read;
  for (const int note : notes) DrumNotePar[note].Modificata = true;
  for (const DrumNoteRead& r : drumNoteReads)
    if (notes.contains(r.note) && inRegion(ticks, r)) SetField(r.field, r.note, r.value);
}

// Stores a parameter message's values as the reader reads it.
void StoreParamValues(std::string_view afterF0) {
  const ParsedSysEx m = ParseSysEx(afterF0);
  if (m.kind != SysExKind::Param || !RegionRow(*m.row)) return;
  if (m.row->read == ReadRule::First)
    StoreFirst(m);
  else
    SetField(m.row->fields[0], m.part, m.row->form == Form::Velocity ? m.d[1] : m.d[0]);
}

// Stores an NRPN's value into the field it selects on part `part`.
void StoreNrpnValue(int part, Byte msb, Byte lsb, Byte value) {
  const auto target = FindNrpn(msb, lsb);
  if (!target || ScopeOf(target->field) == FieldScope::DrumNote) return;
  SetField(target->field, TargetIndex(*target, part), value);
}

// What stands for a key at its region's end: a message, or a reset-all.
struct InEffect {
  SetupKey key;
  bool reset = false;
  Byte value = 0;          // a controller, program or NRPN
  std::string_view bytes;  // a parameter message
};

// A part's mode and portamento moves on the first ticks, with a reset-all
// as portamento off.
struct ModeMove {
  Tick tick;
  Byte controller;
  Byte value;
};

// What a reading needs the block to write (parameter messages' and NRPNs'
// keys, packed, sorted, each as often as needed): as often as the song holds
// it on the block's ticks; and, while some of those stand past its region,
// once more for each than the block writes it, so that the region reaches
// them.
struct Needs {
  std::vector<std::uint32_t> onTicks, reach;
};

// Reads what the set-up regions of `layout` leave in effect into the model
// (the model as the merge read it); returns what the reading needs written.
Needs ReadRegions(const TMIDI_Container& song, const SetupLayout& layout) {
  const auto pairs = MonoPairTicks();
  // The block's ticks, and one parameter message's step past them: the
  // farthest the block's next message would stand.
  const Tick horizon = layout.end + 8;
  Tick last = horizon;
  for (int part = 1; part <= kParts; ++part)
    if (pairs[part]) last = std::max(last, *pairs[part]);

  RegionFollower follower(layout);
  std::map<std::uint32_t, InEffect> inEffect;
  // The parameter messages' and NRPNs' keys: once for each message of theirs
  // the regions hold, and once for each past them up to the horizon.
  std::vector<std::uint32_t> held, past;
  OneBased<std::vector<ModeMove>, kParts> modeMoves{};
  const std::span<const EventRecord> records = song.records();
  // The voice is the bank latched at the region's last program change.
  const std::array<std::ptrdiff_t, 16> latch = LatchingPrograms(records, layout);
  std::array<std::optional<Byte>, 16> pendingBank{}, latchedBank{};
  for (std::size_t i = 0; i < records.size() && records[i].time <= last; ++i) {
    const EventRecord& r = records[i];
    if (r.kind() == EventKind::Note_On && r.type == 0x90) continue;
    if (r.kind() == EventKind::Note_On && r.type == 0xB0 && r.value == cc::Bank)
      pendingBank[r.channel() - 1U] = r.speed;
    if (r.kind() == EventKind::Patch && r.type == 0xC0 &&
        latch[r.channel() - 1U] == static_cast<std::ptrdiff_t>(i))
      latchedBank[r.channel() - 1U] = pendingBank[r.channel() - 1U];
    const std::string_view bytes = song.text_of(r);
    const RegionVerdict v = follower.Next(r, bytes);
    if (!v.key) continue;
    const SetupKey& key = *v.key;
    const int part = key.channel + 1;
    if (v.reset) {
      modeMoves[part].push_back({r.time, cc::Portamento, 0});
      for (std::size_t k = 0; k < kResetKeys.size(); ++k)
        if (v.resetIn & (1U << k)) {
          const SetupKey target = ControllerKey(part, kResetKeys[k]);
          inEffect[target.Packed()] = {target, true, 0, {}};
        }
      continue;
    }
    switch (key.kind) {
      case SetupKey::Kind::Controller:
        if (key.number == cc::Mono || key.number == cc::Poly || key.number == cc::Portamento)
          modeMoves[part].push_back({r.time, key.number, r.speed});
        if (v.leaves) inEffect[key.Packed()] = {key, false, r.speed, {}};
        break;
      case SetupKey::Kind::Program:
        if (v.leaves) inEffect[key.Packed()] = {key, false, r.value, {}};
        break;
      case SetupKey::Kind::Nrpn:
        if (v.leaves) inEffect[key.Packed()] = {key, false, r.speed, {}};
        if (v.leaves)
          held.push_back(key.Packed());
        else if (r.time <= horizon)
          past.push_back(key.Packed());
        break;
      case SetupKey::Kind::Param: {
        const ParsedSysEx m = ParseSysEx(bytes);
        if (v.leaves && m.kind == SysExKind::Param && RegionRow(*m.row))
          inEffect[key.Packed()] = {key, false, 0, bytes};
        if (v.leaves)
          held.push_back(key.Packed());
        else if (r.time <= horizon)
          past.push_back(key.Packed());
        break;
      }
    }
  }

  // Controllers and programs first (the part's kind follows its bank and
  // program), then the NRPNs and parameter messages.
  OneBased<std::optional<bool>, kParts> portamento{};
  for (const auto& [packed, e] : inEffect) {
    const int part = e.key.channel + 1;
    TParte& p = Parte[part];
    if (e.key.kind == SetupKey::Kind::Program) {
      p.ProgCh = e.value;
    } else if (e.key.kind == SetupKey::Kind::Controller) {
      const Byte value = e.reset ? (e.key.number == cc::Expression ? 127 : 0) : e.value;
      switch (e.key.number) {
        case cc::Modulation:
          p.Modulation = value;
          break;
        case cc::Wah:
          p.WhaBtn_status = SwitchOn(value);
          break;
        case cc::Portamento:
          portamento[part] = SwitchOn(value);
          break;
        case cc::Bank:
          break;  // the bank latched, below
        default:
          if (const auto field = FirstControllerField(e.key.number)) SetField(*field, part, value);
          break;
      }
    }
  }
  // The bank is the one the program change the model takes latched: the
  // region's last, or else the song's first; a song without a program
  // change latches none. The part's flags are those of that voice.
  for (int part = 1; part <= kParts; ++part) {
    TParte& p = Parte[part];
    const std::size_t channel = static_cast<std::size_t>(part - 1);
    const PartReadState& state = readState[part];
    if (latch[channel] >= 0)
      p.Bank = latchedBank[channel].value_or(kAbsent);
    else
      p.Bank = state.programSeen ? state.bankAtFirstProgram.value_or(kAbsent) : kAbsent;
    const auto effective = [](Byte v, Field f) { return v == kAbsent ? DefaultOf(f) : v; };
    ReadVoiceFlags(part, effective(p.Bank, Field::Bank), effective(p.ProgCh, Field::ProgCh));
  }
  // Where a key's region holds nothing, the first message of the song for
  // it is read (the merge read it for the controllers and programs).
  for (const FirstParam& f : firstParams) {
    if (f.key.kind == SetupKey::Kind::Nrpn)
      StoreNrpnValue(f.key.channel + 1, f.key.number, f.key.sub, f.value);
    else
      StoreParamValues(f.bytes);
  }
  for (const auto& [packed, e] : inEffect) {
    if (e.key.kind == SetupKey::Kind::Nrpn)
      StoreNrpnValue(e.key.channel + 1, e.key.number, e.key.sub, e.value);
    else if (e.key.kind == SetupKey::Kind::Param)
      StoreParamValues(e.bytes);
  }

  // The mode of each present part from its mode and portamento switches up
  // to the tick of its mono pair: mono or legato only when they leave the
  // part so there. A mono or legato part's portamento is its mode's.
  for (int part = 1; part <= kParts; ++part) {
    TParte& p = Parte[part];
    bool mono = false, gliding = false;
    if (pairs[part]) {
      for (const ModeMove& m : modeMoves[part]) {
        if (m.tick > *pairs[part]) break;
        if (m.controller == cc::Mono && m.value == 0) mono = true;
        if (m.controller == cc::Poly) mono = false;
        if (m.controller == cc::Portamento) gliding = SwitchOn(m.value);
      }
    }
    p.Legato = mono && gliding;
    p.Mono = mono && !p.Legato;
    if (!p.Mono && !p.Legato && portamento[part]) p.PortOnoff = *portamento[part];
  }
  ReadDrumNotes();
  Needs needs;
  std::merge(held.begin(), held.end(), past.begin(), past.end(), std::back_inserter(needs.onTicks));
  std::sort(needs.onTicks.begin(), needs.onTicks.end());
  std::sort(past.begin(), past.end());
  for (auto it = past.begin(); it != past.end();) {
    const auto run = std::equal_range(it, past.end(), *it);
    const auto [first, last] = std::equal_range(layout.messages.begin(), layout.messages.end(), *it);
    needs.reach.insert(needs.reach.end(), static_cast<std::size_t>((run.second - run.first) + (last - first)),
                       *it);
    it = run.second;
  }
  return needs;
}

// Takes into the sorted multiset `keys` each key of `more` (sorted, with
// repeats) as often as the more of the two holds it; whether it grew.
bool Grow(std::vector<std::uint32_t>& keys, const std::vector<std::uint32_t>& more) {
  std::vector<std::uint32_t> merged;
  merged.reserve(keys.size() + more.size());
  std::set_union(keys.begin(), keys.end(), more.begin(), more.end(), std::back_inserter(merged));
  const bool grew = merged.size() != keys.size();
  keys = std::move(merged);
  return grew;
}

// The messages of the block that writes every parameter it may carry.
std::vector<std::uint32_t> EveryParameter() {
  const TGlobalVar read = GV;
  const int counter = STEP_COUNTER;
  Controllo_Parametri_mancanti();
  TSetupBlock every;
  BuildSetupBlock(every, true);
  std::vector<std::uint32_t> out = LayoutOf(every).messages;
  STEP_COUNTER = counter;
  GV = read;
  return out;
}

}  // namespace

SetupLayout TakeSetUpRegionReads(const TMIDI_Container& song) {
  // The regions are those of the block that the reading gives; the reading
  // is that of the regions. Starting from the merge's reading, the two are
  // taken in turn until they agree. A parameter is written from then on,
  // whatever its value (SongSetKeys), in as many messages as the song holds
  // for it on the block's ticks, and never in fewer than a block written on
  // the way wrote; once the two agree, one with messages on the block's ticks
  // past its region in more, until its region reaches them. Those only grow, so the block's ticks only move
  // on and the regions only grow, until they settle; and a saved song, read again, holds its block's messages
  // in their regions. Should a reading still come back to a layout it gave since they last grew, every
  // parameter the block carries is written.
  SongSetKeys.clear();  // nothing of the song read before
  const TGlobalVar merged = GV;
  std::vector<std::uint32_t> written;  // sorted; only grows
  std::vector<SetupLayout> seen;       // the layouts since `written` last grew
  SetupLayout layout = LayoutWithDefaults();
  for (;;) {
    GV = merged;
    SongSetKeys = written;
    const Needs needs = ReadRegions(song, layout);
    bool grew = Grow(written, needs.onTicks);
    grew = Grow(written, layout.messages) || grew;
    SongSetKeys = written;
    SetupLayout next = LayoutWithDefaults();
    if (SameRegions(next, layout)) {
      // Settled: the regions reach the song's messages on the block's
      // ticks, or the block writes those parameters more often.
      if (!Grow(written, needs.reach)) break;
      grew = true;
      SongSetKeys = written;
      next = LayoutWithDefaults();
      if (SameRegions(next, layout)) break;
    }
    if (grew) seen.clear();
    const bool again =
        std::any_of(seen.begin(), seen.end(), [&](const SetupLayout& l) { return SameRegions(l, next); });
    seen.push_back(layout);
    if (again) Grow(written, EveryParameter());
    layout = std::move(next);
  }
  return layout;
}

}  // namespace engine
