/*
 * Answers each request by passing it to a free function of the editors namespace or to a method of
 * the window that exists at that moment. The class stores nothing: a window is looked up afresh on
 * each call, so no pointer kept here can outlive its window. The window getters hand back null
 * while there is none, and methods of a form are called only after a null test. Where a method and
 * a free function share a name, the editors:: prefix is needed, because the plain name would find
 * the method first; CloseDrumMixer would call itself.
 */
#include "editors/EditorLinks.h"

#include "controls/IcColBitBtn.h"
#include "editors/Display.h"
#include "editors/DrumMixer.h"
#include "editors/DrumNoteEditor.h"
#include "editors/Effects.h"
#include "editors/GlobalMixer.h"
#include "editors/KeyboardWindow.h"
#include "editors/PartEditor.h"
#include "editors/ScaleEditor.h"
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

// With no part editor the answer is false, the same as with its solo button up; a caller that must
// tell the two apart has to ask PartEditorWindow.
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

int EditorLinks::PartEditorDinMeter() const {
  return editors::PartEditorDinMeter();
}

void EditorLinks::SetPartEditorDinMeter(int position) {
  editors::SetPartEditorDinMeter(position);
}

int EditorLinks::PartEditorControllerChoice() const {
  return editors::PartEditorControllerChoice();
}

void EditorLinks::RefreshPartEditor(int part) {
  editors::RefreshPartEditor(part);
}

void EditorLinks::Disegna_Barra_dinamica(int part, int velocity) {
  editors::Disegna_Barra_dinamica(part, velocity);
}

// The free function takes the value before the part, the reverse of this method. Both are int, so
// the compiler would not notice a mix-up: part 3 with value 90 goes on as (90, 3, false).
void EditorLinks::Disegna_Barre(int part, int value) {
  editors::Disegna_Barre(value, part, false);
}

void EditorLinks::Aggiorna_parte(int part) {
  editors::Aggiorna_parte(part, false);
}

void EditorLinks::KeyboardPressNote(int note) {
  editors::KeyboardPressNote(note);
}

void EditorLinks::KeyboardReleaseNote(int note) {
  editors::KeyboardReleaseNote(note);
}

void EditorLinks::RefreshVocalizer() {
  Aggiorna_parametri_visualizzazione_vocalizer();
}

void EditorLinks::RefreshEffects() {
  Aggiorna_parametri_visualizzazione_effetti();
}

void EditorLinks::RefreshDrumMixer() {
  Aggiorna_parametri_visualizzazione_DrumMixer();
}

void EditorLinks::RefreshScale() {
  Aggiorna_parametri_visualizzazione_arabic();
}

}  // namespace editors
