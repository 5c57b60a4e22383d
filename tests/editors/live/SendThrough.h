#pragma once
// The live sender's services for a test that sends through a port of its own:
// the port, a transport (the one given, or one standing in the song's first
// bar with Rec up) and a take recorder that keeps nothing; no output meter.
// Provided while this lives, over any provided before.

#include "editors/live/LiveSender.h"
#include "editors/live/Registry.h"
#include "engine/EventData.h"
#include "midi/OutputPort.h"

namespace testlive {

class SendThrough {
 public:
  explicit SendThrough(midi::TMidiOutputPort& port, const editors::ITransportState* transport = nullptr)
      : port_{port}, transport_(transport) {}
  SendThrough(const SendThrough&) = delete;
  SendThrough& operator=(const SendThrough&) = delete;

 private:
  class Transport final : public editors::ITransportState {
   public:
    explicit Transport(const editors::ITransportState* given) : given_(given) {}
    bool RecDown() const override { return given_ && given_->RecDown(); }
    int SongPosition() const override { return given_ ? given_->SongPosition() : 0; }

   private:
    const editors::ITransportState* given_;
  };
  class Recorder final : public editors::ITakeRecorder {
   public:
    void Add_Element(int, const engine::TEventData&) override {}
  };

  editors::LivePort port_;
  Transport transport_;
  Recorder recorder_;
  editors::Provide<editors::LivePort> portProvided_{port_};
  editors::Provide<editors::ITransportState> transportProvided_{transport_};
  editors::Provide<editors::ITakeRecorder> recorderProvided_{recorder_};
};

}  // namespace testlive
