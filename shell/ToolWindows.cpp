/*
 * Maps a tool window to the engine flag that tells whether it exists, and a dialog to nullptr.
 */
#include "shell/ToolWindows.h"

#include "engine/GlobalVar.h"

namespace shell {

bool* ToolWindowFlag(ToolWindow id) {
  switch (id) {
    case ToolWindow::ChannelMixer:
      return &engine::GlobalMixerOn;
    case ToolWindow::PartEditor:
      return &engine::PartOn;
    case ToolWindow::DrumMixer:
      return &engine::DrumMixerOn;
    case ToolWindow::Effects:
      return &engine::EffectOn;
    case ToolWindow::Vocalizer:
      return &engine::VocalizerOn;
    case ToolWindow::Keyboard:
      return &engine::KeyboardOn;
    case ToolWindow::ScaleEditor:
      return &engine::ArKeyboardOn;
    case ToolWindow::Remix:
      return &engine::RemixOn;
    // The dialogs are listed instead of using a default label, so the compiler can warn about a
    // new enumerator without a case.
    case ToolWindow::VoiceBrowser:
    case ToolWindow::CutEvents:
    case ToolWindow::Preferences:
    case ToolWindow::SongProperties:
      break;
  }
  return nullptr;
}

}  // namespace shell
