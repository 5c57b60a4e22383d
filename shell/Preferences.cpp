/*
 * Moves the program's preferences between Editor.ini, the engine's global settings, the open
 * windows and the Preferences dialog. Reading parses the whole text once and then applies it
 * section by section to the globals; writing starts from the globals and formats the sections
 * chosen. In the dialog, colours are held in two local members until OK, while layout and folder
 * choices go to the globals as they are made. Open windows are recoloured and restyled from the
 * globals, so these must be set before the refresh functions run.
 */
#include "shell/Preferences.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "editors/GlobalMixer.h"
#include "editors/Services.h"
#include "editors/SingleWindow.h"
#include "kit/KitSingleEdit.h"
#include "platform/MessageBox.h"
#include "platform/gui/Graphics.h"
#include "shell/FileHistory.h"
#include "shell/settings/IniText.h"
#include "shell/settings/SettingsFile.h"

namespace shell {

using editors::Need;

namespace fs = std::filesystem;
using engine::TColor;

namespace {

// The holder is created on first use. The dialog's constructor claims it and its destructor
// releases it, which is how Preference() finds the dialog without owning it.
editors::SingleWindow<TPreference>& PreferenceInstance() {
  static editors::SingleWindow<TPreference> instance;
  return instance;
}

// ---- Applying what Editor.ini gave

fs::path DefaultSaveFolder() {
  return engine::ProgDir / kDefaultSaveFolderName;
}

// The settings of one section, from a reading of the file (which gives the
// defaults for a section it lacks).
void ApplySection(const std::string& section, const EditorIniReading& r) {
  // Sections are independent: each branch copies just its own fields from the reading, so one
  // section can be applied again without disturbing the others.
  const EditorSettings& s = r.settings;
  if (section == kColori) {
    engine::ColorDisplayBG = s.ColorDisplayBG;
    engine::ColorDisplayBAR = s.ColorDisplayBAR;
  } else if (section == kCompLayout) {
    engine::MixerGradSurface = s.MixerGradSurface;
    engine::MixerBtnGradSurface = s.MixerBtnGradSurface;
    // The mixer is restyled only when the file really held this section and the mixer is open;
    // defaults alone cause no redraw here.
    if (r.Found(section) && engine::GlobalMixerOn) Aggiorna_LayOut_Finestre(1);
  } else if (section == kOutMidiPort) {
    // A missing section, or a device index that is not one, leaves the
    // device choice alone.
    if (!r.portRead) return;
    // The stored number is set first and then handed to the output service, so the setting and the
    // device asked for agree.
    engine::MIDI_OUT_PORT = s.MidiOutPort;
    Need<editors::IOutput>().MidiOpen(engine::MIDI_OUT_PORT);
  } else if (section == kDefSaveFolder) {
    engine::USE_DEFAULT_FOLDER_FOR_SAVE = s.UseDefaultFolder;
    // Changing the tick fires DefFolderClick, which stores the box's state in the same global. As
    // the box is given the value just read, the setting comes out unchanged.
    if (r.Found(section))
      if (TPreference* p = Preference()) p->DefFolder().setChecked(engine::USE_DEFAULT_FOLDER_FOR_SAVE);
    engine::MIDIFILE_SAVE_PATH = s.SaveFolder;
  } else if (section == kSetupProgram) {
    engine::PROGRAM_CONFIG = s.ProgramConfig;
  } else if (section == kArabicSets) {
    // The engine counts scale memories from 1 and the settings array from 0, so memory 1 is
    // Memories[0]. CurrentEditorSettings makes the same shift the other way; the two must stay in
    // step.
    for (int m = 1; m <= kScaleMemories; ++m)
      engine::Memorie_Alterazioni[m] = s.Memories[static_cast<std::size_t>(m - 1)];
  }
}

// The settings now in use are handed to the parser as they stand at this moment, together with the
// default save folder.
EditorIniReading ReadEditorIni(const std::vector<std::string>& lines) {
  return ParseEditorIni(lines, CurrentEditorSettings(), DefaultSaveFolder());
}

}  // namespace

TPreference* Preference() {
  return PreferenceInstance().Get();
}

fs::path EditorIniPath() {
  // With no program folder known, the bare file name is used, which the system resolves against
  // the current directory.
  return engine::ProgDir.empty() ? fs::path(kEditorIniName) : engine::ProgDir / kEditorIniName;
}

// Takes a copy of the globals; later changes to the copy, such as the colours replaced in
// EditorIniText, do not reach the program.
EditorSettings CurrentEditorSettings() {
  EditorSettings s;
  s.ColorDisplayBG = engine::ColorDisplayBG;
  s.ColorDisplayBAR = engine::ColorDisplayBAR;
  s.MixerGradSurface = engine::MixerGradSurface;
  s.MixerBtnGradSurface = engine::MixerBtnGradSurface;
  s.MidiOutPort = engine::MIDI_OUT_PORT;
  s.UseDefaultFolder = engine::USE_DEFAULT_FOLDER_FOR_SAVE;
  s.SaveFolder = engine::MIDIFILE_SAVE_PATH;
  s.ProgramConfig = engine::PROGRAM_CONFIG;
  for (int m = 1; m <= kScaleMemories; ++m)
    s.Memories[static_cast<std::size_t>(m - 1)] = engine::Memorie_Alterazioni[m];
  return s;
}

// ---- Reading

EditorIniReading ReadEditorIniLines(const std::vector<std::string>& lines) {
  // The whole text is parsed before any section is applied. The parser thus sees the globals as
  // they were, whatever order the sections are applied in, and the caller can ask the returned
  // reading whether the file was damaged.
  const EditorIniReading r = ReadEditorIni(lines);
  for (const char* section : kEditorIniSections) ApplySection(section, r);
  return r;
}

// Has three outcomes: a readable file is applied, a missing one gives the defaults, and an
// unreadable one gives the defaults and is also kept aside. A file that was read but found damaged
// is kept aside too, after its usable values have been applied.
void Carica_Valori_file_ini() {
  const fs::path file = EditorIniPath();
  const SettingsFileText read = ReadSettingsFile(file);
  if (read.state != SettingsFileText::State::Read) {
    // Missing or unreadable: every default (a reading of nothing).
    ReadEditorIniLines({});
    if (read.state == SettingsFileText::State::Unreadable) KeepDamagedSettingsFile(file, read);
    return;
  }
  // What a damaged file gave is used, with defaults for the rest; the file
  // itself is kept aside before the settings are written again at closing.
  if (ReadEditorIniLines(SplitTextLines(read.text)).Damaged()) KeepDamagedSettingsFile(file, read);
}

// Reads the file afresh for a single section. When it cannot be read, an empty list of lines is
// parsed instead, so the section gets its defaults, except that the port section is applied only
// if a port was read.
void Leggi_Da_File(const std::string& section) {
  const auto lines = ReadTextLines(EditorIniPath());
  ApplySection(section, ReadEditorIni(lines ? *lines : std::vector<std::string>{}));
}

// ---- Writing

std::string EditorIniText(const EditorIniSections& sections, TColor background, TColor bars,
                          const std::function<void(int ms)>& step) {
  // Only the two colours come from the caller; the rest is what the program uses now. This lets
  // the dialog save colours that have not yet been put into use.
  EditorSettings s = CurrentEditorSettings();
  s.ColorDisplayBG = background;
  s.ColorDisplayBAR = bars;
  return FormatEditorIni(s, sections, step);
}

// ---- Applying to the windows

void Aggiorna_ColoriDisplay() {
  // The open flag and the pointer are both tested, so the mixer is left alone unless it is marked
  // open and can also be found.
  if (engine::GlobalMixerOn)
    if (editors::TGlobal_mixer* mixer = editors::Global_mixer()) mixer->SetDisplayColours();
  if (engine::PartOn) Need<editors::IToolWindows>().PartEditorDisplayColours();
}

void ApplyDialLook(controls::TIcDial& dial, bool surface) {
  // The gradient and the bevel width go together: 2 with the 3D look, 0 with the flat one, so that
  // no empty rim is left around a flat dial.
  dial.BevelDial.SurfaceGrad.setVisible(surface);
  dial.BevelDial.setWidth(surface ? 2 : 0);
}

void ApplyButtonLook(controls::TIcColBitBtn& button, bool surface) {
  button.GradBtnFace.setVisible(surface);
}

void ApplyLayout(QWidget& window) {
  // findChildren searches the whole tree below the window, so dials and buttons inside nested
  // panels are restyled as well.
  for (controls::TIcDial* dial : window.findChildren<controls::TIcDial*>())
    ApplyDialLook(*dial, engine::MixerGradSurface);
  for (controls::TIcColBitBtn* button : window.findChildren<controls::TIcColBitBtn*>())
    ApplyButtonLook(*button, engine::MixerBtnGradSurface);
}

void Aggiorna_LayOut_Finestre(int which) {
  // The window arguments of apply are evaluated before its test, so the accessors are called even
  // when the flag is false. The window they return is styled only when the flag is true and the
  // pointer is not null.
  const editors::IToolWindows& program = Need<editors::IToolWindows>();
  auto apply = [](bool exists, QWidget* window) {
    if (exists && window) ApplyLayout(*window);
  };
  switch (which) {
    case 1:
      apply(engine::GlobalMixerOn, editors::Global_mixer());
      break;
    case 2:
      apply(engine::DrumMixerOn, program.DrumMixerWindow());
      break;
    case 3:
      apply(engine::PartOn, program.PartEditorWindow());
      break;
    case 4:
      apply(engine::EffectOn, program.EffectsWindow());
      break;
    case 5:
      apply(engine::VocalizerOn, program.VocalizerWindow());
      break;
    // A number other than 1 to 5 means all five windows; OkClick relies on this when it passes
    // 100.
    default:
      apply(engine::GlobalMixerOn, editors::Global_mixer());
      apply(engine::DrumMixerOn, program.DrumMixerWindow());
      apply(engine::PartOn, program.PartEditorWindow());
      apply(engine::EffectOn, program.EffectsWindow());
      apply(engine::VocalizerOn, program.VocalizerWindow());
      break;
  }
}

// ---- TColorGrid

namespace {
// The position in this table is the cell index, counted row by row from the top left. Marks are
// kept as indices, so reordering the entries would move them to other colours.
constexpr std::array<TColor, TColorGrid::kColours> kGridColours = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
constexpr int kGridColumns = 4;
}  // namespace

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent) {
  setObjectName("ColorGrid1");
  // The row count is a whole-number division, so kColours has to stay a multiple of the four
  // columns; leftover cells would fall below the fixed height.
  setFixedSize(kGridColumns * kCell, (kColours / kGridColumns) * kCell);
}

