#pragma once
// A test double of the program's services: installed for every window while
// it lives; each request a test scripts is answered by the test, every other
// one as in the program (the tool windows answer one another, the main
// window's commands do nothing), except that the voice browser is never run
// modally.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editors/EditorLinks.h"
#include "editors/ProgramServices.h"

namespace testprogram {

class ScriptedProgram : public editors::EditorLinks {
 public:
  ScriptedProgram() { editors::SetProgram(this); }
  ~ScriptedProgram() override {
    if (&editors::Program() == this) editors::SetProgram(nullptr);
  }

  std::function<void(const std::string& page)> openHelp;
  std::function<int(QDialog&)> execModal;
  std::function<int()> screenWidth;
  std::function<void()> showPartEditor, openDrumMixer, openKeyboard, showVocalizer;
  std::function<void()> setPatchForPosition, applyDisplayColours;
  std::function<void(int index)> midiOpen;
  std::function<std::optional<engine::TColor>(engine::TColor initial)> chooseColour;
  std::function<void(int ms)> pause;
  std::function<void()> closeDrumMixer, closeKeyboard, keyboardAllNotesOff, showVoiceBrowser;
  std::function<std::vector<std::string>(const std::string& drumSet)> drumSetInstruments;
  std::function<void(int note)> visualizzaDialDrum;
  std::function<void(int tab)> selectPartEditorTab;
  std::function<bool()> partEditorSoloDown;
  std::function<void()> releasePartEditorSoloMute, partEditorDisplayColours;
  std::function<QWidget*()> drumMixerWindow, partEditorWindow, effectsWindow, vocalizerWindow;

  void OpenHelp(const std::string& page) override {
    if (openHelp) openHelp(page);
  }
  int ExecModal(QDialog& dialog) override { return execModal ? execModal(dialog) : dialog.exec(); }
  int ScreenWidth() const override { return screenWidth ? screenWidth() : EditorLinks::ScreenWidth(); }
  void ShowPartEditor() override { Run(showPartEditor); }
  void OpenDrumMixer() override { Run(openDrumMixer); }
  void OpenKeyboard() override { Run(openKeyboard); }
  void ShowVocalizer() override { Run(showVocalizer); }
  void SetPatchForPosition() override { Run(setPatchForPosition); }
  void ApplyDisplayColours() override { Run(applyDisplayColours); }
  void MidiOpen(int index) override {
    if (midiOpen) midiOpen(index);
  }
  std::optional<engine::TColor> ChooseColour(QWidget* parent, engine::TColor initial) override {
    return chooseColour ? chooseColour(initial) : EditorLinks::ChooseColour(parent, initial);
  }
  void Pause(int ms) override {
    if (pause)
      pause(ms);
    else
      EditorLinks::Pause(ms);
  }
  void CloseDrumMixer() override {
    if (closeDrumMixer)
      closeDrumMixer();
    else
      EditorLinks::CloseDrumMixer();
  }
  void CloseKeyboard() override {
    if (closeKeyboard)
      closeKeyboard();
    else
      EditorLinks::CloseKeyboard();
  }
  void KeyboardAllNotesOff() override {
    if (keyboardAllNotesOff)
      keyboardAllNotesOff();
    else
      EditorLinks::KeyboardAllNotesOff();
  }
  void ShowVoiceBrowser() override { Run(showVoiceBrowser); }
  std::optional<std::vector<std::string>> DrumSetInstruments(const std::string& drumSet) override {
    if (drumSetInstruments) return drumSetInstruments(drumSet);
    return EditorLinks::DrumSetInstruments(drumSet);
  }
  void VisualizzaDialDrum(int note) override {
    if (visualizzaDialDrum)
      visualizzaDialDrum(note);
    else
      EditorLinks::VisualizzaDialDrum(note);
  }
  void SelectPartEditorTab(int tab) override {
    if (selectPartEditorTab)
      selectPartEditorTab(tab);
    else
      EditorLinks::SelectPartEditorTab(tab);
  }
  bool PartEditorSoloDown() const override {
    return partEditorSoloDown ? partEditorSoloDown() : EditorLinks::PartEditorSoloDown();
  }
  void ReleasePartEditorSoloMute() override {
    if (releasePartEditorSoloMute)
      releasePartEditorSoloMute();
    else
      EditorLinks::ReleasePartEditorSoloMute();
  }
  void PartEditorDisplayColours() override {
    if (partEditorDisplayColours)
      partEditorDisplayColours();
    else
      EditorLinks::PartEditorDisplayColours();
  }
  QWidget* DrumMixerWindow() const override {
    return drumMixerWindow ? drumMixerWindow() : EditorLinks::DrumMixerWindow();
  }
  QWidget* PartEditorWindow() const override {
    return partEditorWindow ? partEditorWindow() : EditorLinks::PartEditorWindow();
  }
  QWidget* EffectsWindow() const override {
    return effectsWindow ? effectsWindow() : EditorLinks::EffectsWindow();
  }
  QWidget* VocalizerWindow() const override {
    return vocalizerWindow ? vocalizerWindow() : EditorLinks::VocalizerWindow();
  }

 private:
  static void Run(const std::function<void()>& scripted) {
    if (scripted) scripted();
  }
};

}  // namespace testprogram
