#include "shell/MainServices.h"

#include "shell/Main.h"
#include "shell/Preferences.h"

namespace shell {

void MainServices::OpenHelp(const std::string& page) {
  main_.OpenPage(page);
}

void MainServices::ShowPartEditor() {
  main_.Button1Click();
}

void MainServices::OpenDrumMixer() {
  main_.ViewTrackSheetClick();
}

void MainServices::OpenKeyboard() {
  main_.Keyboard1Click();
}

void MainServices::ShowVocalizer() {
  main_.Button4Click();
}

void MainServices::SetPatchForPosition() {
  main_.TrackOutputs1.SetPatchForPosition();
}

void MainServices::ApplyDisplayColours() {
  Aggiorna_ColoriDisplay();
}

void MainServices::MidiOpen(int index) {
  main_.MidiOpen(index);
}

}  // namespace shell
