#include "engine/Remaster.h"

#include <algorithm>
#include <span>
#include <utility>

#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "engine/Velocity.h"

namespace engine {

// ---- TSetupBlock ------------------------------------------------------------

void TSetupBlock::Insert(std::unique_ptr<TMIDI_Event> event) {
  const Tick t = event->get_time();
  const auto at = std::lower_bound(events_.begin(), events_.end(), t,
                                   [](const auto& e, Tick time) { return e->get_time() < time; });
  last_index_ = static_cast<std::size_t>(at - events_.begin());
  events_.insert(at, std::move(event));
}

void TSetupBlock::Append(std::unique_ptr<TMIDI_Event> event) {
  const Tick t = event->get_time();
  std::size_t at;
  if (last_index_ < events_.size() && events_[last_index_]->get_time() == t) {
    at = last_index_ + 1;  // right after the message placed last
  } else {
    at = static_cast<std::size_t>(
        std::upper_bound(events_.begin(), events_.end(), t,
                         [](Tick time, const auto& e) { return time < e->get_time(); }) -
        events_.begin());
  }
  last_index_ = at;
  events_.insert(events_.begin() + static_cast<std::ptrdiff_t>(at), std::move(event));
}

void TSetupBlock::MoveInto(TMIDI_Container& container) {
  for (auto& event : events_) container.append_event(std::move(event));
  events_.clear();
  last_index_ = 0;
}

namespace {

// STEP_COUNTER moves on by this much after a parameter message, and by 1 after
// a controller or an NRPN.
constexpr int kParamStep = 8;

std::unique_ptr<TMIDI_Event> ChannelEvent(Tick time, const ChannelMessage& m) {
  return MakeEvent(SmfEvent{
      .tick = time, .track = 0, .status = m.status, .data1 = m.data1, .data2 = m.data2, .bytes = {}});
}

// A parameter message at STEP_COUNTER (the counter is moved by the caller).
void PlaceParam(TSetupBlock& block, const SysExMessage& m) {
  if (m.Empty()) return;
  block.Insert(std::make_unique<TSys_Event>(STEP_COUNTER, m.ContainerText()));
}

void WriteParam(TSetupBlock& block, const SysExMessage& m) {
  PlaceParam(block, m);
  STEP_COUNTER += kParamStep;
}

// An NRPN at STEP_COUNTER: inserted CC6, CC98, CC99, so that the song holds
// them as CC99, CC98, CC6.
void PlaceNrpn(TSetupBlock& block, const NrpnTriple& nrpn) {
  for (auto it = nrpn.rbegin(); it != nrpn.rend(); ++it) block.Insert(ChannelEvent(STEP_COUNTER, *it));
}

void WriteController(TSetupBlock& block, int channel, Byte controller, Byte value) {
  block.Insert(ChannelEvent(STEP_COUNTER, BuildCC(channel, controller, value)));
  ++STEP_COUNTER;
}

// The entries of a block whose writing condition holds, in order. NRPNs go on
// `channel`; an entry paired with the next shares its tick.
void WriteEntries(TSetupBlock& block, std::span<const BlockEntry> entries, int channel, int index) {
  bool pairPending = false;
  for (const BlockEntry& e : entries) {
    const auto message = DueEntryMessage(e, BlockUser::Writer, channel, index);
    const bool holds = message.has_value();
    if (holds) {
      if (message->kind == EntryKind::Param)
        PlaceParam(block, message->param);
      else
        PlaceNrpn(block, message->nrpn);
    }
    if (e.pairedWithNext) {
      pairPending = pairPending || holds;
      continue;
    }
    if (holds || pairPending) STEP_COUNTER += e.kind == EntryKind::Param ? kParamStep : 1;
    pairPending = false;
  }
}

// The drum remix: the chosen style with the variation, then the drum mutes,
// all on one tick and in that order.
void WriteRemix(TSetupBlock& block) {
  Byte variation = 0;  // the last arranger variation set, A..D = 0..3
  for (int i = 1; i <= 4; ++i)
    if (Arranger[i]) variation = static_cast<Byte>(i - 1);
  bool first = true;
  const auto place = [&](const SysExMessage& m) {
    if (m.Empty()) return;
    auto event = std::make_unique<TSys_Event>(STEP_COUNTER, m.ContainerText());
    if (first)
      block.Insert(std::move(event));
    else
      block.Append(std::move(event));  // right after the message before it
    first = false;
  };
  // No style is written while none of the family is chosen.
  if (StyleIndex >= 0 && static_cast<std::size_t>(StyleIndex) < Style_nella_Famiglia.size()) {
    const TStyle& style = Style_nella_Famiglia[static_cast<std::size_t>(StyleIndex)];
    place(BuildRemixStyle(style.Bank, style.PC, variation));
  }
  for (int i = 1; i <= 3; ++i)
    if (MuteDrum[i]) place(BuildRemixMute(i));
  STEP_COUNTER += kParamStep;
}

// The scale tuning, in the configurations that have it, when a note is tuned
// and the scale part has a byte (the "none" entry has none).
void WriteScale(TSetupBlock& block) {
  if (const auto message = ScaleTuningMessage()) WriteParam(block, *message);
}

// Events of the working copy, placed after the set-up at their tick.
void CopyNote(const SmfEvent& e, TMIDI_Container& container) {
  const int part = (e.status & 0x0F) + 1;
  const auto shifted = ShiftKey(e.data1, Parte[part].KeyShift_value);
  if (!shifted) return;  // moved off the keyboard: the note and its note-off are dropped
  const bool noteOn = (e.status & 0xF0) == 0x90 && e.data2 > 0;
  const std::uint8_t velocity = noteOn ? ComprimiNota(e.data2, e.status) : 0;
  container.append_event(
      std::make_unique<TNote_On>(e.tick, static_cast<TMIDI_Range>(part), 0x90, *shifted, velocity));
}

}  // namespace

// ---- the blocks -------------------------------------------------------------

void SalvaParametriGlobali(TSetupBlock& block) {
  WriteParam(block, BuildInit(kInitInSong));
  if (RemixActive) WriteRemix(block);
  WriteScale(block);
  WriteEntries(block, EffectBlock(), 0, 0);
  if (const auto harmonizerPart = HarmonizerPart()) {
    WriteParam(block, BuildHarmonizerPart(*harmonizerPart));
    WriteEntries(block, HarmonizerBlock(), *harmonizerPart - 1, 0);
  }
}

void Salva_parametri_comuni(TSetupBlock& block, int Part) {
  const TParte& p = Parte[Part];
  const int channel = Part - 1;
  const ChannelMessage basics[] = {
      BuildCC(channel, cc::Bank, p.Bank),
      BuildProgram(channel, p.ProgCh),
      BuildCC(channel, cc::Volume, p.Volume),
      BuildCC(channel, cc::Pan, p.Pan),
      BuildCC(channel, cc::Reverb, p.Reverb),
      BuildCC(channel, cc::Chorus, p.Chorus),
      BuildCC(channel, cc::Expression, p.Expression),
      BuildCC(channel, cc::Modulation, p.Modulation),
  };
  for (const ChannelMessage& m : basics) {
    ++STEP_COUNTER;
    block.Insert(ChannelEvent(STEP_COUNTER, m));
  }

  const Byte routing = RoutingValue(p.RotorBtn_status, p.DistorsorBtn_status, p.DelayBtn_status);
  if (routing != 0) {
    const SysExMessage m = BuildRouting(Part, routing);
    block.Append(std::make_unique<TSys_Event>(STEP_COUNTER, m.ContainerText()));
    STEP_COUNTER += kParamStep;
  }
  // The levels of the routed effects, each on the chorus send.
  if (p.RotorBtn_status) WriteController(block, channel, cc::Chorus, p.Rotor);
  if (p.DistorsorBtn_status) WriteController(block, channel, cc::Chorus, p.Distorsor);
  if (p.DelayBtn_status) WriteController(block, channel, cc::Chorus, p.Delay);

  // Mono: CC65 0 then CC126 0. Legato is mono with portamento on: CC126 0
  // then CC65 127, in that order, or the instrument (and the reader) takes
  // the part as plain mono.
  if (p.Legato) {
    block.Insert(ChannelEvent(STEP_COUNTER, BuildCC(channel, cc::Portamento, 127)));
    block.Insert(ChannelEvent(STEP_COUNTER, BuildCC(channel, cc::Mono, 0)));
    ++STEP_COUNTER;
  } else if (p.Mono) {
    block.Insert(ChannelEvent(STEP_COUNTER, BuildCC(channel, cc::Mono, 0)));
    block.Insert(ChannelEvent(STEP_COUNTER, BuildCC(channel, cc::Portamento, 0)));
    ++STEP_COUNTER;
  }
}

void Salva_parametri_voce(TSetupBlock& block, int Part) {
  const TParte& p = Parte[Part];
  const int channel = Part - 1;
  Salva_parametri_comuni(block, Part);
  WriteEntries(block, VoiceNrpns(), channel, Part);
  WriteController(block, channel, cc::Wah, p.WhaBtn_status ? 127 : 0);
  if (!p.Legato) WriteController(block, channel, cc::Portamento, p.PortOnoff ? 127 : 0);
  if (p.FMSounds) WriteEntries(block, FmNrpns(), channel, Part);
  WriteEntries(block, VelocityParams(), channel, Part);
}

void Salva_parametri_DrumSet(TSetupBlock& block, int Part) {
  const int channel = Part - 1;
  Salva_parametri_comuni(block, Part);
  for (int group = 1; group <= kDrumGroups1; ++group) WriteEntries(block, DrumGroupNrpns(), channel, group);
  if (PROGRAM_CONFIG == 2) {
    for (int group = kDrumGroups1 + 1; group <= kDrumGroups1 + kDrumGroups2; ++group)
      WriteEntries(block, DrumGroupNrpns(), channel, group);
  }
  for (int note = 1; note <= kDrumNotes; ++note)
    if (DrumNotePar[note].Modificata) WriteEntries(block, DrumNoteNrpns(), channel, note);
}

// ---- the song's events --------------------------------------------------------

void Save_midi_data(const SmfEvent& e, TMIDI_Container& container) {
  switch (e.status) {
    case 0xF0:
      container.append_event(MakeEvent(e));
      return;
    case 0xFF:
      // The tempo goes to the tempo track, the time signature is written there
      // too; other meta events stay in channel 1's track.
      if (TakeTempo(e, container) || TakeTimeSignature(e, container)) return;
      container.append_event(MakeEvent(e, 1));
      return;
    default:
      break;
  }
  const std::uint8_t kind = e.status & 0xF0;
  if (kind == 0x80 || kind == 0x90)
    CopyNote(e, container);
  else
    container.append_event(MakeEvent(e));
}

void save_midifile_con_header_statico() {
  Carica_header();
  Master_track.clear();
  fmidi_tempo_inserito = false;
  fmidi_signature_inserito = false;
  TMIDI_Container& container = MIDI_Container ? *MIDI_Container : NewMidiContainer();

  TSetupBlock block;
  STEP_COUNTER = 0;
  SalvaParametriGlobali(block);
  const int start = STEP_COUNTER;  // every part's block starts here
  for (int part = 1; part <= kParts; ++part) {
    if (Present_Channel[part] == 0) continue;
    STEP_COUNTER = start;
    if (Parte[part].DrumPart)
      Salva_parametri_DrumSet(block, part);
    else if (Parte[part].VocalizerPart)
      Salva_parametri_comuni(block, part);
    else
      Salva_parametri_voce(block, part);
  }
  block.MoveInto(container);

  ForEachMidiEvent([&container](const SmfEvent& e) { Save_midi_data(e, container); });
}

}  // namespace engine