TColor TColorGrid::GridColour(int index) {
  // An index out of range is pulled to the nearest end: -1 gives the first colour.
  return kGridColours.at(static_cast<std::size_t>(std::clamp(index, 0, kColours - 1)));
}

// Gives -1 for a colour the grid does not hold. The two setters ignore that value, so their
// callers can pass the result on without testing it.
int TColorGrid::IndexOf(TColor colour) {
  for (int i = 0; i < kColours; ++i)
    if (kGridColours[static_cast<std::size_t>(i)] == colour) return i;
  return -1;
}

// An index outside the grid leaves the mark where it was. OnChange is not called from here, only
// from a mouse press, so marking a cell from code does not start the dialog's click handler.
void TColorGrid::SetForegroundIndex(int index) {
  if (index < 0 || index >= kColours) return;
  foreground_ = index;
  update();
}

void TColorGrid::SetBackgroundIndex(int index) {
  if (index < 0 || index >= kColours) return;
  background_ = index;
  update();
}

QRect TColorGrid::CellRect(int index) const {
  // The remainder gives the column and the quotient the row: index 6 is column 2, row 1, so its
  // corner lies at 2 * kCell, kCell.
  return QRect((index % kGridColumns) * kCell, (index / kGridColumns) * kCell, kCell, kCell);
}

void TColorGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < kColours; ++i) {
    const QRect r = CellRect(i);
    p.fillRect(r, platform::ToQColor(GridColour(i)));
    p.setPen(Qt::gray);
    // A one-pixel outline drawn by drawRect reaches one pixel past the given width and height; the
    // adjustment keeps it inside the cell.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // The first two rows hold the darker colours and get white letters, the other two get black
    // ones.
    const QColor ink = i < 8 ? Qt::white : Qt::black;
    p.setPen(ink);
    // The marks sit in opposite corners because one cell can be both foreground and background.
    if (i == foreground_) p.drawText(r.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, "FG");
    if (i == background_) p.drawText(r.adjusted(0, 0, -2, -1), Qt::AlignRight | Qt::AlignBottom, "BG");
  }
}

void TColorGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  for (int i = 0; i < kColours; ++i) {
    if (!CellRect(i).contains(at)) continue;
    // The left button picks the foreground, which the dialog uses for the meter bars, and the
    // right one the background. Another button returns before OnChange, so nothing is repainted or
    // reported.
    if (event->button() == Qt::LeftButton)
      foreground_ = i;
    else if (event->button() == Qt::RightButton)
      background_ = i;
    else
      return;
    update();
    if (OnChange) OnChange();
    return;
  }
}

