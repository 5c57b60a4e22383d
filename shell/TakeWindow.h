#pragma once
// The take window "Take": per MIDI channel, how many messages the take just
// recorded holds; "Confirm Take" merges the take into the working copy and
// reloads the player, "Discard" drops it. At most one exists (TakeOn). Also
// the links between the take recorder (engine/Take.h) and the rest of the
// program. User-interface thread only.

#include <QWidget>
#include <string>

#include "editors/Services.h"
#include "editors/live/LiveSender.h"
#include "editors/live/Registry.h"

class QGroupBox;
class QMdiArea;
class QPushButton;
class QTreeWidget;

namespace shell {

// The links that join the take recorder (engine/Take.h) to the rest of
// the program: the live sender records through TakeRecorder(), and the
// transport bar reaches the recorder and this window through the main
// window's services (ClearOverdubCounts, TakeRecorded, ... below serve them).
// The window's Confirm and Help go through the same services
// (editors/Services.h).
class TTake : public QWidget, private editors::Uses<editors::IDesktop, editors::ISongControl> {
  Q_OBJECT
 public:
  static constexpr int kWidth = 366;
  static constexpr int kHeight = 305;
  static constexpr int kLeft = 240;
  static constexpr int kTop = 300;

  // FormCreate: TakeOn set.
  explicit TTake(QWidget* parent = nullptr);
  ~TTake() override;

  // FormCreate found no take window open: the opener places it at
  // (kLeft, kTop).
  bool PlaceAtDefault() const { return placeAtDefault_; }

  QGroupBox* GroupBox1 = nullptr;  // "Midi Data Info"
  QTreeWidget* lvTakes = nullptr;  // "Name", "Channel", "Data Size", with check boxes
  QPushButton* Button1 = nullptr;  // "Confirm Take"
  QPushButton* Button2 = nullptr;  // "Discard"
  QPushButton* Button3 = nullptr;  // "Help"

  // Show and activate: one row per channel that holds recorded messages.
  void FormShow();
  // "Confirm Take".
  void Button1Click();
  // "Discard".
  void Button2Click();
  // "Help".
  void Button3Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;  // FormClose

 private:
  // Closes the window (its MDI frame with it).
  void CloseWindow();

  bool placeAtDefault_ = false;
};

// The take window while it exists.
TTake* Take();

// Makes the take window in `area`, placed and shown (nothing when it exists
// or there is no area). Returns it.
TTake* OpenTakeWindow(QMdiArea* area);

// A take belongs to the song it was recorded on: when that song is closed,
// the take window closes and the take is emptied.
void DiscardTake();

// The recorder the live sender records through while Rec is down; the main
// window provides it.
editors::ITakeRecorder& TakeRecorder();

// What Rec asks of the take recorder. While the take window is open a take
// waits there: what Rec records then joins it, so that the window always
// lists what Confirm merges.
// Rec pressed: the per-channel recording counts cleared, unless a take waits.
void ClearOverdubCounts();
// Rec released: something was recorded; the waiting take's window shows it.
bool TakeRecorded();
// Nothing was recorded: the recorded list freed, unless a take waits.
void FreeRecordedList();

}  // namespace shell
