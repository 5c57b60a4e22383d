#pragma once
// The cut-events dialogs. In the modal "Cut Events" window the user ticks the
// parts of the open song to cut and, per part, chooses the event kinds in the
// modal "Events Filter" dialog; "Cut Events" then reads the working copy
// again in the merge's cut mode, writes it back and reloads it into the
// player. The choices live in Cut_event_flag, Cut_filter and
// Part_index_Filter; CutEventOn is set exactly while the window is shown and
// selects the cut mode of the merge.

#include <QDialog>
#include <array>
#include <string>

#include "editors/Services.h"
#include "editors/live/Registry.h"
#include "engine/GlobalVar.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace kit {
class TKitDockButton;
class TKitForm;
}  // namespace kit

namespace shell {

class TMain;

// What a part's filter holds before the user chooses: the seven controller
// kinds and program change.
engine::TFilter DefaultCutFilter();

// "Events Filter": the event kinds to cut from part Part_index_Filter.
class TEvent_filter : public QDialog {
  Q_OBJECT
 public:
  explicit TEvent_filter(QWidget* parent = nullptr);

  // "Control Change"
  QCheckBox* Bank = nullptr;        // "CC 0 Bank"
  QCheckBox* Volume = nullptr;      // "CC 7 Volume"
  QCheckBox* Pan = nullptr;         // "CC 10 Pan"
  QCheckBox* Reverb = nullptr;      // "CC 91 Reverb"
  QCheckBox* Chorus = nullptr;      // "CC 93 Chorus"
  QCheckBox* Expression = nullptr;  // "CC 11 Expression"
  QCheckBox* Wha = nullptr;         // "CC 84,85 Wha wha"
  // "General"
  QCheckBox* Program_ch = nullptr;   // "Program Change"
  QCheckBox* Key_aft = nullptr;      // "Key Aftertouch"
  QCheckBox* channel_aft = nullptr;  // "Channel Aftertouch"
  QCheckBox* wheel = nullptr;        // "Pitch Bend"
  // "Special": set for every part when ticked
  QCheckBox* Text = nullptr;
  QCheckBox* Lyrics = nullptr;
  QCheckBox* SysEx = nullptr;
  QPushButton* OK = nullptr;
  QPushButton* Cancel = nullptr;
  QPushButton* Help = nullptr;  // no action
  // Keeps the dialog at its size.
  kit::TKitForm* KitForm1 = nullptr;

  // The part's entry is put to the defaults, and the boxes show it.
  void FormShow();
  void OkClick();
  void CancelClick();
};

// "Cut Events".
class TCut_event : public QDialog, private editors::Uses<editors::IDesktop, editors::ISongControl> {
  Q_OBJECT
 public:
  explicit TCut_event(QWidget* parent = nullptr);
  ~TCut_event() override;

  // ch[n - 1] is the box "Channel n" of part n.
  std::array<QCheckBox*, engine::kParts> ch{};
  // KitDockButton[k - 1] is filter button k; see PartOfFilterButton. They
  // stand beside the boxes without being attached to them: plain glyph push
  // buttons.
  std::array<kit::TKitDockButton*, engine::kParts> KitDockButton{};
  QGroupBox* GroupBox1 = nullptr;  // "Tracks \ Channel"
  QPushButton* Button1 = nullptr;  // "Select All"
  QPushButton* Button2 = nullptr;  // "Deselect All"
  QPushButton* Button4 = nullptr;  // "Cut Events"
  QPushButton* Button5 = nullptr;  // "Cancel"
  QPushButton* Button3 = nullptr;  // "Help"
  // Keeps the dialog at its size.
  kit::TKitForm* KitForm1 = nullptr;

  // Filter buttons 8, 7, .. 1 belong to parts 1 .. 8, buttons 9 .. 16 to
  // parts 9 .. 16.
  static int PartOfFilterButton(int button);

  // FormShow, then the window modally (through the program's services).
  int ShowModal();
  void FormShow();
  void Button1Click();
  void Button2Click();
  // The cut pass.
  void Button4Click();
  void Button5Click();
  void Button3Click();
  // Filter button `button` (1..16).
  void KitDockButtonClick(int button);
  // The filter of `part`, modally.
  void visualizza_cut_filter(int part);

  // Closing, however it happens, ends the cut mode.
  void done(int result) override;
};

// Song > "Cut Events": the Cut Events window, when a song is open and does
// not play.
void Cut_Events1Click(QWidget& owner);

}  // namespace shell
