#pragma once
// The transport bar "Transport Bar": a small borderless window on top of the
// main window with the transport buttons, the song-position bar, the position,
// time and tempo displays and the output meter; and its dialogs "Goto
// Position", "Time Adjust" (the playback tempo) and "Loop". Play started in
// the song's first bar sends the held set-up first. User-interface thread
// only.

#include <QCursor>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>

#include "controls/IcColBitBtn.h"
#include "controls/LedLadder.h"
#include "editors/Services.h"
#include "editors/live/LiveSender.h"
#include "editors/live/Registry.h"
#include "kit/KitFormExt.h"
#include "midi/display/PosDisplay.h"
#include "midi/display/TimeDisplay.h"
#include "platform/gui/Bitmap.h"
#include "shell/LiveDisplayControl.h"
#include "shell/song/SongServices.h"

class QLabel;
class QPushButton;
class QRubberBand;
class QSlider;
class QSpinBox;

namespace kit {
class TKitBackPanel;
class TKitSimpleLabel;
}  // namespace kit

namespace shell {

class Tplay_bar;

// Parts 1..16 in order: all sounds off (CC 120), reset all controllers
// (CC 121) and all notes off (CC 123), each with value 0, through the live
// sender. Also Settings > "Reset Devices".
void All_Note_off_by_Control();

// Pictures of Play_bar_ImmList (40 x 20 each).
enum PlayBarPicture : int {
  picAvantiUp = 0,
  picDietroUp = 1,
  picPlayUp = 2,
  picStopUp = 3,
  picRecUp = 4,
  picStopDown = 5,
  picAvantiDown = 6,
  picDietroDown = 7,
  picPlayDown = 8,
  picRecDown = 9,
  picGoto = 10,
};
inline constexpr int kPlayBarPictures = 11;

// "Goto Position": the position to go to, bar and beat from 1.
class TGotoPositionDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TGotoPositionDlg(QWidget* parent = nullptr);
  QSpinBox* edBar = nullptr;   // 1..10000
  QSpinBox* edBeat = nullptr;  // 1..32
  QSpinBox* edTick = nullptr;  // 0..999
  // OK: accepted when every edit holds a whole number; otherwise the
  // conversion error is shown and the dialog stays.
  void OKBtnClick();
};

// "Time Adjust": the playback tempo in percent, not modal.
class TfmPlaybackTempo : public QWidget, private editors::Uses<editors::IDesktop, SongPlayer> {
  Q_OBJECT
 public:
  TfmPlaybackTempo(QLabel& bpm, QWidget* parent = nullptr);
  QSlider* TrackBar1 = nullptr;  // 1..500, ticks every 10
  QLabel* Panel1 = nullptr;      // the percentage
  QPushButton* btnReset = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* Help = nullptr;

  // The percentage shown, given to the player and applied to the tempo label.
  // Keys on the track bar store nothing more: OLD_MIDIFILE_BPM follows only
  // the song's own tempo (see TLiveDisplay::DisplayCurrentPosition).
  void TrackBar1Change();
  void btnResetClick();
  void btnCloseClick();
  void HelpClick();

 private:
  SongPlayer& player_ = Need<SongPlayer>();
  QLabel& bpm_;
};

// "Loop": loop start (bar, beat, tick) and end (bar, beat, tick).
class TRiloopForm : public QDialog, private editors::Uses<SongPlayer, TLiveDisplayControl> {
  Q_OBJECT
 public:
  explicit TRiloopForm(Tplay_bar& bar);
  QSpinBox* inBar = nullptr;      // 1..10000
  QSpinBox* inBeat = nullptr;     // 1..32
  QSpinBox* inTick = nullptr;     // 0..999
  QSpinBox* edBarEnd = nullptr;   // 1..10000
  QSpinBox* edBeatEnd = nullptr;  // 1..10000
  QSpinBox* edTickEnd = nullptr;  // 0..999

  // FormShow, the dialog run modally, FormClose.
  int ShowModal();
  // The edits show the loop globals; the loop is not applied.
  void FormShow();
  // OK: reads and checks the six edits; when they are whole numbers and the
  // start is not after the end, stores them, jumps to the loop start, applies
  // the loop and closes. Otherwise reports and stays open, changing nothing.
  void BitBtn3Click();
  // Unless the loop was applied, the transport bar's Loop switch is released.
  void FormClose();

 private:
  Tplay_bar& bar_;
};

