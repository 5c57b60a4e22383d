#pragma once
// The main window: a multiple-document frame with the menu bar and a row of
// tool buttons. Its song workflow (shell/song) carries one song at a time
// through its life (open, set-up sent to the instrument, working copy, player,
// hold, save, close), and its device list (shell/devices) chooses the output
// device; the window runs their commands, owns the player, the playback song,
// the track outputs and the output port through which every window sends,
// applies the program configuration, opens and arranges the tool windows, and
// tidies up when it closes.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editors/live/LiveSender.h"
#include "midi/MidiData.h"
#include "midi/OutputPort.h"
#include "midi/Player.h"
#include "platform/FileDialog.h"
#include "shell/ProgramConfig.h"
#include "shell/ShownSetUp.h"
#include "shell/TakeWindow.h"
#include "shell/ToolWindows.h"
#include "shell/devices/OutputDevices.h"
#include "shell/song/SongWorkflow.h"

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

class TMain : public QMainWindow, private ITransportBar, private ISongWindow {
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
  // The song's life (open, hold, save, take merge, close): the workflow's,
  // reached through the commands below.
  SongWorkflow& Song() { return song_; }
  using SaveResult = SongWorkflow::SaveResult;

  bool CloseSong(bool ask) { return song_.CloseSong(ask); }
  void FileOpenSongClick() { song_.FileOpenSongClick(); }
  bool Apri_Midifile(const std::filesystem::path& FileName) { return song_.Apri_Midifile(FileName); }
  bool OpenSong(const std::filesystem::path& FileName) { return song_.OpenSong(FileName); }
  bool Merge_DataToFile(const std::filesystem::path& FileName, const std::function<void()>& MergeMidifile) {
    return song_.Merge_DataToFile(FileName, MergeMidifile);
  }
  SaveResult FileSaveSongAsClick() { return song_.FileSaveSongAsClick(); }
  void HoldSongHeader1Click() { song_.HoldSongHeader1Click(); }
  void OpenDialog1Close() { song_.OpenDialog1Close(); }
  // What the other windows ask of the song.
  void MarkSongModified() { song_.MarkSongModified(); }
  std::filesystem::path WorkingCopy() const { return song_.WorkingCopy(); }

  // ---- Start-up and shut-down ----
  // The output devices (see OutputDevices): listed at start-up and again
  // at each showing of the port set-up dialog.
  OutputDevices& Devices() { return devices_; }
  void FormCreate_Procedure() { devices_.FormCreate_Procedure(); }
  void RefreshDevices() { devices_.RefreshDevices(); }
  // The first showing: Editor.ini read again, the stored configuration
  // applied, the part editor opened and the channel mixer shown.
  void FormShow();

  // ---- Output device ----
  bool MidiOpen(int index) { return devices_.MidiOpen(index); }
  bool MidiClose() { return devices_.MidiClose(); }
  bool Change_Midi_port() { return devices_.Change_Midi_port(); }
  const std::vector<std::string>& DeviceNames() const { return devices_.DeviceNames(); }
  int SelectedDevice() const { return devices_.SelectedDevice(); }
  void SetSelectedDevice(int index) { devices_.SetSelectedDevice(index); }
  // Before Play or Rec: the output device ready (OutputDevices::PortReady)
  // and the song's track outputs opened (anew when their device had gone
  // away). False when there is no device or it cannot be opened, each said
  // once.
  bool OutputReady();
  void OutputLost() { devices_.OutputLost(); }
  // The port set-up dialog (made on demand when start-up has not made it).
  TMidi_setup& Midi_setup();
  // After a device change that left the open song's track outputs closed:
  // the player takes the working copy again, on the new device.
  void ReloadWorkingCopy() { song_.ReloadWorkingCopy(); }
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
  // Lays out the tool buttons for the desktop's screen width.
  void Disponi_Pulsanti();
  void Disponi_Pulsanti(int screenWidth);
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

