#pragma once
// "Setup MIDI Port": the output device every part plays and sends on. The
// list shows the devices the main window finds at each showing, in device
// order (an empty list says so); choosing an
// entry moves the output at once (not while the song plays), and OK then
// closes an open song, whose player outputs would otherwise stay silent on
// the old device.

#include <QDialog>

#include "editors/live/Registry.h"
#include "shell/song/SongServices.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace shell {

class OutputDevices;
class SongWorkflow;

class TMidi_setup : public QDialog, private editors::Uses<ISongWindow, ISongViews, SongPlayer> {
  Q_OBJECT
 public:
  // The devices it lists and moves and the song a change closes outlive the
  // dialog.
  TMidi_setup(OutputDevices& devices, SongWorkflow& song, QWidget* parent);

  QLabel* Label1 = nullptr;  // "MIDI Port"
  QComboBox* cmbInput = nullptr;
  QPushButton* Button1 = nullptr;  // "OK"

  // The list from the main window's device names, its selected entry marked.
  void FillDevices();
  // The list selects the stored device (a stored number the list does not
  // hold: the device in use), which becomes the selected entry.
  void FormShow();
  // The user chose entry `index`: the output moves to that device and it
  // becomes the stored device. Refused while the song plays: the list then
  // shows the device in use again and nothing changes.
  void cmbInputChange(int index);
  // OK: with a song open whose outputs a device change in this showing has
  // closed, says that it will be closed and closes it (asking to save a
  // modified one); the set-up model goes back to its defaults. When the user
  // cancels the question the song stays open and plays on the chosen device.
  // Without a change the song stays as it is. The dialog closes in every case.
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  OutputDevices& devices_;
  SongWorkflow& song_;
  bool outputsClosed_ = false;  // a device change has closed the song's outputs
};

}  // namespace shell
