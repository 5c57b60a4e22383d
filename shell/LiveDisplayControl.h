#pragma once
// What the transport bar asks of the live display: play and stop the song,
// show the position after a jump, and wake the meters after a live send. The
// live display (shell/LiveDisplay.h) provides it through the registry
// (editors/live/Registry.h) while it lives. User-interface thread only.

namespace shell {

class TLiveDisplayControl {
 public:
  static constexpr const char* kServiceName = "live display";
  // Position, time and tempo on the transport bar; the loop jump.
  virtual void DisplayCurrentPosition() = 0;
  // The meter timer on (when it is off).
  virtual void EnableMeterTimer() = 0;
  // The player stopped, then its counted notes switched off.
  virtual void Stop_Midifile() = 0;
  virtual void Play_Midifile() = 0;

 protected:
  TLiveDisplayControl() = default;
  TLiveDisplayControl(const TLiveDisplayControl&) = default;
  TLiveDisplayControl& operator=(const TLiveDisplayControl&) = default;
  ~TLiveDisplayControl() = default;
};

}  // namespace shell
