#include "editors/EditorLinks.h"

#include "controls/IcColBitBtn.h"
#include "editors/DrumMixer.h"
#include "editors/DrumNoteEditor.h"
#include "editors/Effects.h"
#include "editors/KeyboardWindow.h"
#include "editors/PartEditor.h"
#include "editors/Vocalizer.h"
#include "editors/VoiceBrowser.h"

namespace editors {

void EditorLinks::CloseDrumMixer() {
  editors::CloseDrumMixer();
}

void EditorLinks::CloseKeyboard() {
  editors::CloseKeyboard();
}

void EditorLinks::KeyboardAllNotesOff() {
  editors::KeyboardAllNotesOff();
}

void EditorLinks::ShowVoiceBrowser() {
  if (TVoice_form* f = Voice_form()) f->exec();
}

std::optional<std::vector<std::string>> EditorLinks::DrumSetInstruments(const std::string& drumSet) {
  return Carica_lista_strumenti_pecussivi(drumSet);
}

void EditorLinks::VisualizzaDialDrum(int note) {
  editors::VisualizzaDialDrum(note);
}

void EditorLinks::AttachDrumNoteEditor(TFormPart& form) {
  editors::AttachDrumNoteEditor(form);
}

void EditorLinks::SelectPartEditorTab(int tab) {
  if (TFormPart* f = FormPart()) f->SelectTab(tab);
}

bool EditorLinks::PartEditorSoloDown() const {
  const TFormPart* f = FormPart();
  return f && f->SoloBtn().Checked();
}

void EditorLinks::ReleasePartEditorSoloMute() {
  if (TFormPart* f = FormPart()) f->ReleaseSoloMute();
}

void EditorLinks::PartEditorDisplayColours() {
  if (TFormPart* f = FormPart()) f->SetDisplayColours();
}

QWidget* EditorLinks::DrumMixerWindow() const {
  return DrumMixer();
}

QWidget* EditorLinks::PartEditorWindow() const {
  return FormPart();
}

QWidget* EditorLinks::EffectsWindow() const {
  return Finestra_Effect();
}

QWidget* EditorLinks::VocalizerWindow() const {
  return FormVocalizer();
}

}  // namespace editors
