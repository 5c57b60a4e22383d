/*
 * Looks up voices, drum sets, live drums, styles and drum instruments in list files on disk, and
 * runs the modal dialog that gives the selected part one of their entries. On showing,
 * FormActivate picks the page from the part's flags; PageClick or VocalizerPage then rewrites
 * those flags and fills the lists. VoiceClick lets the user hear an entry by sending it without
 * storing it, OK stores it in the part record, and cancelling sends the stored bank and program
 * again. All steps share engine::Parte[SelectPart], and voci_ has to match the visible voice list
 * row for row.
 */
#include "editors/VoiceBrowser.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <system_error>

#include "controls/IcColBitBtn.h"
#include "editors/PartEditor.h"
#include "editors/Services.h"
#include "editors/SingleWindow.h"
#include "editors/WindowParts.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "platform/DataFolders.h"
#include "platform/MessageBox.h"

namespace editors {

using engine::Byte;
namespace colors = platform::colors;

// ---------------------------------------------------------------------------
// Files

namespace {

std::filesystem::path ListIn(const std::filesystem::path& folder, const std::string& fileName) {
  return folder / "FileToLoad" / fileName;
}

// The notFound text brings its own leading space, because it is appended directly to the file
// name.
void ShowNotFound(const std::string& fileName, const char* notFound = " not found") {
  platform::MessageBox(" File: " + fileName + notFound);
}

// An empty error text means there is nothing to report, so callers pass the reader's error on
// without testing it and then go on with whatever items were read.
void ShowListError(const std::string& fileName, const std::string& error) {
  if (!error.empty()) platform::MessageBox(" File: " + fileName + ", " + error);
}

// Opens list `fileName`; reports it when it cannot be opened.
bool OpenList(const std::string& fileName, std::ifstream& file, const char* notFound = " not found") {
  file.open(DataListPath(fileName), std::ios::binary);
  if (file.is_open()) return true;
  ShowNotFound(fileName, notFound);
  return false;
}

// A drum-instrument file found missing, reported until it is read again.
std::set<std::string>& MissingDrumInstrumentFiles() {
  // Lives until the program ends, so a missing file stays marked as reported across calls.
  static std::set<std::string> missing;
  return missing;
}

// Runs a lookup over list `fileName`; false when the file cannot be opened.
bool Lookup(const std::string& fileName, int program, int bank, ListSyntax syntax, std::string& name,
            const char* fallback, const char* notFound = " not found") {
  // The result says whether the file could be opened, not whether the entry was found. On false,
  // name keeps what the caller put in it, and Get_nome_parte relies on that to fall back to the
  // stored voice name.
  std::ifstream file;
  if (!OpenList(fileName, file, notFound)) return false;
  const ListRead<std::string> r = FindEntryName(file, program, bank, syntax);
  ShowListError(fileName, r.error);
  // An entry that is not listed still counts as success and yields the fallback text.
  name = r.items.empty() ? fallback : r.items.front();
  return true;
}

// Indexed by program configuration 0 to 4, as is the live-drum table below. A configuration added
// to one table needs a row in the other and a wider clamp in both section functions.
constexpr std::array<const char*, 5> kDrumSetSections{"QK9DrumSet", "TurkishDrumSet", "ORVADrumSet",
                                                      "JamletDrumSet", "X1DrumSet"};
constexpr std::array<const char*, 5> kLiveDrumSections{"QK9LiveDrum", "TURCALiveDrum", "ORVALiveDrum",
                                                       "JamletLiveDrum", "X1LiveDrum"};

}  // namespace

// Hands out the platform's own list by reference, so a caller that changes it changes where
// DataListPath searches.
std::vector<std::filesystem::path>& DataListFallbackFolders() {
  return platform::DataFolders();
}

// The program folder wins over the fallback folders, which are tried in their order.
std::filesystem::path DataListPath(const std::string& fileName) {
  const std::filesystem::path first = ListIn(engine::ProgDir, fileName);
  // With an error code the file test does not throw; a folder that cannot be examined simply
  // counts as not holding the file.
  std::error_code ec;
  if (std::filesystem::is_regular_file(first, ec)) return first;
  for (const auto& folder : DataListFallbackFolders()) {
    const std::filesystem::path candidate = ListIn(folder, fileName);
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  // When no folder has the file, the path in the program folder is returned anyway; opening it
  // then fails and the caller handles that as a missing file.
  return first;
}

std::vector<std::string> Carica_Famiglie(const std::string& fileName) {
  std::ifstream file;
  if (!OpenList(fileName, file)) return {};
  ListRead<std::string> r = ReadFamilies(file);
  // The explicit move is needed, since a member of a local object is not moved implicitly on
  // return.
  return std::move(r.items);
}

// A file that cannot be opened is reported and gives an empty vector, which callers cannot tell
// from a section without entries.
std::vector<TVoice> Carica_Sezione(const std::string& fileName, const std::string& section,
                                   ListSyntax syntax) {
  std::ifstream file;
  if (!OpenList(fileName, file, syntax == ListSyntax::LiveDrum ? " non trovato" : " not found")) return {};
  ListRead<TVoice> r = ReadSection(file, section, syntax);
  ShowListError(fileName, r.error);
  return std::move(r.items);
}

// Out-of-range configurations are clamped rather than rejected: -1 gives "QK9DrumSet" and 7 gives
// "X1DrumSet".
const char* DrumSetSection(int config) {
  return kDrumSetSections.at(static_cast<std::size_t>(std::clamp(config, 0, 4)));
}
const char* LiveDrumSection(int config) {
  return kLiveDrumSections.at(static_cast<std::size_t>(std::clamp(config, 0, 4)));
}

std::vector<TVoice> Carica_DrumSetList() {
  return Carica_Sezione(engine::DRUMSET, DrumSetSection(engine::PROGRAM_CONFIG), ListSyntax::DrumSet);
}

std::vector<TVoice> Carica_GrooveList() {
  return Carica_Sezione(engine::GROOVE, LiveDrumSection(engine::PROGRAM_CONFIG), ListSyntax::LiveDrum);
}

std::vector<TVoice> Carica_lista_stili(const std::string& section) {
  return Carica_Sezione(engine::STYESLIST, section, ListSyntax::Style);
}

// An empty drum-set name is looked up as "STANDARD".
std::vector<std::string> Carica_lista_strumenti_pecussivi(const std::string& drumSet) {
  const std::string& fileName = engine::DRUMINS;
  std::ifstream file(DataListPath(fileName), std::ios::binary);
  if (!file.is_open()) {
    // The part editor asks at every refresh: say it once.
    if (MissingDrumInstrumentFiles().insert(fileName).second) ShowNotFound(fileName);
    return {};
  }
  // Forgetting the file once it opens arms the message again, so a later disappearance is reported
  // anew.
  MissingDrumInstrumentFiles().erase(fileName);
  ListRead<std::string> r = ReadDrumInstruments(file, drumSet.empty() ? "STANDARD" : drumSet);
  return std::move(r.items);
}

// Takes the program as stored, counted from zero, while the lookup counts from one: stored program
// 0 is searched as 1.
bool Get_NomeVoice(int program, int bank, std::string& name) {
  return Lookup(engine::VOICES, program + 1, bank, ListSyntax::Voice, name, "Unknown");
}

// Unlike Get_NomeVoice this adds nothing, so the caller passes the program counted from one.
bool Get_NomeDRUMSET(int program, int bank, std::string& name) {
  return Lookup(engine::DRUMSET, program, bank, ListSyntax::DrumSet, name, "STANDARD");
}

// No offset is added here either: a live drum's stored program is already one above its list
// entry, which is the number the lookup wants.
bool Get_NomeLiveDrum(int program, int bank, std::string& name) {
  return Lookup(engine::GROOVE, program, bank, ListSyntax::LiveDrum, name, "BACHATA", " non trovato");
}

std::string Get_nome_parte(int part) {
  if (!ValidPart(part)) return {};
  engine::TParte& r = engine::Parte[part];
  const int program = r.ProgCh;
  const int bank = r.Bank;
  // Tested before DrumPart because a live-drum part has both flags set.
  if (r.LiveDrum) {
    std::string name;
    Get_NomeLiveDrum(program, bank, name);
    return "LIVE " + name;
  }
  if (r.DrumPart) {
    std::string name;
    Get_NomeDRUMSET(program + 1, bank, name);
    // Asking for the name can change the model: a drum set that is not listed comes back as
    // "STANDARD", and the part is then moved to program 0, bank 0. If the list file cannot be
    // opened the name stays empty and the part is left alone.
    if (name == "STANDARD") {
      r.ProgCh = 0;
      r.Bank = 0;
    }
    return name;
  }
  // Starts from the stored name, which survives when the list file cannot be opened; a voice
  // missing from a readable list becomes "Unknown".
  std::string name = r.Nome_Voice;
  Get_NomeVoice(program, bank, name);
  return name;
}

// Programs are counted from zero as in the list entries, so bank 0, pc 57 is the voice the dialog
// shows as program 58.
bool IsFmVoice(int bank, int pc) {
  if (bank == 0) return pc == 57 || pc == 84;
  if (bank == 1) return pc == 6 || pc == 7 || pc == 13 || pc == 112;
  return false;
}

// ---------------------------------------------------------------------------
// The window

namespace {

// The constructor claims this holder and the destructor releases it, which is how Voice_form()
// finds the dialog while it exists.
SingleWindow<TVoice_form>& Instance() {
  static SingleWindow<TVoice_form> instance;
  return instance;
}

struct PageRow {
  VoicePage page;
  const char* name;
  const char* caption;
};
// Keep the rows in the order of the page values: a button's position is computed from its page
// value, but pageBtns_ is filled in table order.
constexpr std::array<PageRow, kVoicePages> kPages{{
    {VoicePage::Voice, "VoicePartBtn", "Voice Part"},
    {VoicePage::DrumSet, "DrumPartBtn", "Drum Set"},
    {VoicePage::Drum2, "Drum2Btn", "Drum 2"},
    {VoicePage::Vocalizer, "VocalizerPartBtn", "Vocalizer Part"},
    {VoicePage::Preset, "VoicePresetBtn", "Voice Preset"},
}};

constexpr int kVocalSets = 16;
// Part 10 doubles as the "nobody" value of Voc.PartAss: it is refused as a new harmonizer part and
// skipped when the previous one is released.
constexpr int kNoHarmonizerPart = 10;

QLabel* MakeLabel(QWidget* parent, const char* caption, int x, int y, int w, int h) {
  auto* label = new QLabel(caption, parent);
  label->setFont(SmallFont(*label, 8));
  label->setGeometry(x, y, w, h);
  return label;
}

QListWidget* MakeList(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setFont(SmallFont(*list, 8));
  list->setGeometry(x, y, w, h);
  return list;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(x, y, w, h);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
  // one of them; Enter in the lists is routed to OK by eventFilter instead.
  b->setAutoDefault(false);
  return b;
}

controls::TIcColBitBtn* MakeSwitch(QWidget* parent, const PageRow& row, int x, int y, int w, int h) {
  auto* b = new controls::TIcColBitBtn(parent);
  b->setName(row.name);
  b->setBounds(x, y, w, h);
  b->SetMode(controls::mSwitch);
  // Both states carry the same caption, so the lime face alone shows which page is active.
  b->SetTextOn(row.caption);
  b->SetTextOff(row.caption);
  b->SetColorOn(colors::Lime);
  b->SetTextColOn(colors::Black);
  b->ButtonBevel.setWidth(2);
  b->GradBtnFace.setVisible(false);  // a plain face, so that the pressed colour shows
  b->textFont().setSize(7);
  return b;
}

// The bank goes first because a MIDI bank select takes effect with the program change that follows
// it.
void SendBankAndProgram(int part, Byte bank, Byte program) {
  OUT_DATA_MIDI(part, engine::cc::Bank, bank);
  OUT_DATA_MIDI_PC(part, program);
}

void RefreshPartEditorUnguarded() {
  if (TFormPart* form = FormPart()) form->Aggiorna_Visualizzazione_Parametri_parte(engine::SelectPart);
}

}  // namespace

TVoice_form* Voice_form() {
  return Instance().Get();
}

TVoice_form::TVoice_form(QWidget* parent) : QDialog(parent) {
  setObjectName("Voice_form");
  setWindowTitle("Voice");
  setModal(true);
  setFixedSize(kWidth, kHeight);

  MakeLabel(this, "Family", 8, 4, 120, 16);
  family_ = MakeList(this, "Family", 8, 22, 200, 218);
  MakeLabel(this, "Voice", 216, 4, 120, 16);
  voice_ = MakeList(this, "Voice", 216, 22, 246, 218);
  ConnectUserClicks(*family_, &TVoice_form::FamilyClick);
  ConnectUserClicks(*voice_, &TVoice_form::VoiceClick);
  family_->installEventFilter(this);
  voice_->installEventFilter(this);

  partType_ = new QGroupBox("Part Type", this);
  partType_->setObjectName("GroupBox1");
  partType_->setFont(SmallFont(*partType_, 8));
  partType_->setGeometry(8, 244, 454, 48);
  for (const PageRow& row : kPages) {
    const int i = static_cast<int>(row.page);
    // Buttons 85 wide every 89 pixels leave gaps of 4; page value 4 starts at 362 and ends at 447,
    // inside the 454-wide group.
    controls::TIcColBitBtn* b = MakeSwitch(partType_, row, 6 + i * 89, 18, 85, 24);
    b->OnClick = [this, page = row.page](platform::Control&) { PageClick(page); };
    pageBtns_.push_back(b);
  }

  cancel_ = MakeButton(this, "Button1", "Cancel", 216, 298, 78, 26);
  help_ = MakeButton(this, "Button2", "Help", 300, 298, 78, 26);
  ok_ = MakeButton(this, "Button3", "OK", 384, 298, 78, 26);
  connect(cancel_, &QPushButton::clicked, this, [this] { IcColBitBtn2Click(); });
  connect(help_, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  connect(ok_, &QPushButton::clicked, this, [this] { IcColBitBtn1Click(); });

  Instance().Claim(*this);
}

TVoice_form::~TVoice_form() {
  Instance().Release(*this);
}

void TVoice_form::ConnectUserClicks(QListWidget& list, void (TVoice_form::*handler)()) {
  // A press on another item changes the row (its release is then no second
  // click); keys change the row; a click on the selected item changes nothing
  // but counts. Rows set from code are set with signals blocked.
  auto* watcher = new PressWatcher(&list);
  // Mouse events of an item view arrive at its viewport, not at the list widget itself.
  list.viewport()->installEventFilter(watcher);
  connect(&list, &QListWidget::currentRowChanged, this, [this, watcher, handler](int row) {
    // Row -1 means that no row is current any more, which is not a choice by the user.
    if (row < 0) return;
    // Pressing row 3 while row 1 is current runs the handler here and sets the flag, so the
    // itemClicked on release is swallowed. Clicking row 3 again changes no row, and itemClicked
    // then runs the handler. A change by key leaves the flag false.
    watcher->rowChangedByPress = watcher->pressing;
    (this->*handler)();
  });
  connect(&list, &QListWidget::itemClicked, this, [this, watcher, handler](QListWidgetItem*) {
    if (watcher->rowChangedByPress) {
      watcher->rowChangedByPress = false;
      return;
    }
    (this->*handler)();
  });
}

void TVoice_form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs at each show event, so a dialog shown again follows the part that is selected by then.
  FormActivate();
}

void TVoice_form::setVisible(bool visible) {
  // Where it was, not centred again. The place kept is the window's own
  // area, which does not depend on whether its frame was known yet.
  if (visible && !isVisible() && lastPlace_) setGeometry(QRect(*lastPlace_, size()));
  // Has to come before the base call, while isVisible() and the geometry still describe the window
  // as it was.
  if (!visible && isVisible()) lastPlace_ = geometry().topLeft();
  QDialog::setVisible(visible);
}

bool TVoice_form::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == family_ || watched == voice_) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ok_->click();
      // Swallows the key so that it is not handled a second time after OK has been clicked.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TVoice_form::FormActivate() {
  PageButton(VoicePage::Preset).setVisible(engine::PROGRAM_CONFIG < 3);
  setWindowTitle("Voice");
  if (!ValidPart(engine::SelectPart)) return;
  setWindowTitle("Voice - Part " + QString::number(engine::SelectPart));
  const engine::TParte& r = engine::Parte[engine::SelectPart];
  // The order of the tests matters: Drum 2 sets LiveDrum and DrumPart together, so testing
  // DrumPart first would open the Drum Set page for a live drum.
  VoicePage page = VoicePage::Voice;
  if (r.VocalizerPart)
    page = VoicePage::Vocalizer;
  else if (r.LiveDrum)
    page = VoicePage::Drum2;
  else if (r.DrumPart)
    page = VoicePage::DrumSet;
  else if (r.Preset)
    page = VoicePage::Preset;
  PageClick(page);
  // Must follow PageClick, which fills the lists and selects their first row; this step replaces
  // that row with the part's own entry.
  SelectStoredEntry(page);
}