// ---- TPreference: construction

TPreference::TPreference(QWidget* parent) : QDialog(parent) {
  setObjectName("Preference");
  setWindowTitle("Preferences");
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  // The tab widget must exist before the page builders run, since each of them adds its page to
  // it.
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_);
  BuildColourPage();
  BuildLayoutPage();
  BuildSavePage();

  auto* bottom = new QHBoxLayout;
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("Ok");
  button1_ = new QPushButton("Cancel", this);
  button1_->setObjectName("Button1");
  help_ = new QPushButton("Help", this);
  help_->setObjectName("Help");
  bottom->addStretch();
  bottom->addWidget(ok_);
  bottom->addWidget(button1_);
  bottom->addWidget(help_);
  layout->addLayout(bottom);
  connect(ok_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(help_, &QPushButton::clicked, this, [this] { HelpClick(); });

  // Claimed last, when the controls are built: ApplySection reaches into the dialog through
  // Preference() to set the folder tick.
  PreferenceInstance().Claim(*this);
}

TPreference::~TPreference() {
  PreferenceInstance().Release(*this);
}

void TPreference::BuildColourPage() {
  auto* page = new QWidget;
  auto* group = new QGroupBox("Color Preferences", page);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(group);
  auto* row = new QHBoxLayout(group);

  // The preview of the mixer display: labels "01" .. "16", the scale "0" and
  // "127", and five meter bars.
  shape2_ = new QWidget(group);
  shape2_->setObjectName("Shape2");
  shape2_->setAutoFillBackground(true);
  shape2_->setFixedSize(226, 100);
  constexpr int kBarX0 = 34, kBarDx = 12;
  for (int n = 1; n <= 16; ++n) {
    auto* l = new QLabel(QString("%1").arg(n, 2, 10, QChar('0')), shape2_);
    // The labels stand 12 pixels apart and are 12 wide, so they touch without overlapping. Label 1
    // starts at 33 and label 16 at 213, ending at 225, just inside the panel's width of 226.
    l->setGeometry(kBarX0 + (n - 1) * kBarDx - 1, 82, 12, 12);
    labels_[static_cast<std::size_t>(n - 1)] = l;
  }
  // The scale's labels follow the sixteen channel labels in the array, so DisplayLabel reaches
  // them as 17 and 18.
  labels_[16] = new QLabel("0", shape2_);
  labels_[16]->setGeometry(4, 68, 24, 12);
  labels_[17] = new QLabel("127", shape2_);
  labels_[17]->setGeometry(4, 8, 24, 12);
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    QLabel* l = labels_[i];
    l->setObjectName(QString("l%1").arg(i + 1));
    QFont f = l->font();
    f.setPointSize(6);
    l->setFont(f);
    // Without this the labels would not paint the palette's Window colour, which is the one
    // ShowPreviewColours sets.
    l->setAutoFillBackground(true);
  }
  constexpr std::array<int, 5> kMeterHeights = {60, 42, 26, 50, 34};
  for (std::size_t i = 0; i < meters_.size(); ++i) {
    auto* s = new QFrame(shape2_);
    s->setObjectName(QString("S%1").arg(i + 1));
    s->setAutoFillBackground(true);
    const int h = kMeterHeights[i];
    // The top is worked out from the height so that the bars share a base at 78: a height of 60
    // starts at 18, one of 26 at 52.
    s->setGeometry(kBarX0 + static_cast<int>(i) * kBarDx, 78 - h, 8, h);
    meters_[i] = s;
  }
  row->addWidget(shape2_);

  auto* right = new QVBoxLayout;
  colorGrid1_ = new TColorGrid(group);
  // A starting mark only; FormActivate moves it to the colour in use if the grid has that colour.
  colorGrid1_->SetBackgroundIndex(14);
  colorGrid1_->OnChange = [this] { ColorGrid1Click(); };
  right->addWidget(colorGrid1_);
  button2_ = new QPushButton("More Colors for the Background", group);
  button2_->setObjectName("Button2");
  button3_ = new QPushButton("More Colors for the Meters", group);
  button3_->setObjectName("Button3");
  right->addWidget(button2_);
  right->addWidget(button3_);
  right->addStretch();
  row->addLayout(right);
  connect(button2_, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(button3_, &QPushButton::clicked, this, [this] { Button3Click(); });

  pages_->addTab(page, "Display Color");
  // Needs the panel, labels and meters made above, as it sets the palette of each.
  ShowPreviewColours();
}