// The transport bar "Transport Bar": a small borderless window that stays on
// top of the main window with the transport buttons (fast forward, rewind,
// play, stop, record, go to, loop, panic), the song-position bar, the
// bar:beat:tick and time displays, the tempo label and the output meter;
// and its dialogs "Goto Position", "Time Adjust" (the playback tempo) and
// "Loop".
//
// Play started while the song stands in its first bar sends the held set-up
// to the instrument before the song starts. The live sender reads the Rec
// button and the song position through State() and lights OutMeter through
// the bar (editors::IOutputMeter). Everything runs on the user-interface
// thread.
class Tplay_bar : public QWidget,
                  public editors::IOutputMeter,
                  private editors::Uses<editors::IDesktop, editors::IOutput, editors::ISongControl,
                                        editors::ITakeControl, SongPlayer, TLiveDisplayControl> {
  Q_OBJECT
 public:
  // FormCreate.
  explicit Tplay_bar(QWidget* parent = nullptr);
  ~Tplay_bar() override;

  // What the live sender reads: Rec down, and the song-position bar.
  const editors::ITransportState& State() const { return state_; }
  // editors::IOutputMeter: the meter timer on; OutMeter's position.
  void EnableMeterTimer() override;
  void SetOutMeter(int position) override;

  // For the song workflow: Play is down; Play, Rec, Stop, fast forward and
  // rewind released; a song was loaded and the player stands at its start.
  bool PlayDown() const;
  void ReleaseButtons();
  void SongLoaded(int lastBar);

  // ---- components
  // The client area: a framed panel holding the controls; dragging it
  // moves the bar.
  kit::TKitBackPanel* Panel1 = nullptr;
  controls::TIcColBitBtn* AvantiBtn = nullptr;
  controls::TIcColBitBtn* DietroBtn = nullptr;
  controls::TIcColBitBtn* PlayBtn = nullptr;
  controls::TIcColBitBtn* StopBtn = nullptr;
  controls::TIcColBitBtn* RecBtn = nullptr;
  controls::TIcColBitBtn* GotoPos = nullptr;
  controls::TIcColBitBtn* Riloop = nullptr;
  controls::TIcColBitBtn* Panic = nullptr;
  QSlider* SongPosition = nullptr;  // current bar from 0
  midi::display::TPosDisplay* PosDisplay = nullptr;
  midi::display::TTimeDisplay* TimeDisplay = nullptr;
  QLabel* BPM = nullptr;
  controls::TLedLadderR* OutMeter = nullptr;
  // The captions over the position and time displays and the meter; the
  // first two also drag the bar.
  kit::TKitSimpleLabel* PosLabel = nullptr;      // "Pos."
  kit::TKitSimpleLabel* TotTimeLabel = nullptr;  // "Tot.Time"
  kit::TKitSimpleLabel* OutLabel = nullptr;      // "Out"
  std::array<platform::Bitmap, kPlayBarPictures> Play_bar_ImmList;
  TRiloopForm* RiloopForm = nullptr;           // the loop dialog, made with the bar
  QPointer<TfmPlaybackTempo> fmPlaybackTempo;  // the tempo window while it exists

  // The picture a button shows (-1: none yet).
  int Picture(const controls::TIcColBitBtn* button) const;

  // ---- handlers
  void PlayBtnClick();
  void PlayBtnStatusChanged();
  void PlayBtnMouseDown();
  void StopBtnClick();
  void StopBtnStatusChanged();
  void StopBtnMouseDown();
  void AvantiBtnClick();
  void AvantiBtnStatusChanged();
  void AvantiBtnMouseDown();
  void DietroBtnClick();
  void DietroBtnMouseDown();
  void DietroBtnMouseUp();
  void RecBtnClick();
  void RecBtnStatusChanged();
  void RecBtnMouseDown();
  void GotoPosClick();
  void RiloopClick();
  void PanicMouseDown();
  void PosDisplayBoxClicked(platform::MouseButton button, int box);
  void SongPositionKeyDown();
  void SongPositionKeyUp();
  // The space bar's release can no longer reach the track bar (it lost the
  // focus, or it was hidden): the user's hold on the bar ends where it is.
  void SongPositionReleaseLost();

  // ---- the main window's Song menu
  void Start1Click();
  void End1Click();
  void Position1Click();
  // The position display and the song-position bar show where the player
  // stands now.
  void ShowPlayerPosition();
  // At the song's end (its last channel message) Play and Rec would play
  // and record nothing: says so and returns true; `button` names the button
  // pressed.
  bool RefusedAtSongEnd(const char* button);
  void PlaybackTempo1Click();

  // Runs a modal dialog through the links.
  int ExecModal(QDialog& dialog);
  // Puts a dialog the bar opens above the bar, or below it where there is
  // no room above: never over the bar's displays.
  void PlaceClearOfDisplays(QWidget& dialog) const;

  // Where the bar stands until the user moves it, on a screen of that size:
  // clear of every control of the tool windows at their own places.
  static QPoint DefaultPlace(QSize screen);
  // The bar's place is kept in `file` from one run to the next: read when
  // the bar is first shown, written when it goes.
  void KeepPlaceIn(const std::filesystem::path& file);
  // Releases a switch from code (its status handler runs, its click does not).
  static void Release(controls::TIcColBitBtn* button);

 protected:
  void resizeEvent(QResizeEvent* event) override;  // FormResize
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;  // FormShow
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TransportState : public editors::ITransportState {
   public:
    explicit TransportState(const Tplay_bar& bar) : bar_(bar) {}
    bool RecDown() const override;
    int SongPosition() const override;

   private:
    const Tplay_bar& bar_;
  };

  bool SongOpen() const;
  void SetPicture(controls::TIcColBitBtn* button, int index);
  void Repaint(controls::TIcColBitBtn* button);
  // Play went up by the user (or Panic): the other buttons released, the song stopped.
  void PlayReleasedByUser();
  // The song plays with the output silenced while the player positions itself.
  void PlaySilently();
  // The output device can take the song (the user has been told when not).
  bool OutputReady() const;
  // Rec cannot start (no song, no output): it goes back up, and so does the
  // picture of Play that its press showed down.
  void RecRefused();
  void SendPlaySetUp();
  void BuildButtons();
  void FormCreate();
  void Panel1MouseDown(QPoint global);
  void Panel1MouseMove(QPoint global);
  void Panel1MouseUp(QPoint global);

  SongPlayer& player_ = Need<SongPlayer>();
  TransportState state_{*this};
  // Keeps the bar's place (see KeepPlaceIn).
  kit::TKitForm* KitForm1 = nullptr;
  // The space bar went down on the track bar and has not come up there.
  bool spaceHeld_ = false;
  // Moving the bar with the mouse.
  bool dragging_ = false;
  bool refusingRec_ = false;  // Rec goes up again after a refused press: no take
  QPoint dragStart_;
  QRect dragFrame_;
  std::unique_ptr<QRubberBand> dragRect_;
  QCursor savedCursor_;
};

}  // namespace shell
