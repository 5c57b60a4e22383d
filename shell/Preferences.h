#pragma once
// The user's settings and the preferences dialog: the settings read from
// Editor.ini (shell/settings/EditorIni.h) are applied to the program and its
// windows, and the settings in use are written at closing. A damaged
// Editor.ini is kept as "Editor.ini.bad"; a failed write leaves the previous
// file as it was.

#include <QDialog>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editors/Services.h"
#include "editors/live/Registry.h"
#include "engine/GlobalVar.h"
#include "shell/settings/EditorIni.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace kit {
class TKitBrowseEdit;
}  // namespace kit

namespace controls {
class TIcDial;
class TIcColBitBtn;
}  // namespace controls

namespace shell {

// Editor.ini's text is read and written by shell/settings/EditorIni.h; here
// the settings read are applied to the program and its windows. A damaged
// Editor.ini (one that cannot be read, or whose reading is Damaged()) is
// kept as "Editor.ini.bad" when it is read (shell/settings/SettingsFile.h);
// the settings it could not give take their defaults, and the settings in use
// are written at closing. Writing goes to a temporary file that replaces
// Editor.ini only once it is complete, so a failed write leaves the previous
// file as it was.
inline constexpr const char* kEditorIniName = "Editor.ini";
// ProgDir / "Editor.ini" (the current directory while ProgDir is unset).
std::filesystem::path EditorIniPath();

// Reads Editor.ini into the settings; sets all defaults when it is missing
// or cannot be read (the output device then stays as it is). A damaged file is
// kept as "Editor.ini.bad" and noted for the start-up notice
// (TakeDamagedSettingsNotice).
void Carica_Valori_file_ini();
// Reads one section ("COLORI", "COMPLAYOUT", ...) of Editor.ini; a section
// the file lacks takes its defaults.
void Leggi_Da_File(const std::string& section);
// The settings from Editor.ini's lines, as Carica_Valori_file_ini reads them;
// what the reading found.
EditorIniReading ReadEditorIniLines(const std::vector<std::string>& lines);
// The settings in use, as Editor.ini holds them.
EditorSettings CurrentEditorSettings();

// The text of Editor.ini for the current settings, with the display colours
// given (the applied ones, or the ones chosen in the dialog). `step` runs
// after each section and each scale memory with the pause it asks for.
std::string EditorIniText(const EditorIniSections& sections, engine::TColor background, engine::TColor bars,
                          const std::function<void(int ms)>& step = {});

// Paints ColorDisplayBG into the channel mixer's display and the part
// editor's, each while it exists.
void Aggiorna_ColoriDisplay();
// Applies the 3D/2D look: 1 channel mixer, 2 drum mixer, 3 part editor,
// 4 effects editor, 5 vocal harmonizer editor, any other value all five;
// each only while it exists.
void Aggiorna_LayOut_Finestre(int which);
// Every dial and coloured bit button inside `window` takes the 3D/2D look.
void ApplyLayout(QWidget& window);
void ApplyDialLook(controls::TIcDial& dial, bool surface);
void ApplyButtonLook(controls::TIcColBitBtn& button, bool surface);

// The 16-colour grid: a left click picks the foreground (meter) colour, a
// right click the background colour.
class TColorGrid : public QWidget {
 public:
  static constexpr int kColours = 16;
  static constexpr int kCell = 22;

  explicit TColorGrid(QWidget* parent = nullptr);

  static engine::TColor GridColour(int index);
  int ForegroundIndex() const { return foreground_; }
  int BackgroundIndex() const { return background_; }
  void SetForegroundIndex(int index);
  void SetBackgroundIndex(int index);
  engine::TColor ForegroundColor() const { return GridColour(foreground_); }
  engine::TColor BackgroundColor() const { return GridColour(background_); }
  // The index of a colour of the grid, -1 when it has none.
  static int IndexOf(engine::TColor colour);
  // Where cell `index` is, in the grid's coordinates.
  QRect CellRect(int index) const;

