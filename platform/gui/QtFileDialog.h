#pragma once
// Installs the Qt file-dialog handler: a modal QFileDialog on the
// user-interface thread. The save dialog does not ask about an existing file
// (the caller asks its own question).

#include <QString>
#include <string>

namespace platform {
void InstallQtFileDialogHandler();

// A '|'-separated filter ("Midi File|*.mid|All Files|*.*") in Qt's form
// ("Midi File (*.mid);;All Files (*.*)").
QString QtFileFilter(const std::string& filter);
}  // namespace platform
