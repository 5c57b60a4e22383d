#pragma once
// The main window: a multiple-document frame with the menu bar and a row of
// tool buttons. It carries one song at a time through its life (open, set-up
// sent to the instrument, working copy, player, hold, save, close), owns the
// player, the playback song, the track outputs and the output port through
// which every window sends, lists the output devices at start-up, applies the
// program configuration, opens and arranges the tool windows, and tidies up
// when it closes.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editors/live/LiveSender.h"
#include "midi/MidiData.h"
#include "midi/OutputPort.h"
#include "midi/Player.h"
#include "platform/FileDialog.h"
#include "shell/ProgramConfig.h"
#include "shell/TakeWindow.h"
#include "shell/ToolWindows.h"
#include "shell/TransportLinks.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QCloseEvent;
class QShowEvent;

namespace controls {
class TIcColBitBtn;
}

namespace kit {
class TKitFormFill;
}  // namespace kit

namespace shell {

class Tplay_bar;
class MainServices;
class TLiveDisplay;
class TMidi_setup;
class TMenuFileHistory;
class TPreference;

// The application's title, shown until a configuration sets its own.
inline constexpr const char* kApplicationTitle = "QK\\ORVA Lacquer Bench";
inline constexpr const char* kVersion = "Version 1.8";
// The working copy of the open song, in the program folder.
inline constexpr const char* kWorkingCopyName = "temp.mid";

// True when the file `path` + `nome` (or `nome` alone when `path` is empty)
// exists and is not a folder, whether or not it can be read.
bool Esiste_file(const std::filesystem::path& path, const std::filesystem::path& nome);
// True when `Path` is a folder that could be made the current directory.
bool EsisteDir(const std::filesystem::path& Path);

// What the song workflow asks of the transport bar. The transport bar
// registers itself with SetTransportBar when it is made.
class ITransportBar : public editors::ITransportState {
 public:
  // The Play button is down.
  virtual bool PlayDown() const = 0;
  // Play, Rec, Stop, fast forward and rewind released.
  virtual void ReleaseButtons() = 0;
  // A song was loaded into the player, which stands at its start: the
  // position bar spans `lastBar` bars (from 0) and stands at 0; the position,
  // time and tempo displays show the player's position.
  virtual void SongLoaded(int lastBar) = 0;
};

class TMain : public QMainWindow, private editors::ITransportState {
  Q_OBJECT
 public:
  // FormCreate: the program folder is the current directory; the set-up
  // model and the transport state are put to their start values.
  explicit TMain(QWidget* parent = nullptr);
  ~TMain() override;

  QMdiArea* mdiArea() const { return mdi_; }
  // The picture stretched behind the child windows.
  kit::TKitFormFill* KitFormFill1 = nullptr;

  // ---- Song workflow ----
  enum class SaveResult { Saved, Cancelled, Failed };

  // Closes the current song; with `ask`, first offers to save a modified one.
  // False only when the user chose Cancel, at the question or in the save the
  // user asked for (or that save failed): the song then stays as it was. A
  // take waiting for the song goes with it.
  bool CloseSong(bool ask);
  // File > Open: the open dialog, then the song chosen (nothing while Play
  // is down).
  void FileOpenSongClick();
  // The open pipeline. True when the song is open and loaded. A file that
  // cannot be read is refused before the current song is closed.
  bool Apri_Midifile(const std::filesystem::path& FileName);
  // Loads a file into the player components; false (after reporting) when it
  // cannot be loaded or played.
  bool OpenSong(const std::filesystem::path& FileName);
  // After a take: reads `FileName` (the working copy), lets `MergeMidifile`
  // (the take recorder's merge) fill the new current container from it,
  // writes the result over the same file and reloads the player. False when
  // the file could not be read or written; nothing changes then.
  bool Merge_DataToFile(const std::filesystem::path& FileName, const std::function<void()>& MergeMidifile);
  // File > Save SMF: the remastered song under a name the user chooses.
  SaveResult FileSaveSongAsClick();
  // Song > Hold Song Header.
  void HoldSongHeader1Click();
  // Marks the open song as changed: the flag, and one "*" in the title.
  void MarkSongModified();
  // The open dialog has closed.
  void OpenDialog1Close();

