#pragma once
// The open and save file dialogs and the folder dialog. Like the message boxes, every file dialog of
// the program goes through FileDialog(): the user interface installs a handler
// that shows the real dialog; another handler (a test's) may record each
// request and answer in the user's place.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct FileDialogRequest {
  // Folder: an existing folder is chosen (filter, fileName and defaultExt
  // are not used).
  enum class Kind { Open, Save, Folder };
  Kind kind = Kind::Open;
  std::string title;
  // Pairs of description and patterns, separated by '|':
  // "Midi File|*.mid|All Files|*.*" (patterns of one entry separated by ';').
  std::string filter;
  std::filesystem::path initialDir;  // empty: the dialog's own choice
  std::string fileName;              // the name proposed
  std::string defaultExt;            // added to a name typed without one (save)
  // The window the dialog is shown over (a QWidget); null: the active window.
  void* parent = nullptr;
  // A dialog of the caller's own (given the window to show it over): the
  // user interface's handler runs it instead of its standard dialog and
  // answers what it answers. Another handler may answer in its place.
  std::function<std::optional<std::filesystem::path>(void* parent)> show;
};

// The chosen file, or nothing when the user cancelled. A save dialog does not
// ask about an existing file: the caller does.
using FileDialogHandler = std::function<std::optional<std::filesystem::path>(const FileDialogRequest&)>;

// Runs a file dialog. User-interface thread only.
std::optional<std::filesystem::path> FileDialog(const FileDialogRequest& request);

// Installs a handler and returns the previous one. With no handler installed
// no dialog is shown and the answer is "cancelled".
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

}  // namespace platform
