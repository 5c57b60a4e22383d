#include "shell/MidiSetup.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <utility>

#include "editors/Display.h"
#include "editors/GlobalMixer.h"
#include "engine/Analyser.h"
#include "engine/GlobalVar.h"
#include "platform/MessageBox.h"
#include "shell/MainServices.h"
#include "shell/ProgramConfig.h"
#include "shell/devices/OutputDevices.h"
#include "shell/song/SongWorkflow.h"

namespace shell {

TMidi_setup::TMidi_setup(OutputDevices& devices, SongWorkflow& song, QWidget* parent)
    : QDialog(parent), devices_(devices), song_(song) {
  setObjectName("Midi_setup");
  setWindowTitle("Setup MIDI Port");
  auto* grid = new QGridLayout(this);
  Label1 = new QLabel("MIDI Port", this);
  cmbInput = new QComboBox(this);
  cmbInput->setObjectName("cmbInput");
  cmbInput->setMinimumWidth(220);
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(cmbInput, 1, 0);
  grid->addWidget(Button1, 2, 0, Qt::AlignRight);
  // Only a choice by the user moves the device; selecting from code does not.
  connect(cmbInput, &QComboBox::activated, this,
          [this](int index) { Guarded([&] { cmbInputChange(index); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  FillDevices();
}

void TMidi_setup::FillDevices() {
  const QSignalBlocker quiet(cmbInput);
  cmbInput->clear();
  for (const std::string& name : devices_.DeviceNames()) cmbInput->addItem(QString::fromStdString(name));
  cmbInput->setCurrentIndex(devices_.SelectedDevice());
  // An empty list says why it is empty.
  const bool none = devices_.DeviceNames().empty();
  Label1->setText(none ? "Error. Midi Device not found." : "MIDI Port");
  cmbInput->setEnabled(!none);
}

void TMidi_setup::FormShow() {
  const QSignalBlocker quiet(cmbInput);
  outputsClosed_ = false;
  // Devices may have come or gone since the last showing (a MIDI server
  // started, a synthesiser's port added): each showing lists them anew.
  devices_.RefreshDevices();
  if (cmbInput->count() != static_cast<int>(devices_.DeviceNames().size())) FillDevices();
  const int count = cmbInput->count();
  auto listed = [count](int index) { return index >= 0 && index < count; };
  int shown = engine::MIDI_OUT_PORT;
  if (!listed(shown)) shown = Need<SongPlayer>().MidiOutputPort1.PortId();
  if (!listed(shown)) shown = devices_.SelectedDevice();
  cmbInput->setCurrentIndex(shown);
  // The entry shown is the one a change of device takes.
  devices_.SetSelectedDevice(cmbInput->currentIndex());
}

void TMidi_setup::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TMidi_setup::cmbInputChange(int index) {
  if (index < 0 || index >= static_cast<int>(devices_.DeviceNames().size())) return;
  const int previous = devices_.SelectedDevice();
  devices_.SetSelectedDevice(index);
  if (!devices_.Change_Midi_port()) {
    // Refused while the song plays: the list shows the device in use again.
    devices_.SetSelectedDevice(previous);
    const QSignalBlocker quiet(cmbInput);
    cmbInput->setCurrentIndex(previous);
    return;
  }
  engine::MIDI_OUT_PORT = index;
  outputsClosed_ = true;
}

void TMidi_setup::Button1Click() {
  struct CloseDialog {
    QDialog& dialog;
    ~CloseDialog() { dialog.accept(); }
  } closeDialog{*this};
  // Only a device change leaves the song's outputs closed; otherwise the
  // song plays on as it is.
  if (!engine::fsMidifileOpen || !std::exchange(outputsClosed_, false)) return;

  platform::MessageBox("There is a midifile open. This file will be closed.");
  if (!song_.CloseSong(true)) {
    // The user kept the song: it plays on the device now chosen.
    song_.ReloadWorkingCopy();
    return;
  }
  Need<ISongWindow>().SetTitle(engine::TITOLO_APPLICAZIONE + " " + kVersion);
  engine::fsMidifileOpen = false;
  editors::mute_solo_off();
  engine::Inizializza_Valori_Parti(0);
  engine::Inizializza_Valori_Parti(engine::kMarkAbsent);
  engine::Controllo_Parametri_mancanti();
  editors::Spegni_label_display();
  engine::Present_Channel[1] = 1;
  editors::scrivi_nome_voce_su_display(1);
  for (int n = 1; n <= engine::kParts; ++n) {
    Need<ISongViews>().ShowPart(n);
    engine::Present_Channel[n] = 0;
  }
}

}  // namespace shell