void TVoice_form::SelectStoredEntry(VoicePage page) {
  const int part = engine::SelectPart;
  if (!ValidPart(part)) return;
  const engine::TParte& r = engine::Parte[part];
  if (page == VoicePage::Voice || page == VoicePage::Preset) {
    // The family whose section lists the stored voice; the first family
    // when no section does.
    const std::string& file = page == VoicePage::Preset ? engine::VOICESPRESET : engine::VOICES;
    std::ifstream in(DataListPath(file), std::ios::binary);
    // The lookup counts programs from one, the model from zero.
    const ListRead<std::string> found = FindEntrySection(in, r.ProgCh + 1, r.Bank, ListSyntax::Voice);
    int row = 0;
    if (!found.items.empty()) {
      const auto items = family_->findItems(QString::fromStdString(found.items.front()), Qt::MatchExactly);
      if (!items.isEmpty()) row = family_->row(items.front());
    }
    // With an empty family list, row 0 does not exist and there is no item to read below.
    if (row >= family_->count()) return;
    {
      // The signal is blocked so that FamilyClick does not run; the voice list is filled
      // explicitly just below.
      const QSignalBlocker block(family_);
      family_->setCurrentRow(row);
    }
    FillVoiceList(Carica_Sezione(file, family_->item(row)->text().toStdString(), ListSyntax::Voice));
  } else if (page == VoicePage::Vocalizer) {
    return;  // the harmonizer part stores no entry
  }
  // The entry of the stored program and bank; a live drum is stored one
  // program up.
  const int stored = r.LiveDrum ? int{r.ProgCh} - 1 : int{r.ProgCh};
  const auto at = std::find_if(voci_.begin(), voci_.end(),
                               [&](const TVoice& v) { return v.PC == stored && v.Bank == r.Bank; });
  const QSignalBlocker block(voice_);
  if (at == voci_.end()) {
    // No entry of the list is the part's: none is selected, so that OK
    // changes nothing.
    if (page == VoicePage::Voice || page == VoicePage::Preset) voice_->setCurrentRow(-1);
    return;
  }
  voice_->setCurrentRow(static_cast<int>(at - voci_.begin()));
  voice_->scrollToItem(voice_->currentItem());
}