void TPreference::BuildLayoutPage() {
  auto* page = new QWidget;
  auto* pageLayout = new QHBoxLayout(page);
  // The group is taken as a reference to the pointer, so that the member dial_ or button_ itself
  // receives the new object.
  auto makeGroup = [&](const char* name, const char* title, QButtonGroup*& group) {
    auto* box = new QGroupBox(title, page);
    box->setObjectName(name);
    auto* v = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    group->setObjectName(name);
    int id = 0;
    for (const char* caption : {"3D layout", "2D layout (faster)"}) {
      auto* r = new QRadioButton(caption, box);
      // The ids follow the captions: 0 is the 3D look and 1 the flat one. DialClick, ButtonClick
      // and FormActivate depend on this order.
      group->addButton(r, id++);
      v->addWidget(r);
    }
    // Checked before the signals are connected below, so building the page does not overwrite the
    // engine's layout settings.
    group->button(0)->setChecked(true);
    pageLayout->addWidget(box);
  };
  makeGroup("Dial", "Dial", dial_);
  makeGroup("Button", "Button", button_);

  auto* preview = new QWidget(page);
  preview->setFixedSize(120, 110);
  cho1_ = new controls::TIcDial(preview);
  cho1_->setName("cho1");
  cho1_->setGeometry(10, 4, 50, 60);
  cho1_->SetOptions({controls::opName2});
  cho1_->SignalSettings.SetName2("Cho");
  icColBitBtn1_ = new controls::TIcColBitBtn(preview);
  icColBitBtn1_->setName("IcColBitBtn1");
  icColBitBtn1_->setGeometry(10, 72, 60, 28);
  icColBitBtn1_->SetTextOn("Button");
  icColBitBtn1_->SetTextOff("Button");
  pageLayout->addWidget(preview);

  // A selection, from the user or from code, takes effect at once on the
  // settings and the preview; the windows follow at OK.
  connect(dial_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    // Changing the choice signals twice, once for the button that goes off and once for the one
    // that comes on; only the second carries the new choice.
    if (on) DialClick(id);
  });
  connect(button_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) ButtonClick(id);
  });
  pages_->addTab(page, "Mixer Layout");
}

void TPreference::BuildSavePage() {
  auto* page = new QWidget;
  auto* pageLayout = new QVBoxLayout(page);
  auto* group = new QGroupBox("Save Preference", page);
  pageLayout->addWidget(group);
  auto* v = new QVBoxLayout(group);
  auto check = [&](const char* name, const char* caption) {
    auto* c = new QCheckBox(caption, group);
    c->setObjectName(name);
    // The boxes start ticked. The folder box is connected to its handler only at the end of this
    // page, so this tick does not change the stored setting.
    c->setChecked(true);
    v->addWidget(c);
    return c;
  };
  dispColor_ = check("disp_color", "Display Color Options");
  compLayout_ = check("Comp_layout", "Component Layout");
  midiPort_ = check("MidiPort", "Selected Midi Port");
  defFolder_ = check("DefFolder", "Use Default Folder for Remastered Files :");

  auto* folderRow = new QHBoxLayout;
  // The folder field: the edit and its folder button in one control; the
  // button opens the folder dialog at the folder typed in.
  fileSavePath_ = new kit::TKitBrowseEdit(group);
  fileSavePath_->setObjectName("FileSavePath");
  // Set before OnChange is assigned, so this text does not reach the stored save path. FormShow
  // replaces it with the path in use.
  fileSavePath_->SetText("\\Remastered Midi Files");
  fileSavePath_->Caret().SetBlinkRate(530);
  fileSavePath_->SetStartWithLast(true);
  fileSavePath_->setFixedHeight(21);
  fileSavePath_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  folderRow->addWidget(fileSavePath_);
  v->addLayout(folderRow);

  progConfig_ = check("ProgConfig", "Program Configuration");
  arabicSet_ = check("ArabicSet", "Arabic Sets for next session");
  // Stays hidden until FormShow finds program configuration 1 or 2.
  arabicSet_->setVisible(false);

  auto* saveRow = new QHBoxLayout;
  button4_ = new QPushButton("Save Now", group);
  button4_->setObjectName("Button4");
  pbarsave_ = new QProgressBar(group);
  pbarsave_->setObjectName("pbarsave");
  pbarsave_->setVisible(false);
  saveRow->addWidget(button4_);
  saveRow->addWidget(pbarsave_);
  v->addLayout(saveRow);
  pageLayout->addStretch();

  connect(defFolder_, &QCheckBox::toggled, this, [this] { DefFolderClick(); });
  fileSavePath_->OnChange = [this](kit::TKitEditCore&) { FileSavePathChange(); };
  connect(button4_, &QPushButton::clicked, this, [this] { Button4Click(); });
  pages_->addTab(page, "Save Preferences");
}

