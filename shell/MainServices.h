#pragma once
// The services the main window gives every window (editors::Program()): its
// help launcher, the commands that open the tool windows, the output device
// and the track outputs, the display colours; the requests between the tool
// windows are answered by the windows themselves (editors::EditorLinks).

#include "editors/EditorLinks.h"

namespace shell {

class TMain;

class MainServices : public editors::EditorLinks {
 public:
  explicit MainServices(TMain& main) : main_(main) {}

  void OpenHelp(const std::string& page) override;
  void ShowPartEditor() override;
  void OpenDrumMixer() override;
  void OpenKeyboard() override;
  void ShowVocalizer() override;
  void SetPatchForPosition() override;
  void ApplyDisplayColours() override;
  // A stored device number outside the list keeps the current device.
  void MidiOpen(int index) override;

 private:
  TMain& main_;
};

}  // namespace shell