void TVoice_form::ClearLists() {
  const QSignalBlocker blockFamily(family_);
  const QSignalBlocker blockVoice(voice_);
  family_->clear();
  voice_->clear();
  // Emptied together with the widget, since a row number of the list is used as an index into
  // voci_.
  voci_.clear();
}

void TVoice_form::FillVoiceList(std::vector<TVoice> entries) {
  const QSignalBlocker block(voice_);
  voice_->clear();
  // Cut before the entries are stored and shown, so that voci_ and the widget keep the same
  // length.
  if (static_cast<int>(entries.size()) > kMaxListEntries) entries.resize(kMaxListEntries);
  voci_ = std::move(entries);
  for (const TVoice& v : voci_) voice_->addItem(QString::fromStdString(v.Nome));
}

void TVoice_form::SelectFirst(QListWidget& list) {
  // Selecting from code must not count as a click, otherwise merely opening a page would send an
  // entry.
  const QSignalBlocker block(&list);
  if (list.count() > 0) list.setCurrentRow(0);
}

void TVoice_form::PageClick(VoicePage page) {
  const int part = engine::SelectPart;
  if (!ValidPart(part)) return;
  // Branches off before anything is touched, because VocalizerPage may refuse the part and must
  // then leave lists and flags as they are.
  if (page == VoicePage::Vocalizer) {
    VocalizerPage();
    return;
  }
  ClearLists();
  // The switches are independent controls; clearing them all here and checking one at the end
  // makes them behave as a radio group.
  for (controls::TIcColBitBtn* b : pageBtns_) b->SetChecked(false);
  engine::TParte& r = engine::Parte[part];
  // Read before the flags are overwritten, since the Voice page needs it to know whether the part
  // has to leave drum mode.
  const bool wasDrum = r.DrumPart;
  r.DrumPart = page == VoicePage::DrumSet || page == VoicePage::Drum2;
  r.LiveDrum = page == VoicePage::Drum2;
  r.VocalizerPart = false;
  r.Preset = page == VoicePage::Preset;
  switch (page) {
    case VoicePage::Voice:
    case VoicePage::Preset: {
      if (page == VoicePage::Voice && wasDrum) OUT_DATA_MIDI_SYS(engine::BuildPartMode(part, false));
      if (page == VoicePage::Preset)
        OUT_DATA_MIDI_SYS(
            engine::BuildParam(engine::param::VoicePresetMode, {static_cast<Byte>(part - 1), 0x11}));
      family_->setEnabled(true);
      const QSignalBlocker block(family_);
      for (const std::string& name :
           Carica_Famiglie(page == VoicePage::Preset ? engine::FAMPRES : engine::FAMIGLIE))
        family_->addItem(QString::fromStdString(name));
      // FamilyClick does not run for this selection, so after a page click the voice list stays
      // empty until a family is clicked; when the dialog opens, SelectStoredEntry fills it. OK
      // with an empty list changes no entry.
      SelectFirst(*family_);
      break;
    }
    case VoicePage::DrumSet:
    case VoicePage::Drum2:
      // Drum sets and live drums come from a single section chosen by the program configuration,
      // so there is no family to pick.
      family_->setEnabled(false);
      if (page == VoicePage::DrumSet) {
        OUT_DATA_MIDI_SYS(engine::BuildPartMode(part, true));
        FillVoiceList(Carica_DrumSetList());
      } else {
        SendBankAndProgram(part, 4, 0);
        FillVoiceList(Carica_GrooveList());
      }
      SelectFirst(*voice_);
      if (TFormPart* form = FormPart()) form->Label8().setText(QString::number(part));
      break;
    // Already handled at the top of the method; the case keeps the switch complete.
    case VoicePage::Vocalizer:
      break;
  }
  PageButton(page).SetChecked(true);
  // Comes after the flags are set, so that the part editor reads the new kind of part.
  RefreshPartEditorUnguarded();
}

