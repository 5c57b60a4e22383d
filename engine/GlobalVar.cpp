/*
 * Resets the shared transport, loop and live-event state, and copies part and drum-group set-up
 * between the edited model and the held song header.
 */
#include "engine/GlobalVar.h"

#include "engine/LiveRing.h"

namespace engine {

void Inizializzazione_variabili_globali() {
  Update_event_from_midifile = false;
  SelectPart = 1;
  Buffer_Eventi_MIDI().Reset();
  Buffer_SysEx_MIDI().Reset();
  Display_Dinamic_Bar.fill(0);
  fsPlayBtn = false;
  fsStopBtn = false;
  fsAvantiBtn = false;
  fsDietroBtn = false;
  fsRecBtn = false;
  fsMidifileOpen = false;
  fsplaying = false;
  fsStop = false;
  fsRec = false;
  fsUserBarPositionControl = false;
  // TGlobalVar starts these six at 0; they become 10/1/1 and 1/1/1 only here.
  edBarRiloop = 10;
  edBeatRiloop = 1;
  edTickRiloop = 1;
  inBarRiloop = 1;
  inBeatRiloop = 1;
  inTickRiloop = 1;
}

namespace {

// Copies one part record but leaves the target's mono and legato switches.
void CopyPartKeepingMonoLegato(const TParte& from, TParte& to) {
  // Kept aside because the whole-record assignment overwrites both: a target with Mono true stays
  // mono even when the source has false.
  const bool mono = to.Mono;
  const bool legato = to.Legato;
  to = from;
  to.Mono = mono;
  to.Legato = legato;
}

}  // namespace

void Salva_header() {
  for (int n = 1; n <= kParts; ++n) CopyPartKeepingMonoLegato(Parte[n], Header_Parte[n]);
  // Whole groups, Mute and Solo included.
  Header_ParteDrum = ParteDrum;
  Header_ParteDrum2 = ParteDrum2;
}

void Carica_header() {
  for (int n = 1; n <= kParts; ++n) CopyPartKeepingMonoLegato(Header_Parte[n], Parte[n]);
  ParteDrum = Header_ParteDrum;
  ParteDrum2 = Header_ParteDrum2;
}

}  // namespace engine
