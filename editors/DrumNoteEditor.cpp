#include "editors/DrumNoteEditor.h"

#include <QComboBox>
#include <algorithm>
#include <array>
#include <string>

#include "controls/IcDial.h"
#include "editors/PartEditor.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "midi/OutputPort.h"
#include "platform/MessageBox.h"

namespace editors {
namespace {

using controls::TIcAnalogCControl;
using controls::TIcDial;
using engine::Byte;
using engine::TDrumNotePar;

constexpr int kFirstListNote = 17;  // the note of the list's first item
constexpr Byte kAuditionVelocity = 100;

// The six dials in the part editor's order (IcDial1, IcDial7, IcDial2,
// IcDial3, IcDial4, IcDial5).
enum DrumDial { VolumeDial, PanDial, ReverbDial, ChorusDial, CoarseDial, FineDial, kDrumDialCount };

struct DrumDialRow {
  DrumDial dial;
  const char* caption;
  Byte TDrumNotePar::*field;
  Byte msb;
};

constexpr std::array<DrumDialRow, kDrumDialCount> kDials{{
    {VolumeDial, "Volume", &TDrumNotePar::Volume, engine::nrpn::DrumVolume},
    {PanDial, "Pan", &TDrumNotePar::Pan, engine::nrpn::DrumPan},
    {ReverbDial, "Reverb", &TDrumNotePar::Reverb, engine::nrpn::DrumReverb},
    {ChorusDial, "Chorus", &TDrumNotePar::Chorus, engine::nrpn::DrumChorus},
    {CoarseDial, "Coarse", &TDrumNotePar::Coarse, engine::nrpn::NoteCoarse},
    {FineDial, "Fine", &TDrumNotePar::Fine, engine::nrpn::NoteFine},
}};

bool ValidNote(int note) {
  return note >= 1 && note <= engine::kDrumNotes;
}

TFormPart* PartEditor() {
  return engine::PartOn ? FormPart() : nullptr;
}

// A dial of the drum panel changed position (on the part editor `form`).
void DrumDialValueChange(TFormPart& form, const DrumDialRow& row) {
  TIcDial& dial = form.DrumDial(row.dial);
  const int position = dial.Digit();
  // Only even volumes: the dial moves to the even value at or below, and
  // that change does the rest.
  if (row.dial == VolumeDial && position % 2 != 0) {
    dial.SetDigit(position & ~1);
    return;
  }
  if (!ValidNote(engine::NotaDrum)) return;
  if (row.dial == PanDial && position == 0) {
    dial.SetDigit(1);
    return;
  }
  const Byte v = static_cast<Byte>(std::clamp(position, 0, 127));
  TDrumNotePar& entry = engine::DrumNotePar[engine::NotaDrum];
  entry.*row.field = v;
  entry.Modificata = true;
  OUT_DATA_MIDI(engine::SelectPart, engine::cc::NrpnMsb, row.msb);
  OUT_DATA_MIDI(engine::SelectPart, engine::cc::NrpnLsb, engine::NotaDrum);
  OUT_DATA_MIDI(engine::SelectPart, engine::cc::DataEntry, v);
  dial.SignalSettings.SetName2(std::to_string(v));
}

bool& OpenFailureShown() {
  static bool shown = false;
  return shown;
}

}  // namespace

void PortNoteOn(int channel, int note, int velocity) {
  midi::TMidiOutputPort& port = Need<LivePort>().port;
  try {
    if (!port.Active()) port.SetActive(true);
    OpenFailureShown() = false;
    port.NoteOn(channel, note, velocity);
  } catch (const midi::EMidiOutputPort& e) {
    // Shown once for a run of failures: a held key repeats them.
    if (!OpenFailureShown()) {
      OpenFailureShown() = true;
      platform::MessageBox(e.what());
    }
  } catch (const std::exception& e) {
    platform::MessageBox(e.what());
  }
}

void AttachDrumNoteEditor(TFormPart& form) {
  for (const DrumDialRow& row : kDials)
    form.DrumDial(row.dial).OnValueChange = [&form, &row](TIcAnalogCControl&) {
      DrumDialValueChange(form, row);
    };
  QObject::connect(&form.DrumSetInst(), &QComboBox::activated, &form,
                   [](int item) { DrumSetInstChange(item); });
}

void DrumSetInstChange(int item) {
  const int note = item + kFirstListNote;
  // A list longer than the note range has items without a note.
  if (item < 0 || !ValidNote(note)) return;
  PortNoteOn(engine::SelectPart - 1, note, kAuditionVelocity);
  engine::NotaDrum = static_cast<Byte>(note);
  VisualizzaDialDrum(note);
}

void VisualizzaDialDrum(int note) {
  TFormPart* form = PartEditor();
  if (!form || !ValidNote(note)) return;
  const TDrumNotePar& entry = engine::DrumNotePar[note];
  // Not guarded: a dial that moves stores, marks and sends the value.
  for (const DrumDialRow& row : kDials) {
    TIcDial& dial = form->DrumDial(row.dial);
    if (dial.Digit() != entry.*row.field) dial.SetDigit(entry.*row.field);
  }
  for (const DrumDialRow& row : kDials) form->DrumDial(row.dial).SignalSettings.SetName2(row.caption);
}

}  // namespace editors
