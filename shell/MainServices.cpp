#include "shell/MainServices.h"

#include "engine/Take.h"
#include "shell/Main.h"
#include "shell/Preferences.h"
#include "shell/TakeWindow.h"
#include "shell/TransportBar.h"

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

bool MainServices::OutputReady() {
  return main_.OutputReady();
}

void MainServices::OutputLost() {
  main_.OutputLost();
}

void MainServices::ClearOverdubCounts() {
  shell::ClearOverdubCounts();
}

bool MainServices::TakeRecorded() {
  return shell::TakeRecorded();
}

void MainServices::OpenTakeWindow() {
  shell::OpenTakeWindow(main_.mdiArea());
}

void MainServices::FreeRecordedList() {
  shell::FreeRecordedList();
}

void MainServices::StopPlayback() {
  if (Tplay_bar* bar = main_.play_bar(); bar && bar->PlayDown()) bar->StopBtnClick();
}

bool MainServices::MergeTake() {
  return main_.Merge_DataToFile(main_.WorkingCopy(), engine::MergeMidifile);
}

void MainServices::MarkSongModified() {
  main_.MarkSongModified();
}

}  // namespace shell
