#pragma once
// The registry of the tool windows and modal dialogs that the main window's
// menus and buttons open; each joins it with one line when it is built (see
// TMain::RegisterToolWindows). The main window shows the existing tool window
// instead of making a second and runs a dialog modally; a command whose window
// has not joined yet does nothing.

#include <QDialog>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

namespace shell {

enum class ToolWindow {
  ChannelMixer,    // TGlobal_mixer, GlobalMixerOn
  PartEditor,      // TFormPart, PartOn
  DrumMixer,       // TDrumMixer, DrumMixerOn
  Effects,         // TFinestra_Effect, EffectOn
  Vocalizer,       // TFormVocalizer, VocalizerOn
  Keyboard,        // TKeyboardForm, KeyboardOn
  ScaleEditor,     // TFormArabicScale with its tuning dialog, ArKeyboardOn
  Remix,           // TDrumRemixForm, RemixOn
  VoiceBrowser,    // dialog: TVoice_form
  CutEvents,       // dialog: TCut_event
  Preferences,     // dialog: TPreference
  SongProperties,  // dialog: the song properties
};
inline constexpr int kToolWindowKinds = static_cast<int>(ToolWindow::SongProperties) + 1;

// The flag that says whether a tool window exists; nullptr for a dialog.
bool* ToolWindowFlag(ToolWindow id);

// The registry of the tool windows and modal dialogs that the main window's
// menus and buttons open. Each window joins it with one line when it is
// built (see TMain::RegisterToolWindows):
//   tools.Add(ToolWindow::Effects, MakeWindow<editors::TFinestra_Effect>());
//   tools.AddDialog(ToolWindow::Preferences, [this](QWidget&) { preference_->exec(); });
//
// A dialog made afresh for each showing whose constructor takes only its
// parent can join with RunModal<TheDialog>().
//
// A tool window is a plain widget that sets its flag (PartOn, EffectOn, ...)
// in its constructor and clears it in its destructor; the main window places
// it in its MDI area, shows the existing one instead of making a second, and
// lets it free itself when it closes. A dialog is run modally over the main
// window. A command whose window has not joined yet does nothing.
class ToolWindows {
 public:
  // Makes the window, without a parent.
  using WindowMaker = std::function<std::unique_ptr<QWidget>()>;
  // Runs the dialog modally over `owner`.
  using DialogRunner = std::function<void(QWidget& owner)>;

  void Add(ToolWindow id, WindowMaker make) { entry(id).make = std::move(make); }
  void AddDialog(ToolWindow id, DialogRunner run) { entry(id).run = std::move(run); }

  const WindowMaker& Maker(ToolWindow id) const { return entry(id).make; }
  const DialogRunner& Dialog(ToolWindow id) const { return entry(id).run; }

 private:
  struct Entry {
    WindowMaker make;
    DialogRunner run;
  };
  Entry& entry(ToolWindow id) { return entries_.at(static_cast<std::size_t>(id)); }
  const Entry& entry(ToolWindow id) const { return entries_.at(static_cast<std::size_t>(id)); }

  std::array<Entry, kToolWindowKinds> entries_{};
};

// A maker for a window class with a default constructor.
template <class Window>
ToolWindows::WindowMaker MakeWindow() {
  return [] { return std::make_unique<Window>(); };
}

// A runner for a dialog class constructed with its parent, made for each run.
template <class Dialog>
ToolWindows::DialogRunner RunModal() {
  return [](QWidget& owner) {
    Dialog dialog(&owner);
    dialog.exec();
  };
}

}  // namespace shell
