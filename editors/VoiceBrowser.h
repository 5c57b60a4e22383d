#pragma once
// The voice browser ("Voice") and the files of the instrument data lists
// (editors/lists/DataLists.h reads them). The browser is a modal dialog made
// at start-up and kept until shut-down (Voice_form); it sets the kind and the
// voice of the part SelectPart. The same unit names a song's voices and gives
// the part editor the instruments of a drum set. User-interface thread only.

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editors/Services.h"
#include "editors/lists/DataLists.h"
#include "editors/live/Registry.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace controls {
class TIcColBitBtn;
}  // namespace controls

namespace editors {

// ---------------------------------------------------------------------------
// The data lists

// Where the lists are looked for: FileToLoad in the program folder first,
// then FileToLoad in each of these folders (platform::DataFolders: the
// folder of the executable, the installed data folder and the lists that come
// with the sources). Tests clear it.
std::vector<std::filesystem::path>& DataListFallbackFolders();
// The file of list `fileName`: the first that exists, else the one in the
// program folder.
std::filesystem::path DataListPath(const std::string& fileName);

// File readers: a file that cannot be opened shows " File: <name> not found"
// and gives nothing; a malformed line shows the file, the line and why, and
// the entries before it are kept.
std::vector<std::string> Carica_Famiglie(const std::string& fileName);
std::vector<TVoice> Carica_Sezione(const std::string& fileName, const std::string& section,
                                   ListSyntax syntax);
// The configuration's drum sets (DRUMSET) and live drums (GROOVE).
std::vector<TVoice> Carica_DrumSetList();
std::vector<TVoice> Carica_GrooveList();
// The styles of one family of the style list (STYESLIST).
std::vector<TVoice> Carica_lista_stili(const std::string& section);
// The instruments of the named drum set from DRUMINS ("" stands for
// "STANDARD"). A missing file is reported once until the list is read again.
std::vector<std::string> Carica_lista_strumenti_pecussivi(const std::string& drumSet);
// The sections of the drum sets and live drums of a configuration 0..4.
const char* DrumSetSection(int config);
const char* LiveDrumSection(int config);

// Name lookups by program and bank. Each leaves `name` as it is when its file
// cannot be opened and answers whether it could.
// The first voice written with program + 1 and bank; "Unknown" when none.
bool Get_NomeVoice(int program, int bank, std::string& name);
// The drum set written with `program` and bank; "STANDARD" when none.
bool Get_NomeDRUMSET(int program, int bank, std::string& name);
// The live drum written with `program` and bank; "BACHATA" when none.
bool Get_NomeLiveDrum(int program, int bank, std::string& name);
// The name of part `part`'s voice, drum set ("STANDARD" also puts its
// program and bank to 0) or live drum ("LIVE " + name) from its program and
// bank. When the list cannot be read: "LIVE " for a live drum, "" for a drum
// set, the part's present name for a voice.
std::string Get_nome_parte(int part);

// An FM voice: bank 0 with PC 57 or 84, bank 1 with PC 6, 7, 13 or 112.
bool IsFmVoice(int bank, int pc);

// ---------------------------------------------------------------------------
// The window

// The part-kind pages.
enum class VoicePage { Voice, DrumSet, Drum2, Vocalizer, Preset };
inline constexpr int kVoicePages = 5;

// The voice browser is a modal dialog made at start-up and kept until
// shut-down (Voice_form). It sets the kind of the part SelectPart (voice,
// drum set, live drum, harmonizer part, voice preset), lists the matching
// entries, lets the instrument play an entry (nothing stored) and applies the
// chosen one to the part. The same unit names a song's voices when a song is
// opened (Get_nome_parte) and gives the part editor the instruments of a
// drum set (Carica_lista_strumenti_pecussivi). User-interface thread only.
class TVoice_form : public QDialog, private Uses<IDesktop, IOutput, IToolWindows> {
 public:
  static constexpr int kWidth = 470;
  static constexpr int kHeight = 330;
  static constexpr const char* kHelpPage = "help/gm_parts.html";

  explicit TVoice_form(QWidget* parent = nullptr);
  ~TVoice_form() override;
  TVoice_form(const TVoice_form&) = delete;
  TVoice_form& operator=(const TVoice_form&) = delete;

  // Each time the window is shown: the configuration's buttons, then the
  // page of the part's kind, its messages included, showing the part's
  // stored entry selected (a voice or preset in its family).
  void FormActivate();
  // The page buttons: the part SelectPart takes the page's kind.
  void PageClick(VoicePage page);
  void FamilyClick();
  void VoiceClick();
  void IcColBitBtn1Click();  // OK
  void IcColBitBtn2Click();  // Cancel
  void HelpBtnClick();
  // Every way out but OK (Cancel, Escape, the title bar's close box): the
  // instrument goes back to the part's stored voice after the auditions.
  void reject() override;
  void setVisible(bool visible) override;

  // The entries of the Voice list, in list order.
  const std::vector<TVoice>& Voci_nella_Famiglia() const { return voci_; }

  QListWidget& Family() const { return *family_; }
  QListWidget& Voice() const { return *voice_; }
  controls::TIcColBitBtn& PageButton(VoicePage page) const {
    return *pageBtns_.at(static_cast<std::size_t>(page));
  }
  QPushButton& Button1() const { return *cancel_; }  // "Cancel"
  QPushButton& Button2() const { return *help_; }    // "Help"
  QPushButton& Button3() const { return *ok_; }      // "OK"

 protected:
  void showEvent(QShowEvent* event) override;
  // Enter in the lists presses OK.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ClearLists();
  void FillVoiceList(std::vector<TVoice> entries);
  void SelectFirst(QListWidget& list);
  void VocalizerPage();
  // Selects the part's stored entry in the lists of `page`, without a sound.
  void SelectStoredEntry(VoicePage page);
  int SelectedEntry() const;
  // A user selection of a list item; clicking the selected item again
  // counts too.
  void ConnectUserClicks(QListWidget& list, void (TVoice_form::*handler)());

  QListWidget* family_ = nullptr;
  QListWidget* voice_ = nullptr;
  QGroupBox* partType_ = nullptr;
  std::vector<controls::TIcColBitBtn*> pageBtns_;
  QPushButton* cancel_ = nullptr;
  QPushButton* help_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::vector<TVoice> voci_;
  std::optional<QPoint> lastPlace_;  // where the window's area was when it last closed
};

// The voice browser while it exists, else null.
TVoice_form* Voice_form();

}  // namespace editors
