/*
 * One object answers for seven service interfaces, and each scriptable request looks at its
 * std::function member at the moment of the call. A filled member replaces the normal behaviour
 * entirely; an empty one falls through to the real window links, to the desktop functions, to
 * engine state or to a fixed answer. Tests can therefore set, change or clear a script at any time
 * while the object lives. Being constructed is what puts it in charge, and being destroyed ends
 * that.
 */
#pragma once
// A test double of every service the windows use (editors/Services.h),
// provided while it lives; each request a test scripts is answered by the
// test, every other one as in the program (the tool windows answer one
// another, the desktop is the real one), except that the main window's
// commands do nothing, the song is not played (no Play down, the close
// answers "closed", the merge fails), the output is ready, nothing is
// recorded, and the voice browser is never run modally.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editors/EditorLinks.h"
#include "editors/Services.h"
#include "editors/live/Registry.h"

namespace testprogram {

// A second instance made while this one lives takes over every service until it is destroyed, and
// then this one answers again. Scripts belong to their instance, so the inner one does not inherit
// those of the outer.
class ScriptedProgram : public editors::IDesktop,
                        public editors::IWindowOpeners,
                        public editors::ISongControl,
                        public editors::IOutput,
                        public editors::ITakeControl,
                        public editors::IToolWindows,
                        public editors::ILiveViews {
 public:
  // All scripts start empty. A lambda that captures by reference must not be called after its
  // captures are gone, so clear a script that refers to locals before they leave scope.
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
  int ExecModal(QDialog& dialog) override {
    // Without a script the real modal loop runs and blocks until the dialog closes, so a test that
    // opens a dialog normally has to set execModal.
    return execModal ? execModal(dialog) : editors::desktop::RunModal(dialog);
  }
  int ScreenWidth() const override { return screenWidth ? screenWidth() : editors::desktop::ScreenWidth(); }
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
    // The script is given only the initial colour; the parent matters just to the real picker. It
    // may return an empty optional, which is passed on unchanged.
    return chooseColour ? chooseColour(initial) : editors::desktop::PickColour(parent, initial);
  }
  void Pause(int ms) override {
    // A script receives the milliseconds and takes the place of the wait, so a test can note the
    // length without spending the time.
    if (pause)
      pause(ms);
    else
      editors::desktop::Pause(ms);
  }
  void CloseDrumMixer() override {
    // The script runs instead of the real close, not before it: a test that only counts calls
    // leaves the window open. The same holds for the other requests that fall back to windows_.
    if (closeDrumMixer)
      closeDrumMixer();
    else
      windows_.CloseDrumMixer();
  }
  void CloseKeyboard() override {
    if (closeKeyboard)
      closeKeyboard();
    else
      windows_.CloseKeyboard();
  }
  void KeyboardAllNotesOff() override {
    if (keyboardAllNotesOff)
      keyboardAllNotesOff();
    else
      windows_.KeyboardAllNotesOff();
  }
  // Unlike its neighbours, this has no fallback to windows_, so without a script the request is
  // simply dropped.
  void ShowVoiceBrowser() override { Run(showVoiceBrowser); }
  std::optional<std::vector<std::string>> DrumSetInstruments(const std::string& drumSet) override {
    // The script returns a plain list, so its answer always counts as present, even when the list
    // is empty. Only the real links can give an empty optional.
    if (drumSetInstruments) return drumSetInstruments(drumSet);
    return windows_.DrumSetInstruments(drumSet);
  }
  void VisualizzaDialDrum(int note) override {
    if (visualizzaDialDrum)
      visualizzaDialDrum(note);
    else
      windows_.VisualizzaDialDrum(note);
  }
  void SelectPartEditorTab(int tab) override {
    if (selectPartEditorTab)
      selectPartEditorTab(tab);
    else
      windows_.SelectPartEditorTab(tab);
  }
  bool PartEditorSoloDown() const override {
    return partEditorSoloDown ? partEditorSoloDown() : windows_.PartEditorSoloDown();
  }
  void ReleasePartEditorSoloMute() override {
    if (releasePartEditorSoloMute)
      releasePartEditorSoloMute();
    else
      windows_.ReleasePartEditorSoloMute();
  }
  void PartEditorDisplayColours() override {
    if (partEditorDisplayColours)
      partEditorDisplayColours();
    else
      windows_.PartEditorDisplayColours();
  }
  QWidget* DrumMixerWindow() const override {
    // The script's pointer is handed on as it is, null included, and stays owned by whoever made
    // the widget.
    return drumMixerWindow ? drumMixerWindow() : windows_.DrumMixerWindow();
  }
  QWidget* PartEditorWindow() const override {
    return partEditorWindow ? partEditorWindow() : windows_.PartEditorWindow();
  }
  QWidget* EffectsWindow() const override {
    return effectsWindow ? effectsWindow() : windows_.EffectsWindow();
  }
  QWidget* VocalizerWindow() const override {
    return vocalizerWindow ? vocalizerWindow() : windows_.VocalizerWindow();
  }
  // The global flag is read at each call, so a test can open or close the song just by changing
  // the flag, without a script.
  bool SongOpen() const override { return songOpen ? songOpen() : engine::fsMidifileOpen; }
  bool OutputReady() override { return outputReady ? outputReady() : true; }
  void OutputLost() override { Run(outputLost); }
  // These answers are fixed and have no script. MergeWorkingCopy returns false without ever
  // calling the function it is given, so code that depends on that callback does not run under
  // this double.
  bool PlayDown() const override { return false; }
  void StopPlayback() override {}
  bool CloseSong(bool) override { return true; }
  bool MergeWorkingCopy(const std::function<void()>&) override { return false; }
  void MarkSongModified() override {}
  void AttachDrumNoteEditor(editors::TFormPart& form) override { windows_.AttachDrumNoteEditor(form); }
  void ClearOverdubCounts() override { Run(clearOverdubCounts); }
  bool TakeRecorded() override { return takeRecorded ? takeRecorded() : false; }
  void OpenTakeWindow() override { Run(openTakeWindow); }
  void FreeRecordedList() override { Run(freeRecordedList); }
  int PartEditorDinMeter() const override {
    return partEditorDinMeter ? partEditorDinMeter() : windows_.PartEditorDinMeter();
  }
  void SetPartEditorDinMeter(int position) override {
    if (setPartEditorDinMeter)
      setPartEditorDinMeter(position);
    else
      windows_.SetPartEditorDinMeter(position);
  }
  int PartEditorControllerChoice() const override {
    return partEditorControllerChoice ? partEditorControllerChoice() : windows_.PartEditorControllerChoice();
  }
  void RefreshPartEditor(int part) override {
    if (refreshPartEditor)
      refreshPartEditor(part);
    else
      windows_.RefreshPartEditor(part);
  }
  // The script gets the part first and then the velocity, the same order as the real call,
  // although its declaration names the second argument value.
  void Disegna_Barra_dinamica(int part, int velocity) override {
    if (disegnaBarraDinamica)
      disegnaBarraDinamica(part, velocity);
    else
      windows_.Disegna_Barra_dinamica(part, velocity);
  }
  void Disegna_Barre(int part, int value) override {
    if (disegnaBarre)
      disegnaBarre(part, value);
    else
      windows_.Disegna_Barre(part, value);
  }
  void Aggiorna_parte(int part) override {
    if (aggiornaParte)
      aggiornaParte(part);
    else
      windows_.Aggiorna_parte(part);
  }
  void KeyboardPressNote(int note) override {
    if (keyboardPressNote)
      keyboardPressNote(note);
    else
      windows_.KeyboardPressNote(note);
  }
  void KeyboardReleaseNote(int note) override {
    if (keyboardReleaseNote)
      keyboardReleaseNote(note);
    else
      windows_.KeyboardReleaseNote(note);
  }
  // With a script set, the real window is not redrawn, so what it shows may lag behind the model.
  // This goes for the other refresh requests as well.
  void RefreshVocalizer() override {
    if (refreshVocalizer)
      refreshVocalizer();
    else
      windows_.RefreshVocalizer();
  }
  void RefreshEffects() override {
    if (refreshEffects)
      refreshEffects();
    else
      windows_.RefreshEffects();
  }
  void RefreshDrumMixer() override {
    if (refreshDrumMixer)
      refreshDrumMixer();
    else
      windows_.RefreshDrumMixer();
  }
  void RefreshScale() override {
    if (refreshScale)
      refreshScale();
    else
      windows_.RefreshScale();
  }

 private:
  // Calling an empty std::function throws, so the check is what makes an unscripted request do
  // nothing. It serves requests without arguments or fallback; those that fall back to windows_
  // spell out both branches.
  static void Run(const std::function<void()>& scripted) {
    if (scripted) scripted();
  }

  // This must stay above provided_. Members are built in order and destroyed in reverse, so the
  // links exist before the first request can arrive and are still there when the provision ends.
  editors::EditorLinks windows_;
  // Keep this last. It hands out a reference to an object still under construction, which works
  // because the interface bases, the scripts and windows_ are complete by then. It is also the
  // first member destroyed, so the services are withdrawn before anything they rely on goes away.
  editors::ProvideAs<editors::IDesktop, editors::IWindowOpeners, editors::ISongControl, editors::IOutput,
                     editors::ITakeControl, editors::IToolWindows, editors::ILiveViews>
      provided_{*this};
};

}  // namespace testprogram
