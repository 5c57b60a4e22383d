/*
 * Gives the windows one way to reach the program around them, whether or not a main window has
 * installed its services. Program() returns the installed object or else a static plain one, so
 * callers need no null test. The plain answers do nothing, report that nothing is there, or ask Qt
 * for the colour, the screen width and the modal loop. The installed pointer is shared state that
 * is neither owned nor locked.
 */
#include "editors/ProgramServices.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "platform/gui/Graphics.h"

namespace editors {

namespace {

// Returns a reference to the pointer so that SetProgram can assign through it. As a function-local
// static it does not depend on the initialisation order of other files.
ProgramServices*& Installed() {
  static ProgramServices* services = nullptr;
  return services;
}

}  // namespace

ProgramServices& Program() {
  static ProgramServices plain;
  // Read again on each call, so SetProgram takes effect at the next Program(); a reference kept
  // from earlier still names the old object.
  ProgramServices* services = Installed();
  return services ? *services : plain;
}

void SetProgram(ProgramServices* services) {
  Installed() = services;
}

void ProgramServices::OpenHelp(const std::string&) {}

int ProgramServices::ExecModal(QDialog& dialog) {
  return dialog.exec();
}

int ProgramServices::ScreenWidth() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 1024;
}

void ProgramServices::ShowPartEditor() {}
void ProgramServices::OpenDrumMixer() {}
void ProgramServices::OpenKeyboard() {}
void ProgramServices::ShowVocalizer() {}
void ProgramServices::SetPatchForPosition() {}
void ProgramServices::ApplyDisplayColours() {}
void ProgramServices::MidiOpen(int) {}

std::optional<engine::TColor> ProgramServices::ChooseColour(QWidget* parent, engine::TColor initial) {
  const QColor c = QColorDialog::getColor(platform::ToQColor(initial), parent);
  if (!c.isValid()) return std::nullopt;
  return platform::FromQColor(c);
}

void ProgramServices::Pause(int ms) {
  // Pending repaints run before the sleep, because the thread handles no events during it. User
  // input stays queued, so a click cannot re-enter the caller here.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QThread::msleep(static_cast<unsigned long>(ms));
}

bool ProgramServices::SongOpen() const {
  return engine::fsMidifileOpen;
}

bool ProgramServices::OutputReady() {
  return true;
}

void ProgramServices::OutputLost() {}
void ProgramServices::ClearOverdubCounts() {}

bool ProgramServices::TakeRecorded() {
  return false;
}

void ProgramServices::OpenTakeWindow() {}
void ProgramServices::FreeRecordedList() {}
bool ProgramServices::PlayDown() const {
  return false;
}

void ProgramServices::StopPlayback() {}

bool ProgramServices::CloseSong(bool) {
  return true;
}

// The callback is not run here, so a caller may count on its effects only when the result is true.
bool ProgramServices::MergeWorkingCopy(const std::function<void()>&) {
  return false;
}

void ProgramServices::MarkSongModified() {}

void ProgramServices::CloseDrumMixer() {}
void ProgramServices::CloseKeyboard() {}
void ProgramServices::KeyboardAllNotesOff() {}
void ProgramServices::ShowVoiceBrowser() {}

std::optional<std::vector<std::string>> ProgramServices::DrumSetInstruments(const std::string&) {
  return std::nullopt;
}

void ProgramServices::VisualizzaDialDrum(int) {}
void ProgramServices::AttachDrumNoteEditor(TFormPart&) {}
void ProgramServices::SelectPartEditorTab(int) {}

bool ProgramServices::PartEditorSoloDown() const {
  return false;
}

void ProgramServices::ReleasePartEditorSoloMute() {}
void ProgramServices::PartEditorDisplayColours() {}

QWidget* ProgramServices::DrumMixerWindow() const {
  return nullptr;
}
QWidget* ProgramServices::PartEditorWindow() const {
  return nullptr;
}
QWidget* ProgramServices::EffectsWindow() const {
  return nullptr;
}
QWidget* ProgramServices::VocalizerWindow() const {
  return nullptr;
}

int ProgramServices::PartEditorDinMeter() const {
  return 0;
}

void ProgramServices::SetPartEditorDinMeter(int) {}

// Not 0, because 0 is a valid choice (expression).
int ProgramServices::PartEditorControllerChoice() const {
  return -1;
}

void ProgramServices::RefreshPartEditor(int) {}
void ProgramServices::Disegna_Barra_dinamica(int, int) {}
void ProgramServices::Disegna_Barre(int, int) {}
void ProgramServices::Aggiorna_parte(int) {}
void ProgramServices::KeyboardPressNote(int) {}
void ProgramServices::KeyboardReleaseNote(int) {}
void ProgramServices::RefreshVocalizer() {}
void ProgramServices::RefreshEffects() {}
void ProgramServices::RefreshDrumMixer() {}
void ProgramServices::RefreshScale() {}

}  // namespace editors
