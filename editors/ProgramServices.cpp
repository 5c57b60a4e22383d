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

ProgramServices*& Installed() {
  static ProgramServices* services = nullptr;
  return services;
}

}  // namespace

ProgramServices& Program() {
  static ProgramServices plain;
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
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QThread::msleep(static_cast<unsigned long>(ms));
}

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

}  // namespace editors
