/*
 * Works out the output folder anew on each call, treating an empty environment variable like an
 * unset one.
 */
#include "tests/tools/screens/sheets/Sheets.h"

#include <cstdlib>

namespace sheets {

std::filesystem::path OutDir() {
  const char* env = std::getenv("LB_SHEETS_DIR");
  std::filesystem::path dir =
      env && *env ? std::filesystem::path(env) : std::filesystem::current_path() / "sheets";
  // Missing parent folders are made too; an existing folder is no error, but a failure throws.
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace sheets
