#include "editors/live/LiveSender.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

#include "engine/GlobalVar.h"
#include "engine/MidiFileIn.h"
#include "platform/MessageBox.h"

namespace editors {
namespace {

bool ValidPart(int Part) {
  return engine::OneBased<engine::TParte, engine::kParts>::InRange(Part);
}

void ReportError(const std::exception& e) {
  platform::MessageBox(e.what());
}

}  // namespace

TLiveSender& LiveSender() {
  static TLiveSender sender;
  return sender;
}

bool TLiveSender::PortReady() {
  midi::TMidiOutputPort& port = Need<LivePort>().port;
  // A device that has gone away is told once and opened anew (it may be
  // back); while it cannot be opened, the loss told is the one report.
  if (port.DeviceLost()) {
    DeviceWasLost();
    if (TellLoss()) openFailureShown_ = true;
    // Lost while the owed set-up goes out: not opened again for each of its
    // messages; the next operation opens it.
    if (catchingUp_) return false;
    port.SetActive(false);
  }
  if (!port.Active()) {
    if (catchingUp_) return false;
    try {
      port.SetActive(true);
    } catch (const midi::EMidiOutputPort&) {
      // What this operation sends is missed.
      DeviceWasLost();
      // Shown once for a run of failures: a whole set-up block fails together.
      if (!openFailureShown_) {
        openFailureShown_ = true;
        platform::MessageBox("Unable to open port");
      }
      return false;
    }
  }
  openFailureShown_ = false;
  // The device answers: first what it missed, then this operation's message.
  CatchUp();
  return true;
}

void TLiveSender::DeviceWasLost() {
  if (setUpOwed_) return;
  setUpOwed_ = true;
  if (IShownSetUp* shown = Find<IShownSetUp>()) shown->SetUpOwed();
}

bool TLiveSender::CatchUp() {
  if (!setUpOwed_ || catchingUp_) return false;
  // No port (the program has no window yet): the set-up waits for one.
  LivePort* live = Find<LivePort>();
  if (!live) return false;
  midi::TMidiOutputPort& port = live->port;
  if (!port.Active() || port.DeviceLost()) return false;
  IShownSetUp* shown = Find<IShownSetUp>();
  setUpOwed_ = false;
  if (!shown) return true;
  {
    engine::ScopedFlag sending(catchingUp_, true);
    shown->SendShownSetUp();
  }
  // Lost again on the way: owed again.
  if (port.DeviceLost()) DeviceWasLost();
  return !setUpOwed_;
}

bool TLiveSender::TellLoss() {
  const std::string why = Need<LivePort>().port.TakeLossToTell();
  if (why.empty()) return false;
  platform::MessageBox(midi::LossMessage(why));
  return true;
}

void TLiveSender::Record(const engine::TEventData& event) {
  // The set-up sent again is no edit of the take.
  if (catchingUp_ || !Need<ITransportState>().RecDown()) return;
  ITakeRecorder& recorder = Need<ITakeRecorder>();
  const engine::Tick tick = engine::Get_Global_midi_Counter();
  recorder.Add_Element(static_cast<int>(std::clamp<engine::Tick>(tick, 0, std::numeric_limits<int>::max())),
                       event);
}

void TLiveSender::LightMeter() {
  // No transport bar, no meter to light.
  IOutputMeter* meter = Find<IOutputMeter>();
  if (!meter) return;
  meter->EnableMeterTimer();
  meter->SetOutMeter(kMeterLit);
}

void TLiveSender::SendChannelMessage(const engine::ChannelMessage& message) {
  try {
    if (!PortReady()) return;
    midi::TMidiOutputPort& port = Need<LivePort>().port;
    const auto event = engine::TEventData::Make(message.status, message.data1, message.data2);
    port.OutEvent(event);
    if (port.DeviceLost()) {
      DeviceWasLost();
      TellLoss();  // the message was not sent
      return;
    }
    Record(event);
    LightMeter();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TLiveSender::OUT_DATA_MIDI(int Part, std::uint8_t ControlCh, std::uint8_t Value) {
  if (engine::Update_event_from_midifile || !ValidPart(Part)) return;
  // A drum part's pan never goes out as 0 (only the sent value changes).
  if (ControlCh == engine::cc::Pan && engine::Parte[Part].DrumPart && Value == 0) Value = 1;
  SendChannelMessage(engine::BuildCC(Part - 1, ControlCh, Value));
}

void TLiveSender::OUT_DATA_MIDI_PC(int Part, std::uint8_t ProgramCh) {
  if (engine::Update_event_from_midifile || !ValidPart(Part)) return;
  SendChannelMessage(engine::BuildProgram(Part - 1, ProgramCh));
}

void TLiveSender::OUT_DATA_MIDI_SYS(std::span<const std::uint8_t> sMIDI) {
  if (engine::Update_event_from_midifile || sMIDI.empty()) return;
  try {
    if (!PortReady()) return;
    midi::TMidiOutputPort& port = Need<LivePort>().port;
    // Whole, as given: not silenced by FPlay_first, not entered in the ring.
    port.PutLong(sMIDI);
    if (port.DeviceLost()) {
      DeviceWasLost();
      TellLoss();  // the message was not sent
      return;
    }
    if (!catchingUp_ && Need<ITransportState>().RecDown()) {
      // The n-th recorded F0 element stands for the n-th stored message.
      engine::SysExBuffer.emplace_back(sMIDI.begin(), sMIDI.end());
      Record(engine::TEventData::Make(0xF0, static_cast<std::uint8_t>(sMIDI.size() & 0xFF)));
    }
    LightMeter();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TLiveSender::Invia_DatiMIDI_Parte(int Part) {
  if (engine::Update_event_from_midifile || !ValidPart(Part)) return;
  // In the song's first bar the held header is what the song will start with.
  const bool firstBar = Need<ITransportState>().SongPosition() == 0;
  const engine::TParte& source = firstBar ? engine::Header_Parte[Part] : engine::Parte[Part];
  const std::uint8_t volume = source.Volume, pan = source.Pan, reverb = source.Reverb, chorus = source.Chorus,
                     bank = source.Bank, program = source.ProgCh;
  OUT_DATA_MIDI(Part, engine::cc::Volume, volume);
  OUT_DATA_MIDI(Part, engine::cc::Pan, pan);
  OUT_DATA_MIDI(Part, engine::cc::Reverb, reverb);
  OUT_DATA_MIDI(Part, engine::cc::Chorus, chorus);
  OUT_DATA_MIDI(Part, engine::cc::Bank, bank);
  OUT_DATA_MIDI_PC(Part, program);
}

}  // namespace editors