  // Where the working copy lives.
  std::filesystem::path WorkingCopy() const;

  // ---- Start-up and shut-down ----
  // Lists the output devices and takes the first as the output device.
  void FormCreate_Procedure();
  // Lists the output devices anew (the port set-up dialog does at each
  // showing: devices may have come or gone). The device in use, the selected
  // entry and the stored choice keep their devices at their new places in the
  // list; one that has gone keeps its number. With no device listed before,
  // as FormCreate_Procedure.
  void RefreshDevices();
  // The first showing: Editor.ini read again, the stored configuration
  // applied, the part editor opened and the channel mixer shown.
  void FormShow();

  // ---- Output device ----
  // The output device: -1 takes the selected entry of the device list. A
  // number the list does not hold (a stored choice after the devices were
  // renumbered) keeps the device in use and answers false.
  bool MidiOpen(int index);
  // The track outputs let go of their device; refused (with a message, false)
  // while the player runs, fast forward and pause included.
  bool MidiClose();
  // MidiClose, then the selected entry becomes the output device; false and
  // nothing changed when MidiClose refused.
  bool Change_Midi_port();
  // The names of the output devices, in device order, and the selected entry
  // (-1: none). The port set-up dialog shows them.
  const std::vector<std::string>& DeviceNames() const { return cmbInput_; }
  int SelectedDevice() const { return cmbInputIndex_; }
  void SetSelectedDevice(int index) { cmbInputIndex_ = index; }
  // Before Play or Rec: the device list is made again when it was empty, and
  // the output device and the song's track outputs are opened (anew when
  // their device had gone away). False when there is no device ("Error. Midi
  // Device not found.") or it cannot be opened ("Unable to open port"), each
  // said once.
  bool OutputReady();
  // The output device went away while the song played: "Error. Midi Device
  // not found.", and the ports let go of it, so that the next Play opens it
  // again.
  void OutputLost();
  // The port set-up dialog (made on demand when start-up has not made it).
  TMidi_setup& Midi_setup();
  // After a device change that left the open song's track outputs closed:
  // the player takes the working copy again, on the new device.
  void ReloadWorkingCopy();
  // Closing: offers to save; false keeps the window open and everything as
  // it is. Otherwise stops the player and deletes the working copy.
  bool FormCloseQuery();
  void FormClose();
  void FileExitClick();
  // Help > About: the splash window, modal.
  void HelpAboutClick();

  // ---- Program configuration ----
  // Settings > one of the five configurations (QK9QK31Click, QK9Turckish1Click,
  // Orva1Click, JamletClick, VelkorX1Click): title stem and caption, data
  // lists, menu mark, the mixer's equaliser, the tool buttons; the part
  // editor shows or hides its configuration-dependent controls.
  void ConfigurationClick(int config);
  // Checks and marks default the item of PROGRAM_CONFIG; the channel mixer,
  // when it exists, shows the equaliser of the configuration.
  void Set_Menu_Button_panel();
  // Lays out the tool buttons for the screen's width (ScreenWidth when set).
  void Disponi_Pulsanti();
  void Disponi_Pulsanti(int screenWidth);
  std::function<int()> ScreenWidth;
  // The Settings menu item of a configuration.
  QAction* ConfigurationItem(int config) const;
  // Tool button Btn<n> (1..10).
  controls::TIcColBitBtn* Btn(int n) const;

  // ---- Tool windows ----
  // The windows and dialogs the commands below open; see RegisterToolWindows.
  ToolWindows tools;
  // Shows the existing tool window (restored when it is minimised) or makes
  // it; a new one gets the dial/button layout `layout` (0: none). Nothing
  // while the window has not joined the registry.
  void OpenToolWindow(ToolWindow id, int layout = 0);
  // Runs a dialog of the registry modally.
  void RunDialog(ToolWindow id);
  // The MDI child holding a tool window, while it exists.
  QMdiSubWindow* ToolSubWindow(ToolWindow id) const;