QLabel& TPreference::DisplayLabel(int n) const {
  // Counts from 1. A number outside the array, 0 included, makes at() throw std::out_of_range
  // instead of returning a wrong label; Meter works alike.
  return *labels_.at(static_cast<std::size_t>(n - 1));
}

QFrame& TPreference::Meter(int n) const {
  return *meters_.at(static_cast<std::size_t>(n - 1));
}

void TPreference::ShowPreviewColours() {
  const QColor background = platform::ToQColor(ColorDisplayBG_Locale);
  // The palette is copied, changed in one role and set again, which keeps the widget's other
  // colours.
  QPalette pal = shape2_->palette();
  pal.setColor(QPalette::Window, background);
  shape2_->setPalette(pal);
  for (QLabel* l : labels_) {
    QPalette lp = l->palette();
    lp.setColor(QPalette::Window, background);
    l->setPalette(lp);
  }
  const QColor bars = platform::ToQColor(ColorDisplayBAR_Locale);
  for (QFrame* s : meters_) {
    QPalette sp = s->palette();
    sp.setColor(QPalette::Window, bars);
    s->setPalette(sp);
  }
}

// ---- TPreference: handlers

void TPreference::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Both steps run at each showing, so colours picked earlier and then cancelled are replaced by
  // those in use.
  FormShow();
  FormActivate();
}

void TPreference::FormShow() {
  fileSavePath_->SetPath(QString::fromStdString(engine::MIDIFILE_SAVE_PATH.string()));
  defFolder_->setChecked(engine::USE_DEFAULT_FOLDER_FOR_SAVE);
  // The caption names the configuration in use. A number other than 0, 1 or 2 leaves the caption
  // as it is.
  switch (engine::PROGRAM_CONFIG) {
    case 0:
      progConfig_->setText("Program Configuration (Now: QK9/QK3)");
      break;
    case 1:
      progConfig_->setText("Program Configuration (Now: QK9Turkisch)");
      arabicSet_->setVisible(true);
      break;
    case 2:
      progConfig_->setText("Program Configuration (Now: ORVA Oriental)");
      arabicSet_->setVisible(true);
      break;
    default:
      break;
  }
}

void TPreference::FormActivate() {
  // The dialog starts from the colours in use, the grid marking them when it
  // has them.
  ColorDisplayBG_Locale = engine::ColorDisplayBG;
  ColorDisplayBAR_Locale = engine::ColorDisplayBAR;
  // For a colour missing from the grid, IndexOf gives -1 and the mark does not move; the preview
  // still shows the true colour because it is drawn from the local members.
  colorGrid1_->SetBackgroundIndex(TColorGrid::IndexOf(ColorDisplayBG_Locale));
  colorGrid1_->SetForegroundIndex(TColorGrid::IndexOf(ColorDisplayBAR_Locale));
  ShowPreviewColours();
  // Checking a button that was off runs DialClick, which stores the value the engine already has.
  // A button already checked sends no signal, so the preview controls are styled explicitly below.
  dial_->button(engine::MixerGradSurface ? 0 : 1)->setChecked(true);
  button_->button(engine::MixerBtnGradSurface ? 0 : 1)->setChecked(true);
  ApplyDialLook(*cho1_, engine::MixerGradSurface);
  ApplyButtonLook(*icColBitBtn1_, engine::MixerBtnGradSurface);
}

// Works only on the local colours and the preview; the open windows keep their colours until
// OkClick.
void TPreference::ColorGrid1Click() {
  ColorDisplayBAR_Locale = colorGrid1_->ForegroundColor();
  ColorDisplayBG_Locale = colorGrid1_->BackgroundColor();
  ShowPreviewColours();
}

namespace {
std::optional<TColor> ChooseColour(QWidget* parent, TColor initial) {
  return Need<editors::IDesktop>().ChooseColour(parent, initial);
}
}  // namespace

