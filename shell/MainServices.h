#pragma once
// The services the main window gives every window (editors::Program()): its
// help launcher, the commands that open the tool windows, the output device
// and the track outputs, the display colours, the take recorder and its
// window; the requests between the tool windows, and the live display's
// refreshes of them, are answered by the windows themselves
// (editors::EditorLinks). The shell's own dialogs take a few more from here:
// the device in use, the window title, the parts shown anew.

#include <functional>
#include <string>

#include "editors/EditorLinks.h"

namespace shell {

class TMain;

// Runs a command; an error it raises is shown, never passed on.
void Guarded(const std::function<void()>& command);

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
  bool OutputReady() override;
  void OutputLost() override;
  // The take recorder's module answers for the take and its window.
  void ClearOverdubCounts() override;
  bool TakeRecorded() override;
  void OpenTakeWindow() override;
  void FreeRecordedList() override;
  bool PlayDown() const override;
  void StopPlayback() override;
  bool CloseSong(bool ask) override;
  bool MergeWorkingCopy(const std::function<void()>& merge) override;
  void MarkSongModified() override;

  // For the shell's dialogs: the number of the output device in use, the
  // main window's title, and part `part` shown in the open windows without
  // sending anything.
  int DeviceInUse() const;
  void SetTitle(const std::string& title);
  void RefreshPartViews(int part);

 private:
  TMain& main_;
};

}  // namespace shell
