#pragma once
// The requests between the tool windows and the live display's refreshes,
// answered by the windows themselves. Each request is left alone while its
// window does not exist. The main window provides these; a test provides
// them to let real windows meet.

#include "editors/Services.h"

namespace editors {

class EditorLinks : public IToolWindows, public ILiveViews {
 public:
  void CloseDrumMixer() override;
  void CloseKeyboard() override;
  void KeyboardAllNotesOff() override;
  void ShowVoiceBrowser() override;
  std::optional<std::vector<std::string>> DrumSetInstruments(const std::string& drumSet) override;
  void VisualizzaDialDrum(int note) override;
  void AttachDrumNoteEditor(TFormPart& form) override;
  void SelectPartEditorTab(int tab) override;
  bool PartEditorSoloDown() const override;
  void ReleasePartEditorSoloMute() override;
  void PartEditorDisplayColours() override;
  QWidget* DrumMixerWindow() const override;
  QWidget* PartEditorWindow() const override;
  QWidget* EffectsWindow() const override;
  QWidget* VocalizerWindow() const override;
  int PartEditorDinMeter() const override;
  void SetPartEditorDinMeter(int position) override;
  int PartEditorControllerChoice() const override;
  void RefreshPartEditor(int part) override;
  void Disegna_Barra_dinamica(int part, int velocity) override;
  void Disegna_Barre(int part, int value) override;
  void Aggiorna_parte(int part) override;
  void KeyboardPressNote(int note) override;
  void KeyboardReleaseNote(int note) override;
  void RefreshVocalizer() override;
  void RefreshEffects() override;
  void RefreshDrumMixer() override;
  void RefreshScale() override;
};

}  // namespace editors