void TVoice_form::VocalizerPage() {
  const int part = engine::SelectPart;
  if (part == kNoHarmonizerPart) return;  // the drum part never becomes the harmonizer part
  ClearLists();
  for (controls::TIcColBitBtn* b : pageBtns_) b->SetChecked(false);
  engine::TParte& r = engine::Parte[part];
  r.DrumPart = false;
  r.LiveDrum = false;
  r.Preset = false;
  // The old assignment is read and released before the new one is stored, so the previous holder
  // loses its flag. If it is the same part, it is switched off and on again, and its flag ends up
  // true because it is set last.
  const int previous = engine::Voc.PartAss;
  if (previous != kNoHarmonizerPart && ValidPart(previous)) {
    OUT_DATA_MIDI_SYS(engine::BuildHarmonizerPart(previous, false));
    engine::Parte[previous].VocalizerPart = false;
  }
  engine::Voc.PartAss = static_cast<Byte>(part);
  OUT_DATA_MIDI_SYS(engine::BuildHarmonizerPart(part, true));
  r.VocalizerPart = true;
  std::vector<TVoice> sets;
  // In configuration 3 the list stays empty, so there is nothing to send and OK just closes the
  // dialog. The zero program and bank of the sets are placeholders; VoiceClick sends the row
  // number instead.
  if (engine::PROGRAM_CONFIG != 3)
    for (int i = 1; i <= kVocalSets; ++i) sets.push_back(TVoice{"VOCALSET " + std::to_string(i), 0, 0});
  FillVoiceList(std::move(sets));
  SelectFirst(*voice_);
  PageButton(VoicePage::Vocalizer).SetChecked(true);
  RefreshPartEditorUnguarded();
}