  // Tool buttons and the View menu.
  void Btn2Click();            // Save SMF: only with a song open and Play up
  void Button1Click();         // part editor (Btn5, View > "Gm Parts")
  void Button2Click();         // effects editor (Btn7), with its layout
  void EffectsEditor1Click();  // effects editor (View > "Effects Editor")
  void Button4Click();         // vocal harmonizer editor (Btn6), with its layout
  void GlobalMixer1Click();    // vocal harmonizer editor (View > "Vocalizer Editor")
  void GlobalMixer2Click();    // channel mixer (Btn4, View > "Channel Mixer")
  void ViewTrackSheetClick();  // drum mixer (Btn9, View > "Drum Mixer")
  void Keyboard1Click();       // keyboard window (Btn8, View > "Keyboard")
  void ArabicScale1Click();    // oriental scale editor (Btn10, View > "Arabic Scale")
  // Song menu and Btn3.
  void CutEvents1Click();  // only with a song open and Play up
  void Button3Click();     // song properties, only with a song open
  // Settings menu.
  void MidiSetup1Click();
  void Preferences1Click();
  // Window menu.
  void WindowTileHorizontalClick();
  void WindowTileVerticalClick();
  void WindowCascadeClick();
  // Closes the part editor, the vocal harmonizer editor, the channel mixer,
  // the drum mixer, the keyboard window and the effects editor; the other
  // windows stay.
  void WindowCloseAllClick();
  // Minimises the same windows and puts the transport bar away; the main
  // window stays on screen. The bar comes back when a tool window is restored
  // or opened.
  void WindowMinimizeAllClick();

  // ---- Help ----
  // Opens a local help page (relative to the program folder) or a web
  // address: shell::OpenWebPage, the program's one launcher. The windows'
  // Help buttons open their pages through here.
  void OpenPage(const std::string& pageOrAddress);

  // Runs a command; an error it raises is shown, never passed on.
  void Guarded(const std::function<void()>& command);

  void SetTransportBar(ITransportBar* bar) { transport_ = bar; }

  // The windows made at start-up after the main window: the channel mixer in
  // the MDI area (shown at the first showing), the transport bar (hidden
  // until start-up is done), the live display that drives them while the
  // song plays and the preferences dialog. Each window fills the links that
  // lead to it; the editors join the tool-window registry here, once the
  // live sender they send through at opening is linked.
  void CreateWindows();
  Tplay_bar* play_bar() const;
  TLiveDisplay* LiveDisplay() const { return live_.get(); }
  // The preferences dialog (made by CreateWindows) and the recent files at
  // the end of the File menu.
  TPreference* Preference() const;
  TMenuFileHistory& FileHistory() const { return *history_; }

  // Windows made later fill these; each is left alone while it is empty.
  struct Links {
    // Voice browser: the voice name of part n from its program and bank (it
    // may also change the part's program and bank).
    std::function<std::string(int part)> Get_nome_parte;
    // Live display: shows part n in the open windows, sending nothing.
    std::function<void(int part)> Aggiorna_visualizzazione_GlobalMixer_FormPart;
    // Channel mixer (called only while it exists): its display's part labels
    // greyed and "Opening..: " with the song's name; after the read, the
    // labels and columns refreshed.
    std::function<void(const std::string& fileName)> MixerOpening;
    std::function<void()> MixerSongRead;
    // Preferences: the default-folder check box follows the setting.
    std::function<void()> DefaultFolderChanged;
    // Part editor (called only while it exists): redraws its curves.
    std::function<void()> RedrawPartCurves;
    // Recent files: the song opened joins the list.
    std::function<void(const std::filesystem::path&)> AddHistoryFile;
    // Live display: the meter and update timers switched off at closing.
    std::function<void()> StopTimers;
    // Window menu: every tool window closed at closing.
    std::function<void()> CloseAllToolWindows;
    // Preferences: Editor.ini written without a message at closing.
    std::function<void()> SavePreferences;
    // Preferences: reads Editor.ini (the stored configuration and device
    // among the rest).
    std::function<void()> Carica_Valori_file_ini;
    // Preferences: the dial/button look for window `which` (3 part editor,
    // 4 effects editor, 5 vocal harmonizer editor).
    std::function<void(int which)> Aggiorna_LayOut_Finestre;
    // Part editor (called only while it exists): its show handler again, so
    // that it follows a configuration change.
    std::function<void()> PartEditorFormShow;
  } links;

