/*
 * Passes requests from other windows on to the main window held in main_, or to functions of this
 * namespace for the display colours and the take. Parts of the main window that may be absent, the
 * play bar and the live display, are fetched at each request and tested before use. Guarded stands
 * apart: it wraps a command so that a standard exception ends in a message box.
 */
#include "shell/MainServices.h"

#include <exception>
#include <new>

#include "platform/MessageBox.h"
#include "shell/LiveDisplay.h"
#include "shell/Main.h"
#include "shell/Preferences.h"
#include "shell/TakeWindow.h"
#include "shell/TransportBar.h"

namespace shell {

// std::bad_alloc is caught ahead of its base std::exception; in the other order its own message
// would never be shown.
void Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::bad_alloc&) {
    platform::MessageBox("There is not enough memory to finish this command.");
  } catch (const std::exception& e) {
    platform::MessageBox(e.what());
  }
}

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
  // The shell:: prefix matters: without it the name would find this member and the call would
  // recurse without end.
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

bool MainServices::PlayDown() const {
  const Tplay_bar* bar = main_.play_bar();
  return bar && bar->PlayDown();
}

void MainServices::StopPlayback() {
  // PlayDown() is true only with a play bar present, so the pointer needs no second test.
  if (PlayDown()) main_.play_bar()->StopBtnClick();
}

bool MainServices::CloseSong(bool ask) {
  return main_.CloseSong(ask);
}

bool MainServices::MergeWorkingCopy(const std::function<void()>& merge) {
  return main_.Merge_DataToFile(main_.WorkingCopy(), merge);
}

void MainServices::MarkSongModified() {
  main_.MarkSongModified();
}

int MainServices::DeviceInUse() const {
  return main_.MidiOutputPort1.PortId();
}

void MainServices::SetTitle(const std::string& title) {
  main_.setWindowTitle(QString::fromStdString(title));
}

void MainServices::RefreshPartViews(int part) {
  if (TLiveDisplay* live = main_.LiveDisplay()) live->Aggiorna_visualizzazione_GlobalMixer_FormPart(part);
}

}  // namespace shell
