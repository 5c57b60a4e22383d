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
  std::function<bool()> songOpen, outputReady;
  std::function<void()> outputLost;
  std::function<void()> clearOverdubCounts, openTakeWindow, freeRecordedList;
  std::function<bool()> takeRecorded;
  std::function<int()> partEditorDinMeter, partEditorControllerChoice;
  std::function<void(int)> setPartEditorDinMeter, refreshPartEditor, aggiornaParte;
  std::function<void(int part, int value)> disegnaBarraDinamica, disegnaBarre;
  std::function<void(int note)> keyboardPressNote, keyboardReleaseNote;
  std::function<void()> refreshVocalizer, refreshEffects, refreshDrumMixer, refreshScale;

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
  bool SongOpen() const override { return songOpen ? songOpen() : EditorLinks::SongOpen(); }
  bool OutputReady() override { return outputReady ? outputReady() : EditorLinks::OutputReady(); }
  void OutputLost() override { Run(outputLost); }
  void ClearOverdubCounts() override { Run(clearOverdubCounts); }
  bool TakeRecorded() override { return takeRecorded ? takeRecorded() : EditorLinks::TakeRecorded(); }
  void OpenTakeWindow() override { Run(openTakeWindow); }
  void FreeRecordedList() override { Run(freeRecordedList); }
  int PartEditorDinMeter() const override {
    return partEditorDinMeter ? partEditorDinMeter() : EditorLinks::PartEditorDinMeter();
  }
  void SetPartEditorDinMeter(int position) override {
    if (setPartEditorDinMeter)
      setPartEditorDinMeter(position);
    else
      EditorLinks::SetPartEditorDinMeter(position);
  }
  int PartEditorControllerChoice() const override {
    return partEditorControllerChoice ? partEditorControllerChoice()
                                      : EditorLinks::PartEditorControllerChoice();
  }
  void RefreshPartEditor(int part) override {
    if (refreshPartEditor)
      refreshPartEditor(part);
    else
      EditorLinks::RefreshPartEditor(part);
  }
  void Disegna_Barra_dinamica(int part, int velocity) override {
    if (disegnaBarraDinamica)
      disegnaBarraDinamica(part, velocity);
    else
      EditorLinks::Disegna_Barra_dinamica(part, velocity);
  }
  void Disegna_Barre(int part, int value) override {
    if (disegnaBarre)
      disegnaBarre(part, value);
    else
      EditorLinks::Disegna_Barre(part, value);
  }
  void Aggiorna_parte(int part) override {
    if (aggiornaParte)
      aggiornaParte(part);
    else
      EditorLinks::Aggiorna_parte(part);
  }
  void KeyboardPressNote(int note) override {
    if (keyboardPressNote)
      keyboardPressNote(note);
    else
      EditorLinks::KeyboardPressNote(note);
  }
  void KeyboardReleaseNote(int note) override {
    if (keyboardReleaseNote)
      keyboardReleaseNote(note);
    else
      EditorLinks::KeyboardReleaseNote(note);
  }
  void RefreshVocalizer() override {
    if (refreshVocalizer)
      refreshVocalizer();
    else
      EditorLinks::RefreshVocalizer();
  }
  void RefreshEffects() override {
    if (refreshEffects)
      refreshEffects();
    else
      EditorLinks::RefreshEffects();
  }
  void RefreshDrumMixer() override {
    if (refreshDrumMixer)
      refreshDrumMixer();
    else
      EditorLinks::RefreshDrumMixer();
  }
  void RefreshScale() override {
    if (refreshScale)
      refreshScale();
    else
      EditorLinks::RefreshScale();
  }

 private:
  static void Run(const std::function<void()>& scripted) {
    if (scripted) scripted();
  }
};

}  // namespace testprogram