void TPreference::Button2Click() {
  // An empty result changes neither the colour nor the preview. The dialog opens on the colour
  // picked so far, not on the one the program uses.
  if (const auto c = ChooseColour(this, ColorDisplayBG_Locale)) {
    ColorDisplayBG_Locale = *c;
    ShowPreviewColours();
  }
}

void TPreference::Button3Click() {
  if (const auto c = ChooseColour(this, ColorDisplayBAR_Locale)) {
    ColorDisplayBAR_Locale = *c;
    ShowPreviewColours();
  }
}

void TPreference::DialClick(int item) {
  engine::MixerGradSurface = item == 0;
  ApplyDialLook(*cho1_, engine::MixerGradSurface);
}

void TPreference::ButtonClick(int item) {
  engine::MixerBtnGradSurface = item == 0;
  ApplyButtonLook(*icColBitBtn1_, engine::MixerBtnGradSurface);
}

void TPreference::DefFolderClick() {
  engine::USE_DEFAULT_FOLDER_FOR_SAVE = defFolder_->isChecked();
}

void TPreference::FileSavePathChange() {
  // Stored as typed at each change; whether the folder exists is not checked here.
  engine::MIDIFILE_SAVE_PATH = fs::path(fileSavePath_->Path().toStdString());
}

void TPreference::ProgressStep(bool progress, int ms) {
  // A save without progress also skips the pauses, so it is not slowed down for a bar nobody sees.
  if (!progress) return;
  // Held at the maximum, since QProgressBar ignores a value outside its range: with four steps, a
  // fifth call leaves it at 4.
  pbarsave_->setValue(std::min(pbarsave_->value() + 1, pbarsave_->maximum()));
  Need<editors::IDesktop>().Pause(ms);
}

// The flag decides more than the display: with it the dialog's colours are written and the result
// is shown in a message box; without it the colours in use are written and only the return value
// tells of a failure.
bool TPreference::SavePreferences(bool progress) {
  // The settings in use; "Save Now" takes the colours chosen in the dialog.
  EditorIniSections sections;
  sections.Colours = dispColor_->isChecked();
  sections.Layout = compLayout_->isChecked();
  sections.Port = midiPort_->isChecked();
  sections.ProgramConfig = progConfig_->isChecked();
  // A hidden box keeps its tick, so this can be true when the user never saw it.
  // WritesScaleMemories is given the settings as well as the choices to decide whether the
  // memories count.
  sections.ArabicSets = arabicSet_->isChecked();

  // Four steps, or sixteen with the scale memories.
  pbarsave_->setMaximum(WritesScaleMemories(CurrentEditorSettings(), sections) ? 16 : 4);
  // Reset before the text is made, because ProgressStep counts on from the bar's present value.
  pbarsave_->setValue(0);
  if (progress) pbarsave_->setVisible(true);
  // Saving the dialog's colours does not put them into use; the engine receives them in OkClick.
  const TColor background = progress ? ColorDisplayBG_Locale : engine::ColorDisplayBG;
  const TColor bars = progress ? ColorDisplayBAR_Locale : engine::ColorDisplayBAR;

  // The file is made section by section, with a step of the progress bar
  // after each; it replaces Editor.ini only when it is complete.
  const std::string text =
      EditorIniText(sections, background, bars, [this, progress](int ms) { ProgressStep(progress, ms); });
  const bool written = WriteTextFileSafely(EditorIniPath(), text);
  pbarsave_->setVisible(false);
  if (progress) platform::MessageBox(written ? "File .ini saved." : "Error: File .ini not saved.");
  return written;
}

void TPreference::Button4Click() {
  SavePreferences(true);
}

void TPreference::OkClick() {
  // The globals come first: the two refresh calls below are given no colours and work from what is
  // stored. Nothing is written to Editor.ini here.
  engine::ColorDisplayBG = ColorDisplayBG_Locale;
  engine::ColorDisplayBAR = ColorDisplayBAR_Locale;
  Aggiorna_ColoriDisplay();
  Aggiorna_LayOut_Finestre(100);
  accept();
}

// The colours picked are dropped, as they were held only in the dialog. Layout and folder choices
// were stored when made and are not taken back here.
void TPreference::Button1Click() {
  reject();
}

void TPreference::HelpClick() {
  OpenWebPage("help/settings.html");
}

}  // namespace shell
