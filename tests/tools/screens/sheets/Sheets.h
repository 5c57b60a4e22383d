#pragma once
// The widget sheets: the instrument-style controls, the displays and the
// widget kit's pieces drawn in their states, one PNG each, for a human look.
// scripts/screens writes them beside the pictures of the windows.

#include <filesystem>

namespace sheets {

// Where the sheets go: $LB_SHEETS_DIR, or "sheets" in the current folder
// (made when missing).
std::filesystem::path OutDir();

}  // namespace sheets
