#pragma once
// The services the main window provides to every window while it lives: those
// of editors/Services.h (the tool windows' own requests through
// editors::EditorLinks) and the song's views (shell/song/SongServices.h).
// Implemented with the main window (Main.cpp).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "editors/EditorLinks.h"
#include "editors/Services.h"
#include "editors/live/Registry.h"
#include "shell/song/SongServices.h"

namespace shell {

class TMain;

// Runs a command; an error it raises is shown, never passed on.
void Guarded(const std::function<void()>& command);

class MainServices : public editors::IDesktop,
                     public editors::IWindowOpeners,
                     public editors::ISongControl,
                     public editors::IOutput,
                     public editors::ITakeControl,
                     public ISongViews {
 public:
  // Provides every service until destroyed.
  explicit MainServices(TMain& main);

  void OpenHelp(const std::string& page) override;
  int ExecModal(QDialog& dialog) override;
  int ScreenWidth() const override;
  std::optional<engine::TColor> ChooseColour(QWidget* parent, engine::TColor initial) override;
  void Pause(int ms) override;

  void ShowPartEditor() override;
  void OpenDrumMixer() override;
  void OpenKeyboard() override;
  void ShowVocalizer() override;
  void ApplyDisplayColours() override;

  bool SongOpen() const override;
  bool PlayDown() const override;
  void StopPlayback() override;
  bool CloseSong(bool ask) override;
  bool MergeWorkingCopy(const std::function<void()>& merge) override;
  void MarkSongModified() override;

  bool OutputReady() override;
  void OutputLost() override;
  // A stored device number outside the list keeps the current device.
  void MidiOpen(int index) override;
  void SetPatchForPosition() override;

  // The take recorder's module answers for the take and its window.
  void ClearOverdubCounts() override;
  bool TakeRecorded() override;
  void OpenTakeWindow() override;
  void FreeRecordedList() override;

  void NamePart(int part) override;
  void ShowPart(int part) override;
  void MixerOpening(const std::string& fileName) override;
  void MixerSongRead() override;
  void DefaultFolderChanged() override;
  void RedrawPartCurves() override;
  void AddHistoryFile(const std::filesystem::path& file) override;
  void SongChanged(bool newSong) override;

 private:
  TMain& main_;
  editors::EditorLinks windows_;
  editors::ProvideAs<editors::IDesktop, editors::IWindowOpeners, editors::ISongControl, editors::IOutput,
                     editors::ITakeControl, ISongViews>
      provided_{*this};
  editors::ProvideAs<editors::IToolWindows, editors::ILiveViews> windowsProvided_{windows_};
};

}  // namespace shell