void TVoice_form::FamilyClick() {
  const int part = engine::SelectPart;
  if (!ValidPart(part) || !family_->currentItem()) return;
  const std::string family = family_->currentItem()->text().toStdString();
  // The Preset flag set by PageClick decides which file the family's section is read from, so it
  // has to agree with the families on show.
  const std::string& file = engine::Parte[part].Preset ? engine::VOICESPRESET : engine::VOICES;
  FillVoiceList(Carica_Sezione(file, family, ListSyntax::Voice));
}

// Gives -1 when no row is current or the row has no entry in voci_, so callers can index voci_
// with any other result.
int TVoice_form::SelectedEntry() const {
  const int row = voice_->currentRow();
  if (row < 0 || row >= static_cast<int>(voci_.size())) return -1;
  return row;
}

// Sends the entry for listening and leaves the model alone; that is what allows reject to restore
// the stored voice.
void TVoice_form::VoiceClick() {
  const int part = engine::SelectPart;
  const int i = SelectedEntry();
  if (!ValidPart(part) || i < 0) return;
  const engine::TParte& r = engine::Parte[part];
  const TVoice& v = voci_[static_cast<std::size_t>(i)];
  if (r.VocalizerPart) {
    // The set is identified by its row counted from zero: "VOCALSET 1" sends 0.
    OUT_DATA_MIDI_SYS(engine::BuildParam(engine::param::VoiceBrowser, {static_cast<Byte>(i)}));
    setWindowTitle(QString::fromStdString(v.Nome));
    return;
  }
  // Live drums are sent one program up: an entry with PC 4 sends 5, and the title, which counts
  // from one, shows 6.
  const Byte program = static_cast<Byte>(v.PC + (r.LiveDrum ? 1 : 0));
  SendBankAndProgram(part, v.Bank, program);
  setWindowTitle("P.Ch. : " + QString::number(program + 1) + "  Bank : " + QString::number(v.Bank));
}