  // A user click changed a colour.
  std::function<void()> OnChange;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int foreground_ = 0;
  int background_ = 0;
};

// The preferences dialog ("Preferences"), made once at start-up and shown
// modally from Settings > "Preferences ...".
class TPreference : public QDialog, private editors::Uses<editors::IDesktop> {
 public:
  explicit TPreference(QWidget* parent = nullptr);
  ~TPreference() override;
  TPreference(const TPreference&) = delete;
  TPreference& operator=(const TPreference&) = delete;

  // Writes Editor.ini. With progress ("Save Now") it shows the progress bar
  // and the closing message and writes the colours chosen in the dialog;
  // without (at closing) it is silent and writes the settings in use. The
  // check boxes of the "Save Preferences" page choose the sections. False
  // when the file could not be written (the old file then stays).
  bool SavePreferences(bool progress);

  // Handlers.
  void FormShow();
  void FormActivate();
  void ColorGrid1Click();
  void Button2Click();
  void Button3Click();
  void DialClick(int item);
  void ButtonClick(int item);
  void DefFolderClick();
  void FileSavePathChange();
  void Button4Click();
  void OkClick();
  void Button1Click();
  void HelpClick();

  // The colours chosen in the dialog and not yet applied.
  engine::TColor ColorDisplayBG_Locale = kDefaultColorDisplayBG;
  engine::TColor ColorDisplayBAR_Locale = kDefaultColorDisplayBAR;

  // Components.
  QTabWidget& Pages() const { return *pages_; }
  TColorGrid& ColorGrid1() const { return *colorGrid1_; }
  QWidget& Shape2() const { return *shape2_; }
  QLabel& DisplayLabel(int n) const;  // l1 .. l18
  QFrame& Meter(int n) const;         // S1 .. S5
  QPushButton& Button2() const { return *button2_; }
  QPushButton& Button3() const { return *button3_; }
  QButtonGroup& Dial() const { return *dial_; }
  QButtonGroup& Button() const { return *button_; }
  controls::TIcDial& cho1() const { return *cho1_; }
  controls::TIcColBitBtn& IcColBitBtn1() const { return *icColBitBtn1_; }
  QCheckBox& disp_color() const { return *dispColor_; }
  QCheckBox& Comp_layout() const { return *compLayout_; }
  QCheckBox& MidiPort() const { return *midiPort_; }
  QCheckBox& DefFolder() const { return *defFolder_; }
  QCheckBox& ProgConfig() const { return *progConfig_; }
  QCheckBox& ArabicSet() const { return *arabicSet_; }
  kit::TKitBrowseEdit& FileSavePath() const { return *fileSavePath_; }
  QPushButton& Button4() const { return *button4_; }
  QProgressBar& pbarsave() const { return *pbarsave_; }
  QPushButton& Ok() const { return *ok_; }
  QPushButton& Button1() const { return *button1_; }
  QPushButton& Help() const { return *help_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildColourPage();
  void BuildLayoutPage();
  void BuildSavePage();
  void ShowPreviewColours();
  void ProgressStep(bool progress, int ms);

  QTabWidget* pages_ = nullptr;
  TColorGrid* colorGrid1_ = nullptr;
  QWidget* shape2_ = nullptr;
  std::array<QLabel*, 18> labels_{};
  std::array<QFrame*, 5> meters_{};
  QPushButton* button2_ = nullptr;
  QPushButton* button3_ = nullptr;
  QButtonGroup* dial_ = nullptr;
  QButtonGroup* button_ = nullptr;
  controls::TIcDial* cho1_ = nullptr;
  controls::TIcColBitBtn* icColBitBtn1_ = nullptr;
  QCheckBox* dispColor_ = nullptr;
  QCheckBox* compLayout_ = nullptr;
  QCheckBox* midiPort_ = nullptr;
  QCheckBox* defFolder_ = nullptr;
  QCheckBox* progConfig_ = nullptr;
  QCheckBox* arabicSet_ = nullptr;
  kit::TKitBrowseEdit* fileSavePath_ = nullptr;
  QPushButton* button4_ = nullptr;
  QProgressBar* pbarsave_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* help_ = nullptr;
};

// The preferences dialog while it exists, else null.
TPreference* Preference();

}  // namespace shell
