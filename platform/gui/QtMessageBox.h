#pragma once
// Installs the Qt message-box handler: a modal QMessageBox on the
// user-interface thread. A call from another thread is posted to the
// user-interface thread and answered IDOK at once (it never blocks the caller).

namespace platform {
void InstallQtMessageBoxHandler();
}
