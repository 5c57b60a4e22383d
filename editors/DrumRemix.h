#pragma once
// The drum remix panel "Drum Remix": the instrument's drum remix (a style
// family and style, the arranger variation, fills, muted drums, on or off),
// stored in the set-up model's drum remix state; a choice reaches the
// instrument only while the remix switch ("Active") is on. A plain widget in
// the main window's MDI area; at most one exists (DrumRemixForm) and RemixOn is
// set while it does. User-interface thread only.

#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "editors/VoiceBrowser.h"

class QListWidget;
class QPushButton;

namespace controls {
class TIcColBitBtn;
class TIcLED;
}  // namespace controls

namespace kit {
class TKitButtonPanel;
class TKitForm;
class TKitSpeedButton;
class TKitTechnicalLine;
}  // namespace kit

namespace editors {

// The family buttons, in button order: caption and the style-list section
// each loads.
struct RemixFamily {
  const char* caption;
  const char* section;
};
inline constexpr std::array<RemixFamily, 10> kRemixFamilies{{
    {"Beat", "Beat"},
    {"Dance", "Dance"},
    {"Party", "Party"},
    {"Folk", "Folk"},
    {"Swing", "Swing"},
    {"Latin", "Latin"},
    {"Pop&Funk", "Pop&Funk"},
    {"Ori./Countr.", "Oriental/Cntry"},
    {"Rock&Soul", "Rock&Soul"},
    {"Rock&Roll", "Rock&Roll"},
}};

// The drum remix panel "Drum Remix": drives the instrument's drum remix. The
// user picks one of ten style families, a style of the family (from the style
// list STYESLIST of the instrument data lists), the arranger variation A..D,
// fills 1..4 and which drums to mute, and switches the remix on or off.
//
// Every choice is stored in the set-up model's drum remix state
// (Style_nella_Famiglia, StyleIndex, Arranger, MuteDrum, RemixActive), which
// the remaster writer puts into a saved song while RemixActive is set. Unlike
// the other editors a choice reaches the instrument only while the remix
// switch ("Active") is on.
//
// Browsing a family fills the window's own list; the model takes the family's
// styles only when one of them is chosen, so that StyleIndex always names the
// style the user chose. With no style chosen in the list, nothing is sent.
class TDrumRemixForm : public QWidget {
 public:
  static constexpr int kWidth = 456;
  static constexpr int kHeight = 258;
  static constexpr int kArrangers = 4;
  static constexpr int kFills = 4;
  static constexpr int kMutes = 3;
  static constexpr int kFamilies = static_cast<int>(kRemixFamilies.size());
  static constexpr int kRules = 10;

  explicit TDrumRemixForm(QWidget* parent = nullptr);
  ~TDrumRemixForm() override;
  TDrumRemixForm(const TDrumRemixForm&) = delete;
  TDrumRemixForm& operator=(const TDrumRemixForm&) = delete;

  // Switches and lamps from the model.
  void Setta_Arranger_Corrente();
  void Setta_MuteDrum_Corrente();
  // Family `index` (0..9): its styles in StyleList.
  void cambia_famiglia(int index);
  // Section `name` of the style list in StyleList; the model is not touched.
  void Carica_lista_stili(const std::string& name);

  // The handlers. Arranger x = 1..4 (A..D), fill n = 1..4, mute m = 1..3
  // (all, song, style), family index 0..9.
  void ArrBtnClick(int x);
  void FillBtnClick(int n);
  void MuteBtnClick(int m);
  void StyleListClick();
  void ActiveBtnClick();
  void FamilyClick(int index);
  void FormShow();
  void FormResize();
  void Button1Click();  // "Close"

  // The styles StyleList shows, in list order.
  const std::vector<TVoice>& ListedStyles() const { return styles_; }

  // Components, numbered as the handlers number them.
  kit::TKitButtonPanel& FamSel() const { return *FamSel_; }
  kit::TKitSpeedButton& FamilyButton(int index) const;
  // KitTechnicalLine1..10: the short rules beside the group captions.
  kit::TKitTechnicalLine& Rule(int n) const { return *rules_.at(static_cast<std::size_t>(n - 1)); }
  QListWidget& StyleList() const { return *StyleList_; }
  controls::TIcColBitBtn& ArrBtn(int x) const { return *arrBtns_.at(static_cast<std::size_t>(x - 1)); }
  controls::TIcLED& ArrLed(int x) const { return *arrLeds_.at(static_cast<std::size_t>(x - 1)); }
  controls::TIcColBitBtn& FillBtn(int n) const { return *fillBtns_.at(static_cast<std::size_t>(n - 1)); }
  controls::TIcColBitBtn& MuteBtn(int m) const { return *muteBtns_.at(static_cast<std::size_t>(m - 1)); }
  controls::TIcLED& MuteLed(int m) const { return *muteLeds_.at(static_cast<std::size_t>(m - 1)); }
  controls::TIcColBitBtn& ActiveBtn() const { return *ActiveBtn_; }
  QPushButton& Button1() const { return *Button1_; }  // "Close"
  QPushButton& Button3() const { return *Button3_; }  // "Help"
  kit::TKitForm& FormExtension() const { return *KitForm_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The style message for the style chosen in the list; nothing when none is.
  void SendSelectedStyle();

  kit::TKitButtonPanel* FamSel_ = nullptr;
  std::array<kit::TKitTechnicalLine*, kRules> rules_{};
  QListWidget* StyleList_ = nullptr;
  std::array<controls::TIcColBitBtn*, kArrangers> arrBtns_{};
  std::array<controls::TIcLED*, kArrangers> arrLeds_{};
  std::array<controls::TIcColBitBtn*, kFills> fillBtns_{};
  std::array<controls::TIcColBitBtn*, kMutes> muteBtns_{};
  std::array<controls::TIcLED*, kMutes> muteLeds_{};
  controls::TIcColBitBtn* ActiveBtn_ = nullptr;
  QPushButton* Button1_ = nullptr;
  QPushButton* Button3_ = nullptr;
  kit::TKitForm* KitForm_ = nullptr;
  std::vector<TVoice> styles_;
};

// The panel while it exists, else null.
TDrumRemixForm* DrumRemixForm();

}  // namespace editors
