#pragma once
// The voice browser ("Voice") and the instrument data lists it reads.
//
// The data lists are plain text files in the folder FileToLoad of the program
// folder, one set per program configuration (their names are the engine's
// FAMIGLIE, VOICES, FAMPRES, VOICESPRESET, DRUMSET, GROOVE, DRUMINS and
// STYESLIST). Every list is untrusted input: lines are read with a bounded
// length, a section gives at most 128 entries, a number field must be a
// decimal number within the MIDI data range, and a short or malformed line
// never reads past its end. Names are single-byte (Latin-1) text and come out
// as UTF-8.
//
//   families          one family name per line
//   sections          a line "[name]" starts the section "name"
//   entries           name#text[bank|program]   voices, voice presets, styles
//                     name#text[b|program]      drum sets and live drums (b one character)
//   drum instruments  one name per line, the first for note 17
//
// The voice browser is a modal dialog made at start-up and kept until
// shut-down (Voice_form). It sets the kind of the part SelectPart (voice,
// drum set, live drum, harmonizer part, voice preset), lists the matching
// entries, lets the instrument play an entry (nothing stored) and applies the
// chosen one to the part. The same unit names a song's voices when a song is
// opened (Get_nome_parte) and gives the part editor the instruments of a
// drum set (Carica_lista_strumenti_pecussivi). User-interface thread only.

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One entry of a list: its name, the program to send (0-based) and the bank.
struct TVoice {
  std::string Nome;
  std::uint8_t PC = 0;
  std::uint8_t Bank = 0;
  friend bool operator==(const TVoice&, const TVoice&) = default;
};

// A section gives at most this many entries; later ones are left out.
inline constexpr int kMaxListEntries = 128;
// The drum-instrument list of a drum set names notes 17 to 127.
inline constexpr int kFirstDrumInstrumentNote = 17;
inline constexpr int kMaxDrumInstruments = 128 - kFirstDrumInstrumentNote;
// Longer lines are cut here; the rest of the line is skipped.
inline constexpr std::size_t kMaxListLine = 1024;

// How the entry lines of a list are read.
enum class ListSyntax {
  Voice,     // voices and voice presets: [bank|program], program counted from 1 (0 read as 1)
  Style,     // styles: [bank|program], the program as sent
  DrumSet,   // drum sets: [b|program], b one character, program counted from 1 (0 read as 1)
  LiveDrum,  // live drums: as drum sets; the program sent is the one written
};

// What a reading gave: the entries (or names) read and, when the reading
// stopped at a malformed line, why ("line 7: bad number \"x1\"").
template <class T>
struct ListRead {
  std::vector<T> items;
  std::string error;
};

// Reads lines of at most kMaxListLine characters, without their CR LF or LF.
class ListLineReader {
 public:
  explicit ListLineReader(std::istream& in) : in_(in) {}
  bool Next(std::string& line);
  int LineNumber() const { return lineNumber_; }

 private:
  std::istream& in_;
  int lineNumber_ = 0;
};

// The section name of a header line ("[Piano]" gives "Piano"); none for a
// line that is not a header.
std::optional<std::string> SectionName(std::string_view line);

// Family file: every line a family name, in file order.
ListRead<std::string> ReadFamilies(std::istream& in);
// The entries of section `section`.
ListRead<TVoice> ReadSection(std::istream& in, std::string_view section, ListSyntax syntax);
// The instruments of drum set `drumSet`, the first for note 17.
ListRead<std::string> ReadDrumInstruments(std::istream& in, std::string_view drumSet);
// The name of the first entry anywhere in the file whose written program is
// `program` and whose bank is `bank`; none when no entry has them.
ListRead<std::string> FindEntryName(std::istream& in, int program, int bank, ListSyntax syntax);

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

// What the voice browser needs of windows built elsewhere; an empty entry
// does nothing.
struct VoiceBrowserLinks {
  // Main window: the player's track outputs take each part's bank and
  // program (called while FApri_senza_patch is raised).
  std::function<void()> setPatchForPosition;
  // Drum-note editor (keyboard window): loads the drum-note dials for `note`.
  std::function<void(int note)> visualizzaDialDrum;
  // Main window: opens a local help page with the shell's "open".
  std::function<void(const std::string& page)> openHelp;
};
VoiceBrowserLinks& VoiceBrowserHooks();

// The part-kind pages.
enum class VoicePage { Voice, DrumSet, Drum2, Vocalizer, Preset };
inline constexpr int kVoicePages = 5;

class TVoice_form : public QDialog {
 public:
  static constexpr int kWidth = 470;
  static constexpr int kHeight = 330;
  static constexpr const char* kHelpPage = "help/gm_parts.html";

  explicit TVoice_form(QWidget* parent = nullptr);
  ~TVoice_form() override;
  TVoice_form(const TVoice_form&) = delete;
  TVoice_form& operator=(const TVoice_form&) = delete;

  // Each time the window is shown: the configuration's buttons, then the
  // page of the part's kind, its messages included.
  void FormActivate();
  // The page buttons: the part SelectPart takes the page's kind.
  void PageClick(VoicePage page);
  void FamilyClick();
  void VoiceClick();
  void IcColBitBtn1Click();  // OK
  void IcColBitBtn2Click();  // Cancel
  void HelpBtnClick();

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

 private:
  void ClearLists();
  void FillVoiceList(std::vector<TVoice> entries);
  void SelectFirst(QListWidget& list);
  void VocalizerPage();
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
};

// The voice browser while it exists, else null.
TVoice_form* Voice_form();

}  // namespace editors
