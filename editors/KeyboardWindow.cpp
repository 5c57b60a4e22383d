/*
 * Plays the selected part from an on-screen keyboard and lets other windows mark its keys without
 * playing them. The constructor builds the keys, fixes the window size from them and then
 * registers the window; the marking functions at the end look it up and do nothing when there is
 * none. A pressed key goes to the output port and, on a drum part, also becomes the current drum
 * note.
 */
#include "editors/KeyboardWindow.h"

#include <QMdiSubWindow>

#include "controls/Keys.h"
#include "editors/DrumNoteEditor.h"
#include "editors/PartEditor.h"
#include "editors/Services.h"
#include "editors/SingleWindow.h"
#include "engine/GlobalVar.h"

namespace editors {
namespace {

SingleWindow<TKeyboardForm>& Instance() {
  static SingleWindow<TKeyboardForm> window(&engine::KeyboardOn);
  return window;
}

TKeyboardForm* Existing() {
  return Instance().Existing();
}

}  // namespace

TKeyboardForm* KeyboardForm() {
  return Instance().Get();
}

TKeyboardForm::TKeyboardForm(QWidget* parent) : QWidget(parent) {
  setObjectName("KeyboardForm");
  setWindowTitle("Keyboard");

  panel1_ = new QWidget(this);
  panel1_->setObjectName("Panel1");
  keys_ = new controls::TKeys(panel1_);
  keys_->setName("Keys1");
  keys_->SetBaseOctave(kBaseOctave);
  keys_->setBounds(kKeysLeft, 0, kKeysWidth, kKeysHeight);
  keys_->OnNoteOn = [this](controls::TKeys&, int note, int velocity) { Keys1NoteOn(note, velocity); };
  keys_->OnNoteOff = [this](controls::TKeys&, int note, int) { Keys1NoteOff(note); };

  ResizeFromCreate = true;
  FormResize();
  ResizeFromCreate = false;

  Instance().Claim(*this);
}

TKeyboardForm::~TKeyboardForm() {
  Instance().Release(*this);
}

// Needs the keys' bounds set first: a width of 680 less the 30 hidden on the left gives 650.
void TKeyboardForm::FormResize() {
  // The part of the keyboard left of the panel's edge is not shown; the
  // frame's title bar and borders come on top of this size.
  const int w = keys_->width() + kKeysLeft;
  const int h = keys_->height();
  setFixedSize(w, h);
  panel1_->setGeometry(0, 0, w, h);
}

QPoint TKeyboardForm::Placement() {
  return {kLeft, Need<IDesktop>().ScreenWidth() < 1024 ? kTopSmallScreen : kTop};
}

void TKeyboardForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  // Places the window once per sub-window, so showing it again keeps the spot the user moved it
  // to.
  if (!sub || placedIn_ == sub) return;
  placedIn_ = sub;
  sub->move(Placement());
}

void TKeyboardForm::Keys1NoteOn(int note, int velocity) {
  // Parts count from 1, the port's channels from 0: part 10 plays on channel 9.
  PortNoteOn(engine::SelectPart - 1, note, velocity);
  if (!engine::Parte[engine::SelectPart].DrumPart) return;
  // Note 0 means "no drum note chosen": it is played but not edited.
  if (note < 1 || note > engine::kDrumNotes) return;
  // Stored even while the part editor is closed, which selects this note at its next drum refresh.
  engine::NotaDrum = static_cast<engine::Byte>(note);
  if (TFormPart* form = engine::PartOn ? FormPart() : nullptr) {
    form->Visualizza_stato_DrumInst(note);
    VisualizzaDialDrum(note);
  }
}

void TKeyboardForm::Keys1NoteOff(int note) {
  PortNoteOn(engine::SelectPart - 1, note, 0);
}

void KeyboardPressNote(int note) {
  if (TKeyboardForm* w = Existing()) w->Keys1().PressNote(note, 0, false);
}

void KeyboardReleaseNote(int note) {
  if (TKeyboardForm* w = Existing()) w->Keys1().ReleaseNote(note, false);
}

void KeyboardAllNotesOff() {
  if (TKeyboardForm* w = Existing()) w->Keys1().AllNotesOff(false);
}

void CloseKeyboard() {
  Instance().Close();
}

}  // namespace editors