  // The windows made at start-up after the main window: the channel mixer in
  // the MDI area (shown at the first showing), the transport bar (hidden
  // until start-up is done), the live display that drives them while the
  // song plays and the preferences dialog. The editors join the tool-window
  // registry here, once the transport bar's meter shows what they send at
  // opening.
  void CreateWindows();
  Tplay_bar* play_bar() const;
  TLiveDisplay* LiveDisplay() const { return live_.get(); }
  // The preferences dialog (made by CreateWindows) and the recent files at
  // the end of the File menu.
  TPreference* Preference() const;
  TMenuFileHistory& FileHistory() const { return *history_; }

  // The player components and the output port every window sends through.
  midi::TMidiOutputPort MidiOutputPort1;
  midi::TMidiData MidiData1;
  midi::TTrackOutputs TrackOutputs1;
  midi::TMidiPlayer MidiPlayer1;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // ITransportBar, for the song workflow and the live sender: the transport
  // bar's buttons and displays; while there is none, no button is down, the
  // song stands in its first bar and what the bar would show goes nowhere.
  bool RecDown() const override;
  int SongPosition() const override;
  bool PlayDown() const override;
  void ReleaseButtons() override;
  void SongLoaded(int lastBar) override;
  void ShowPlayerPosition() override;

  void buildMenus();
  void buildToolButtons(QWidget* panel);
  // The recent files at the end of the File menu, from FileHistory.ini.
  void buildFileHistory();
  // Each editor and dialog joins the registry here (the channel mixer joins
  // when the window is made).
  void RegisterToolWindows();
  // This window's services provided to every window (editors/live/Registry.h),
  // and the refreshes the live display makes; ClearEditorLinks ends the
  // provision.
  void LinkEditors();
  void ClearEditorLinks();
  // Makes a tool window in the MDI area, not shown yet; null when it has not
  // joined the registry.
  QMdiSubWindow* MakeToolWindow(ToolWindow id);
  // At the first showing: the part editor placed clear of the channel mixer
  // as far as the area allows.
  void PlacePartEditorByMixer();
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
  // ISongWindow, for the song workflow.
  std::string Title() const override;
  void SetTitle(const std::string& title) override;
  void ProcessPendingMessages() override;
  void DiscardTake() override;
  void ClearMuteSolo() override;

  QMdiArea* mdi_ = nullptr;
  // What every window reaches through the service registry while this
  // window lives.
  std::unique_ptr<MainServices> services_;
  // The transport bar and the live display that drives it.
  QPointer<Tplay_bar> play_bar_;
  std::unique_ptr<TLiveDisplay> live_;
  std::array<QPointer<QMdiSubWindow>, kToolWindowKinds> toolWindows_{};
  std::array<QAction*, kProgramConfigs> configItems_{};
  QAction* arabicScaleItem_ = nullptr;
  std::array<controls::TIcColBitBtn*, kToolButtons> toolButtons_{};  // panel order
  QPointer<TMidi_setup> midiSetup_;
  QPointer<TPreference> preference_;
  TMenuFileHistory* history_ = nullptr;  // a child of this window
  bool shown_ = false;
  // Minimize All has put the transport bar away.
  bool playBarPutAway_ = false;
  // The configuration whose tool-button layout stands.
  int toolButtonConfig_ = 0;
  // The player components, this window's title and its transport bar,
  // provided while the window lives; then the song's life and the output
  // devices, which use them (they go before them).
  SongPlayer player_{MidiData1, TrackOutputs1, MidiPlayer1, MidiOutputPort1};
  editors::Provide<SongPlayer> playerProvided_{player_};
  editors::Provide<ISongWindow> windowProvided_{*this};
  editors::Provide<ITransportBar> barProvided_{*this};
  // What the live sender sends through while this window lives: the output
  // port, this window's transport state and the take recorder; the output
  // meter while the transport bar exists.
  editors::LivePort livePort_{MidiOutputPort1};
  editors::Provide<editors::LivePort> livePortProvided_{livePort_};
  editors::Provide<editors::ITransportState> stateProvided_{*this};
  editors::Provide<editors::ITakeRecorder> recorderProvided_{TakeRecorder()};
  std::optional<editors::Provide<editors::IOutputMeter>> meterProvided_;
  SongWorkflow song_;
  OutputDevices devices_{TrackOutputs1, MidiPlayer1, MidiOutputPort1};
  // What the instrument is sent again after its device was lost.
  TShownSetUp shownSetUp_{devices_};
};

}  // namespace shell