void TVoice_form::IcColBitBtn1Click() {
  const int part = engine::SelectPart;
  const int i = SelectedEntry();
  if (ValidPart(part) && i >= 0) {
    engine::TParte& r = engine::Parte[part];
    // A copy, so that the entry does not depend on voci_ during the calls that follow.
    const TVoice v = voci_[static_cast<std::size_t>(i)];
    // Null when no part editor is open; the model is updated and the messages are sent all the
    // same.
    TFormPart* form = FormPart();
    if (r.VocalizerPart) {
      // For the harmonizer part just the displayed name changes; its program, bank and voice name
      // in the model stay as they were.
      if (form) form->VoceEdit().setText(QString::fromStdString(v.Nome));
    } else {
      const Byte program = static_cast<Byte>(v.PC + (r.LiveDrum ? 1 : 0));
      // Stored with the live-drum offset already added, which is why SelectStoredEntry takes it
      // off again and reject sends it unchanged.
      r.ProgCh = program;
      r.Bank = v.Bank;
      r.Nome_Voice = v.Nome;
      {
        // The flag is raised for this one call and drops at the end of the block, before the bank
        // and program are sent. The call comes after the part record has been written.
        const engine::ScopedFlag bankFromModel(engine::FApri_senza_patch, true);
        Need<IOutput>().SetPatchForPosition();
      }
      SendBankAndProgram(part, v.Bank, program);
      if (form)
        form->VoceEdit().setText(QString::fromStdString(v.Nome) + "  " +
                                 "PCh: " + QString::number(program + 1) + " Bnk: " + QString::number(v.Bank));
      const bool fm = IsFmVoice(v.Bank, v.PC);
      r.FMSounds = fm;
      // Accepting an FM voice resets its four amplitudes to 64, even if the same voice was already
      // set; for other voices the old values remain.
      if (fm) {
        r.FMAmplitude1 = 64;
        r.FMAmplitude2 = 64;
        r.FMAmplitude3 = 64;
        r.FMAmplitude4 = 64;
      }
      if (form) {
        form->FMControl().setEnabled(fm);
        form->FMControl_Spin().setEnabled(fm);
      }
      // LiveDrum has to be excluded explicitly because live-drum parts carry DrumPart too; they
      // get no list of single instruments.
      if (r.DrumPart && !r.LiveDrum) {
        if (form) {
          QComboBox& list = form->DrumSetInst();
          // Refilling the combo box must not look like the user picking an instrument.
          const QSignalBlocker block(&list);
          list.clear();
          for (const std::string& name : Carica_lista_strumenti_pecussivi(v.Nome))
            list.addItem(QString::fromStdString(name));
          if (list.count() > 0) list.setCurrentIndex(0);
        }
        engine::NotaDrum = kFirstDrumInstrumentNote;
        Need<IToolWindows>().VisualizzaDialDrum(kFirstDrumInstrumentNote);
        SendBankAndProgram(part, v.Bank, program);
      }
    }
  }
  // Also reached when nothing is selected: OK then closes the dialog without changing the part's
  // entry.
  accept();
}

void TVoice_form::IcColBitBtn2Click() {
  reject();
}

// Overridden rather than handled in the Cancel button, because Qt also calls reject for Escape and
// for closing the window. The stored bank and program replace whatever was last sent for
// listening.
void TVoice_form::reject() {
  const int part = engine::SelectPart;
  if (ValidPart(part)) {
    const engine::TParte& r = engine::Parte[part];
    SendBankAndProgram(part, r.Bank, r.ProgCh);
  }
  QDialog::reject();
}

void TVoice_form::HelpBtnClick() {
  Need<IDesktop>().OpenHelp(kHelpPage);
}

}  // namespace editors