  // The player components and the output port every window sends through.
  midi::TMidiOutputPort MidiOutputPort1;
  midi::TMidiData MidiData1;
  midi::TTrackOutputs TrackOutputs1;
  midi::TMidiPlayer MidiPlayer1;

  platform::FileDialogRequest OpenDialog1;
  platform::FileDialogRequest SaveDialog1;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // editors::ITransportState, for the live sender: the transport bar's, or
  // no Rec and the first bar while there is none.
  bool RecDown() const override;
  int SongPosition() const override;

  void buildMenus();
  void buildToolButtons(QWidget* panel);
  // The recent files at the end of the File menu, from FileHistory.ini.
  void buildFileHistory();
  // Each editor and dialog joins the registry here (the channel mixer joins
  // when the window is made).
  void RegisterToolWindows();
  // This window's services installed for every window (editors::Program()),
  // and the refreshes the live display makes; the services are taken away
  // again by ClearEditorLinks.
  void LinkEditors();
  void ClearEditorLinks();
  // Makes a tool window in the MDI area, not shown yet; null when it has not
  // joined the registry.
  QMdiSubWindow* MakeToolWindow(ToolWindow id);
  // Shows the transport bar again after Minimize All put it away.
  void BringBackPlayBar();
  // Tiles the visible child windows, each keeping its size where it cannot
  // change it: in rows from the top (horizontal) or in columns from the left
  // (vertical), none over another.
  void TileSubWindows(bool horizontal);
  int CurrentScreenWidth() const;
  // The width the tool buttons share: the screen's, or the window's when it is
  // narrower and not maximised.
  int ToolBarWidth() const;
  void PlaceToolButtons(const ToolButtonLayout& layout);
  // The player takes the working copy and stands at its start.
  void LoadWorkingCopy();
  // The player stops and lets go of the song; the transport buttons are
  // released.
  void EmptyPlayer();
  // The open after the current song was closed: reads the song, takes its
  // set-up, writes the working copy and loads the player. False (the reason
  // given) when it stopped before the working copy was replaced.
  bool ReadSong(const std::filesystem::path& FileName);
  // Writes the current container as the working copy; says what to do when
  // it cannot be written.
  bool WriteWorkingCopy();
  // What went wrong with an open that failed with `e`, in words.
  static std::string OpenFailure(const std::filesystem::path& FileName, const std::exception& e);
  // What an open changes, kept to be put back when it does not complete.
  class OpenRollback;
  std::filesystem::path InitialSaveFolder();
  static void ProcessPendingMessages();

  QMdiArea* mdi_ = nullptr;
  ITransportBar* transport_ = nullptr;
  // What every window reaches through editors::Program() while this window
  // lives.
  std::unique_ptr<MainServices> services_;
  // The transport bar and the live display, with what they take from here.
  TransportLinks transportLinks_;
  QPointer<Tplay_bar> play_bar_;
  std::unique_ptr<TLiveDisplay> live_;
  std::unique_ptr<ITransportBar> transportAdapter_;
  std::array<QPointer<QMdiSubWindow>, kToolWindowKinds> toolWindows_{};
  std::array<QAction*, kProgramConfigs> configItems_{};
  QAction* arabicScaleItem_ = nullptr;
  std::array<controls::TIcColBitBtn*, kToolButtons> toolButtons_{};  // panel order
  QPointer<TMidi_setup> midiSetup_;
  QPointer<TPreference> preference_;
  TMenuFileHistory* history_ = nullptr;  // a child of this window
  bool shown_ = false;
  // One listing into cmbInput_; false (with the message) when a device's name
  // could not be read: the devices listed so far stay.
  bool ListDevices();
  std::vector<std::string> cmbInput_;
  int cmbInputIndex_ = -1;
  // During an open: the live sender has already reported the device.
  bool deviceFailureShown_ = false;
  // Minimize All has put the transport bar away.
  bool playBarPutAway_ = false;
  // The configuration whose tool-button layout stands.
  int toolButtonConfig_ = 0;
};

}  // namespace shell
