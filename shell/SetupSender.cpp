/*
 * Turns the song's state into live MIDI messages. SendSetUp drives the work: at the first bar an
 * initialisation, a pause, the song-wide block and one block per chosen part, then in either case
 * the part modes and basic set-ups. The part blocks read the held header, while song-wide values
 * and drum-note edits come from the edited model. SendShownSetUp takes the same path with the
 * edited records swapped into the held header during the call.
 */
#include "shell/SetupSender.h"

#include <chrono>
#include <span>
#include <thread>

#include "editors/WindowParts.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"

namespace shell {
namespace {

using editors::ValidPart;
using engine::Source;

// Controllers that the blocks send only away from their defaults.
void SendIfNotDefault(int part, engine::Byte controller, engine::Field field) {
  const engine::Byte value = engine::GetField(field, part, Source::Held);
  if (value != engine::DefaultOf(field)) editors::OUT_DATA_MIDI(part, controller, value);
}

void SendNrpn(int part, const engine::NrpnTriple& nrpn) {
  for (const engine::ChannelMessage& m : nrpn) editors::OUT_DATA_MIDI(part, m.data1, m.data2);
}

// The entries of a block whose sending condition holds, in order; NRPNs go on
// the channel of `part`.
void SendEntries(std::span<const engine::BlockEntry> entries, int part, int index, Source source) {
  for (const engine::BlockEntry& e : entries) {
    // The lookup gets a zero-based number, so part 1 goes in as 0, while the send calls below keep
    // the 1-based part. An empty result means the entry is not due, and nothing is sent for it.
    const auto message = engine::DueEntryMessage(e, engine::BlockUser::Sender, part - 1, index, source);
    if (!message) continue;
    if (message->kind == engine::EntryKind::Param)
      editors::OUT_DATA_MIDI_SYS(message->param);
    else
      SendNrpn(part, message->nrpn);
  }
}

}  // namespace

void InviaParametriGlobali() {
  // A scale part of "none" leaves out the scale message only: the effects and
  // the harmonizer still go out.
  if (const auto scale = engine::ScaleTuningMessage()) editors::OUT_DATA_MIDI_SYS(*scale);
  SendEntries(engine::EffectBlock(), 1, 0, Source::Edited);
  // Without a harmonizer part neither the assignment nor the block goes out; with one, the
  // assignment goes first and the block's NRPNs use that part's channel.
  if (const auto part = engine::HarmonizerPart()) {
    editors::OUT_DATA_MIDI_SYS(engine::BuildHarmonizerPart(*part));
    SendEntries(engine::HarmonizerBlock(), *part, 0, Source::Edited);
  }
}

void Invia_parametri_comuni(int part) {
  if (!ValidPart(part)) return;
  const engine::TParte& held = engine::Header_Parte[part];
  SendIfNotDefault(part, engine::cc::Expression, engine::Field::Expression);
  SendIfNotDefault(part, engine::cc::Modulation, engine::Field::Modulation);
  const engine::Byte routing =
      engine::RoutingValue(held.RotorBtn_status, held.DistorsorBtn_status, held.DelayBtn_status);
  if (routing != 0) editors::OUT_DATA_MIDI_SYS(engine::BuildRouting(part, routing));
  // The levels of the routed effects, each on the chorus send.
  if (held.RotorBtn_status) editors::OUT_DATA_MIDI(part, engine::cc::Chorus, held.Rotor);
  if (held.DistorsorBtn_status) editors::OUT_DATA_MIDI(part, engine::cc::Chorus, held.Distorsor);
  if (held.DelayBtn_status) editors::OUT_DATA_MIDI(part, engine::cc::Chorus, held.Delay);
}

void Invia_parametri_voce(int part) {
  if (!ValidPart(part)) return;
  const engine::TParte& held = engine::Header_Parte[part];
  Invia_parametri_comuni(part);
  // The part number serves twice here, as the channel and as the index of the record to read; the
  // drum blocks pass a group or note as the index instead.
  SendEntries(engine::VoiceNrpns(), part, part, Source::Held);
  if (held.WhaBtn_status) editors::OUT_DATA_MIDI(part, engine::cc::Wah, engine::cc::SwitchOn);
  if (held.PortOnoff) editors::OUT_DATA_MIDI(part, engine::cc::Portamento, engine::cc::SwitchOn);
  if (held.FMSounds) SendEntries(engine::FmNrpns(), part, part, Source::Held);
  SendEntries(engine::VelocityParams(), part, part, Source::Held);
}

void Invia_parametri_DrumSet(int part) {
  if (!ValidPart(part)) return;
  Invia_parametri_comuni(part);
  for (int group = 1; group <= engine::kDrumGroups1; ++group)
    SendEntries(engine::DrumGroupNrpns(), part, group, Source::Held);
  // Only configuration 2, the ORVA one, sends the second set of groups. Their indexes carry on
  // after the first set, hence the start at kDrumGroups1 + 1.
  if (engine::PROGRAM_CONFIG == 2) {
    for (int group = engine::kDrumGroups1 + 1; group <= engine::kDrumGroups1 + engine::kDrumGroups2; ++group)
      SendEntries(engine::DrumGroupNrpns(), part, group, Source::Held);
  }
  // Drum-note edits have no held copy.
  for (int note = 1; note <= engine::kDrumNotes; ++note)
    if (engine::DrumNotePar[note].Modificata)
      SendEntries(engine::DrumNoteNrpns(), part, note, Source::Edited);
}

namespace {

// The transport bar's set-up for the parts `sent` chooses.
template <class Parts>
void SendSetUp(bool firstBar, Parts sent) {
  using engine::Parte;
  if (firstBar) {
    // The blocks leave out values at their defaults, so this must come before them: on an
    // instrument still holding another value, an omitted default would not take effect.
    editors::OUT_DATA_MIDI_SYS(engine::BuildInit(engine::kInitLive));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    InviaParametriGlobali();
    for (int part = 1; part <= engine::kParts; ++part) {
      if (!sent(part)) continue;
      if (Parte[part].DrumPart)
        Invia_parametri_DrumSet(part);
      else if (Parte[part].VocalizerPart)
        Invia_parametri_comuni(part);
      else
        Invia_parametri_voce(part);
    }
  }
  for (int part = 1; part <= engine::kParts; ++part) {
    if (!sent(part)) continue;
    if (Parte[part].DrumPart && !Parte[part].LiveDrum)
      editors::OUT_DATA_MIDI_SYS(engine::BuildPartMode(part, true));
    editors::Invia_DatiMIDI_Parte(part);
  }
}

// The edited part records and drum groups stand in the held header's place
// while it lives.
class EditedAsHeld {
 public:
  // The initialisers copy the held values before the body overwrites them; the destructor puts
  // them back when the scope is left, also by an exception.
  EditedAsHeld()
      : parts_(engine::Header_Parte), drums_(engine::Header_ParteDrum), drums2_(engine::Header_ParteDrum2) {
    engine::Header_Parte = engine::Parte;
    engine::Header_ParteDrum = engine::ParteDrum;
    engine::Header_ParteDrum2 = engine::ParteDrum2;
  }
  ~EditedAsHeld() {
    engine::Header_Parte = parts_;
    engine::Header_ParteDrum = drums_;
    engine::Header_ParteDrum2 = drums2_;
  }
  EditedAsHeld(const EditedAsHeld&) = delete;
  EditedAsHeld& operator=(const EditedAsHeld&) = delete;

 private:
  // The types are taken from the GV members because decltype of a name declared as a reference
  // would yield a reference, and then no copy would be kept.
  decltype(engine::GV.Header_Parte) parts_;
  decltype(engine::GV.Header_ParteDrum) drums_;
  decltype(engine::GV.Header_ParteDrum2) drums2_;
};

}  // namespace

void SendPlaySetUp(bool firstBar) {
  SendSetUp(firstBar, [](int part) { return engine::Present_Channel[part] != 0; });
}

void SendShownSetUp() {
  // Must stand before the send and live until it returns; without it the part blocks would send
  // the held values.
  const EditedAsHeld edited;
  SendSetUp(true, [](int) { return true; });
}

}  // namespace shell
